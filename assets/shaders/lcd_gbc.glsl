#version 100
// Handheld colour LCD: the muted colours of a reflective, unlit colour handheld screen. The
// channels bleed into each other, whites turn dull and slightly warm, blacks lift to a dark
// grey-green, and a faint pixel grid shows between the console pixels (the grid fades out below
// three screen pixels per console pixel).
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

const float CONTRAST = 0.86;
const vec3 BLACK_LEVEL = vec3(0.06, 0.07, 0.05);
const float GRID_DARK = 0.22;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  vec2 pixel = 1.0 / scale;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  // Channel crosstalk in (approximately) linear light.
  vec3 lin = plain.rgb * plain.rgb;
  vec3 panel = vec3(dot(lin, vec3(0.78, 0.17, 0.05)),
                    dot(lin, vec3(0.10, 0.74, 0.16)),
                    dot(lin, vec3(0.08, 0.22, 0.70)));
  vec3 fx = sqrt(panel) * CONTRAST + BLACK_LEVEL;

  vec2 line = clamp(pixel, 0.06, 0.5);
  vec2 cover = min(clamp((line - cell) / pixel + 0.5, 0.0, 1.0) + clamp((cell - 1.0) / pixel + 0.5, 0.0, 1.0), 1.0);
  fx *= 1.0 - GRID_DARK * fade * max(cover.x, cover.y);

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
