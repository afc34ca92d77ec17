#version 100
// Rounded pixels: every console pixel is a soft-cornered tile with a narrow gap around it; the
// gap glows faintly with the colours of the two pixels it separates, like light bleeding between
// the cells of an old display. Tiles fade back to flat squares below three screen pixels per
// console pixel.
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

const float CORNER = 0.22;     // corner radius, console pixels
const float GAP_GLOW = 0.45;   // brightness of the gap relative to its neighbours
const float TILE_GAIN = 1.08;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  vec2 pixel = 1.0 / scale;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  // Signed distance to the rounded tile, negative inside.
  vec2 half_gap = clamp(0.5 * pixel, 0.03, 0.2);
  vec2 off = cell - 0.5;
  vec2 corner_box = max(abs(off) - (0.5 - half_gap - CORNER), 0.0);
  float dist = length(corner_box) - CORNER;
  float tile = clamp(0.5 - dist / (0.5 * (pixel.x + pixel.y)), 0.0, 1.0);

  // The neighbour across the nearest border lights the gap.
  vec2 toward = abs(off.x) > abs(off.y) ? vec2(sign(off.x), 0.0) : vec2(0.0, sign(off.y));
  vec3 neighbour = texture2D(u_texture, (floor(texel) + 0.5 + toward) / size).rgb;
  vec3 gap = GAP_GLOW * mix(plain.rgb, neighbour, 0.5);
  vec3 fx = mix(plain.rgb, mix(gap, plain.rgb * TILE_GAIN, tile), fade);

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
