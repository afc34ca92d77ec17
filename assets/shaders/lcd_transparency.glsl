#version 100
// Transparent LCD: the console pixels are tinted glass cells held a little in front of a lit
// backplate. Light passing through the cells casts a faint coloured ghost of the picture, offset
// down and to the right, onto the backplate and the neighbouring cells; the thin gaps between
// cells show the backplate, and even black cells let some light through.
// The cell gaps fade out below three screen pixels per console pixel.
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

const vec3 BACKPLATE = vec3(0.80, 0.81, 0.76);
const float GHOST_OFFSET = 0.3;   // console pixels
const float GHOST = 0.35;         // how strongly the ghost tints the cells
const float CELL_GAIN = 1.1;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  vec2 pixel = 1.0 / scale;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  // The cell up and to the left whose shadow falls here (this cell away from its top-left edges).
  vec3 ghost = texture2D(u_texture, (floor(texel - GHOST_OFFSET) + 0.5) / size).rgb;

  vec3 glass = plain.rgb * mix(vec3(1.0), ghost, GHOST) * CELL_GAIN;
  glass = max(glass, BACKPLATE * 0.08);
  vec3 backplate = BACKPLATE * mix(vec3(1.0), ghost, 0.6) * 0.7;

  vec2 line = clamp(pixel, 0.06, 0.5);
  vec2 cover = min(clamp((line - cell) / pixel + 0.5, 0.0, 1.0) + clamp((cell - 1.0) / pixel + 0.5, 0.0, 1.0), 1.0);
  float gap = max(cover.x, cover.y) * fade;
  vec3 fx = mix(glass, backplate, gap);

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
