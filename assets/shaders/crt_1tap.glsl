#version 100
// Soft CRT, the cheapest of the tube looks: a single texture read per pixel. Each console pixel
// row is a soft round beam whose width grows with brightness, so bright rows bleed into the dark
// gap between them; the beam softens a little at the sides of dark pixels, and the corners of
// the picture are gently shaded. No shadow mask. Scanlines fade out below three screen pixels
// per console pixel.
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

const float BEAM_THIN = 0.20;   // beam width of black, console pixel rows
const float BEAM_WIDE = 0.45;   // and of white
const float EDGE_SOFT = 0.15;   // dimming at the sides of dark pixels
const float CORNER_DARK = 0.25;
const float GAIN = 1.55;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  vec2 cell = fract(v_texcoord * size) - 0.5;
  float bright = max(plain.r, max(plain.g, plain.b));
  float width = mix(BEAM_THIN, BEAM_WIDE, bright);
  float d = cell.y / width;
  float beam = exp2(-2.0 * d * d) * GAIN;
  float sides = 1.0 - EDGE_SOFT * (1.0 - bright) * smoothstep(0.3, 0.5, abs(cell.x));
  float shape = mix(1.0, beam * sides, fade);

  vec2 corner = v_local * (1.0 - v_local);
  float shade = mix(1.0 - CORNER_DARK, 1.0, smoothstep(0.0, 0.35, 16.0 * corner.x * corner.y));

  vec3 fx = plain.rgb * shape * shade;

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
