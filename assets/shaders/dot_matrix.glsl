#version 100
// Green dot matrix: the picture as a monochrome handheld of the early nineties would show it.
// Brightness is mapped onto four olive-green shades (blended smoothly, so no detail is lost to
// banding) and every console pixel is a round dot on the pale unlit screen. Dots become plain
// squares below three screen pixels per console pixel.
// STRENGTH (0..1): 0 the plain picture, 1 the full effect.
// SATURATION (0..2): 1 unchanged, 0 grey, 2 twice as colourful (applied to the green too).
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

const vec3 SHADE0 = vec3(0.07, 0.17, 0.09);   // darkest
const vec3 SHADE1 = vec3(0.21, 0.36, 0.17);
const vec3 SHADE2 = vec3(0.49, 0.62, 0.21);
const vec3 SHADE3 = vec3(0.73, 0.81, 0.41);   // lightest
const vec3 SCREEN = vec3(0.64, 0.72, 0.37);   // unlit screen between the dots
const float DOT_RADIUS = 0.43;                // console pixels

void main() {
  vec4 plain = texture2D(u_texture, v_texcoord);
  HP vec2 size = max(u_texture_size, vec2(1.0));
  HP vec2 texel = v_texcoord * size;
  vec2 cell = fract(texel);
  vec2 scale = max(u_output_size, vec2(1.0)) / size;
  vec2 pixel = 1.0 / scale;
  float fade = smoothstep(1.5, 3.0, min(scale.x, scale.y));

  float t = dot(plain.rgb, vec3(0.299, 0.587, 0.114)) * 3.0;
  vec3 shade = mix(SHADE0, SHADE1, clamp(t, 0.0, 1.0));
  shade = mix(shade, SHADE2, clamp(t - 1.0, 0.0, 1.0));
  shade = mix(shade, SHADE3, clamp(t - 2.0, 0.0, 1.0));

  float dist = length(cell - 0.5) - DOT_RADIUS;
  float dot_cover = clamp(0.5 - dist / (0.5 * (pixel.x + pixel.y)), 0.0, 1.0);
  // A dark dot shades the screen just around it.
  vec3 screen = mix(SCREEN, shade, 0.15);
  vec3 fx = mix(screen, shade, mix(1.0, dot_cover, fade));

  vec3 rgb = mix(plain.rgb, clamp(fx, 0.0, 1.0), clamp(STRENGTH, 0.0, 1.0));
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, clamp(SATURATION, 0.0, 2.0)), 0.0, 1.0);
  gl_FragColor = vec4(rgb, plain.a) * v_color;
}
