#version 100
// Sharp CRT: crisp but not blocky. Each scanline is blended horizontally between neighbouring
// console pixels with a steep edge, so pixel art keeps its shape; vertically every row is a
// round beam whose width grows with brightness, so dark rows show deep gaps and bright rows
// merge. A red/green/blue phosphor triad on the screen columns finishes the look. The work is
// done in linear light. Beams fade out below three screen pixels per console pixel.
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

const float SHARPNESS = 2.5;    // 1 soft blend, larger values steeper pixel edges
const float BEAM_THIN = 0.22;   // beam width (sigma, rows) of black
const float BEAM_WIDE = 0.36;   // and of white
const float MASK_DARK = 0.72;
const float GAIN = 1.4;

float beam(float dist, vec3 lin) {
  float w = mix(BEAM_THIN, BEAM_WIDE, sqrt(max(lin.r, max(lin.g, lin.b))));
  float d = dist / w;
  return exp(-0.5 * d * d);
}

void main() {
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 out_size = max(u_output_size, vec2(1.0));
  vec2 scale = out_size / size;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  // The four console pixels around this point: rows `base.y` and `base.y + 1`.
  HP vec2 pos = v_texcoord * size - 0.5;
  HP vec2 base = floor(pos);
  vec2 t = pos - base;
  HP vec2 uv = (base + 0.5) / size;
  HP vec2 step_x = vec2(1.0 / size.x, 0.0);
  HP vec2 step_y = vec2(0.0, 1.0 / size.y);
  vec4 ta = texture2D(u_texture, uv);  // four reads in all
  vec4 tb = texture2D(u_texture, uv + step_x);
  vec4 tc = texture2D(u_texture, uv + step_y);
  vec4 td = texture2D(u_texture, uv + step_x + step_y);
  // The nearest of the four is the console pixel itself (found as nearest sampling finds it).
  vec2 near = clamp(floor(v_texcoord * size) - base, 0.0, 1.0);
  vec4 plain = mix(mix(ta, tb, near.x), mix(tc, td, near.x), near.y);
  vec3 a = ta.rgb, b = tb.rgb, c = tc.rgb, d = td.rgb;

  float sx = clamp((t.x - 0.5) * SHARPNESS + 0.5, 0.0, 1.0);
  sx = sx * sx * (3.0 - 2.0 * sx);
  vec3 row0 = mix(a * a, b * b, sx);
  vec3 row1 = mix(c * c, d * d, sx);
  vec3 lin = row0 * beam(t.y, row0) + row1 * beam(1.0 - t.y, row1);

  HP float third = fract((floor(v_local.x * out_size.x) + 0.5) / 3.0);
  vec3 triad = vec3(step(third, 1.0 / 3.0), step(1.0 / 3.0, third) * step(third, 2.0 / 3.0), step(2.0 / 3.0, third));
  lin *= mix(vec3(MASK_DARK), vec3(1.0), triad) * GAIN;

  vec3 fx = mix(plain.rgb, sqrt(clamp(lin, 0.0, 1.0)), fade);

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
