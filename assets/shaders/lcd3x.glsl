#version 100
// LCD subpixels: every console pixel is split into a red, a green and a blue vertical stripe,
// with a thin dark row gap along its top edge, the way a colour LCD panel looks under a
// magnifier. Brightened to make up for the light the stripes take away. The grid fades out
// below three screen pixels per console pixel.
// STRENGTH (0..1): 0 the plain picture, 1 the full effect.
// SATURATION (0..2): 1 unchanged, 0 grey, 2 twice as colourful.
precision mediump float;
#ifdef GL_FRAGMENT_PRECISION_HIGH
#define HP highp
#else
#define HP mediump
#endif

uniform sampler2D u_texture;
uniform HP vec2 u_texture_size;
uniform HP vec2 u_output_size;
uniform float SATURATION;
uniform float STRENGTH;
varying HP vec2 v_texcoord;
varying vec4 v_color;

const float OFF_STRIPE = 0.2;  // how much of a channel shows through the other two stripes
const float ROW_DARK = 0.6;    // darkening in the row gap
const float GAIN = 1.75;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  vec2 pixel = 1.0 / scale;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  // Triangular stripe profiles centred on 1/6, 1/2 and 5/6 of the pixel; neighbouring stripes
  // overlap by half at their shared edge, so the mask runs on smoothly across pixel borders.
  vec3 stripe = clamp(1.0 - abs(vec3(cell.x) - vec3(1.0 / 6.0, 0.5, 5.0 / 6.0)) * 3.0, 0.0, 1.0);
  vec3 mask = mix(vec3(OFF_STRIPE), vec3(1.0), stripe);

  float line = clamp(pixel.y, 0.06, 0.5);
  float row_cover = min(clamp((line - cell.y) / pixel.y + 0.5, 0.0, 1.0) +
                        clamp((cell.y - 1.0) / pixel.y + 0.5, 0.0, 1.0), 1.0);
  float row = 1.0 - ROW_DARK * row_cover;

  vec3 fx = plain.rgb * mix(vec3(1.0), mask * row * GAIN, fade);

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
