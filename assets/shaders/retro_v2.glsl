#version 100
// Pixel grid: every console pixel is a flat square framed on its top and left by a thin dark
// line about one screen pixel wide; the squares are a little brighter so the picture keeps its
// overall brightness. The grid fades out below three screen pixels per console pixel.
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

const float LINE_DARK = 0.35;
const float SQUARE_GAIN = 1.1;

// Share of this screen pixel covered by a line of `width` at the start of each console pixel
// (`cell` is the position inside the console pixel, `pixel` one screen pixel, both in console pixels).
vec2 line_cover(vec2 cell, vec2 width, vec2 pixel) {
  return min(clamp((width - cell) / pixel + 0.5, 0.0, 1.0) + clamp((cell - 1.0) / pixel + 0.5, 0.0, 1.0), 1.0);
}

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  vec2 pixel = 1.0 / scale;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  vec2 cover = line_cover(cell, clamp(pixel, 0.06, 0.5), pixel);
  float open = (1.0 - cover.x) * (1.0 - cover.y);
  vec3 fx = plain.rgb * mix(1.0, mix(LINE_DARK, SQUARE_GAIN, open), fade);

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
