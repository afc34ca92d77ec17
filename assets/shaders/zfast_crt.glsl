#version 100
// Fast CRT: one texture read per pixel. Dark scanlines between the console pixel rows, thinner
// for dark colours and fuller for bright ones (bright rows bloom), and a fine green/magenta
// shadow mask on alternate screen columns that fades on bright colours. CURVATURE below bows the
// picture like a tube (0.0 keeps it flat; about 0.1 is a gentle curve). Scanlines fade out below
// three screen pixels per console pixel.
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

const float CURVATURE = 0.0;
const float BEAM_THIN = 0.24;   // beam half-width of black, in console pixel rows
const float BEAM_WIDE = 0.40;   // and of white
const float SCAN_FLOOR = 0.15;  // light left in the darkest part of the gap
const float SCAN_GAIN = 1.5;
const float MASK_DARK = 0.75;

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 out_size = max(u_output_size, vec2(1.0));
  vec2 scale = out_size / size;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  // Curvature warps the position across the picture (the picture spans the whole texture).
  HP vec2 coord = v_texcoord;
  float inside = 1.0;
  if (CURVATURE > 0.0) {
    HP vec2 centred = v_local * 2.0 - 1.0;
    centred *= 1.0 + CURVATURE * centred.yx * centred.yx;
    HP vec2 warped = centred * 0.5 + 0.5;
    coord = v_texcoord + (warped - v_local);
    inside = step(0.0, warped.x) * step(warped.x, 1.0) * step(0.0, warped.y) * step(warped.y, 1.0);
  }
  vec3 col = CURVATURE > 0.0 ? texture2D(u_texture, coord).rgb : plain.rgb;

  HP vec2 texel = coord * size;
  float y = fract(texel.y) - 0.5;
  float bright = max(col.r, max(col.g, col.b));
  float beam = mix(BEAM_THIN, BEAM_WIDE, bright);
  float scan = mix(SCAN_FLOOR, 1.0, exp2(-1.5 * y * y / (beam * beam))) * SCAN_GAIN;
  scan = mix(1.0, scan, fade);

  HP float column = floor(v_local.x * out_size.x);
  float odd = mod(column, 2.0);
  vec3 mask = mix(vec3(1.0, MASK_DARK, 1.0), vec3(MASK_DARK, 1.0, MASK_DARK), odd);
  mask = mix(mask, vec3(1.0), 0.5 * bright);

  vec3 fx = col * scan * mask * inside;

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
