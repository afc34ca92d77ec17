#version 100
// Aperture grille CRT: strong vertical red, green and blue phosphor stripes on the screen
// columns, soft scanline gaps that are deep for dark colours and shallow for bright ones, and a
// faint glow where each row's light spills into the gap towards its neighbour. Computed in
// linear light and brightened to make up for the grille. Scanlines fade out below three screen
// pixels per console pixel.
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
varying HP vec2 v_local;
varying vec4 v_color;

const float GRILLE_DARK = 0.4;
const float SCAN_DARK = 0.6;     // gap depth for black
const float SCAN_BRIGHT = 0.25;  // and for white
const float GLOW = 0.12;
const float GAIN = 1.9;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 out_size = max(u_output_size, vec2(1.0));
  vec2 scale = out_size / size;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  float toward = cell.y < 0.5 ? -1.0 : 1.0;
  vec3 next_row = texture2D(u_texture, (floor(texel) + vec2(0.5, 0.5 + toward)) / size).rgb;

  vec3 lin = plain.rgb * plain.rgb;
  float bright = max(plain.r, max(plain.g, plain.b));
  float gap = smoothstep(0.15, 0.5, abs(cell.y - 0.5)) * fade;
  float scan = 1.0 - mix(SCAN_DARK, SCAN_BRIGHT, bright) * gap;
  vec3 glow = mix(lin, next_row * next_row, 0.5) * GLOW * gap;

  HP float third = fract((floor(v_local.x * out_size.x) + 0.5) / 3.0);
  vec3 stripe = vec3(step(third, 1.0 / 3.0), step(1.0 / 3.0, third) * step(third, 2.0 / 3.0), step(2.0 / 3.0, third));
  vec3 grille = mix(vec3(GRILLE_DARK), vec3(1.0), stripe);

  vec3 fx = sqrt(clamp(lin * scan * grille * GAIN + glow, 0.0, 1.0));

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
