#version 100
// Button tint: turns the hue of the image by hue_shift degrees (-180..180) and scales its
// saturation by saturation_mult and its lightness by lightness_mult (0..2 each, 1 unchanged;
// lightness 2 turns every colour white, 0 black), in the hue/saturation/lightness model. The
// image's alpha is kept. (0, 1, 1) leaves the image as it is.
precision mediump float;
#ifdef GL_FRAGMENT_PRECISION_HIGH
#define HP highp
#else
#define HP mediump
#endif

uniform sampler2D u_texture;
uniform float hue_shift;
uniform float saturation_mult;
uniform float lightness_mult;
varying HP vec2 v_texcoord;
varying vec4 v_color;

void main() {
  vec4 tex = texture2D(u_texture, v_texcoord);
  HP vec3 c = tex.rgb;
  HP float top = max(c.r, max(c.g, c.b));
  HP float bottom = min(c.r, min(c.g, c.b));
  HP float chroma = top - bottom;
  HP float light = 0.5 * (top + bottom);

  // Hue in turns (0..1): which channel is largest picks the sixth of the colour wheel.
  HP float hue = 0.0;
  if (chroma > 0.0) {
    if (top == c.r) {
      hue = (c.g - c.b) / chroma;
    } else if (top == c.g) {
      hue = (c.b - c.r) / chroma + 2.0;
    } else {
      hue = (c.r - c.g) / chroma + 4.0;
    }
    hue /= 6.0;
  }
  HP float spread = 1.0 - abs(2.0 * light - 1.0);
  HP float sat = spread > 0.0 ? clamp(chroma / spread, 0.0, 1.0) : 0.0;

  hue = fract(hue + clamp(hue_shift, -180.0, 180.0) / 360.0);
  sat = clamp(sat * clamp(saturation_mult, 0.0, 2.0), 0.0, 1.0);
  light = clamp(light * clamp(lightness_mult, 0.0, 2.0), 0.0, 1.0);

  HP float new_chroma = (1.0 - abs(2.0 * light - 1.0)) * sat;
  HP vec3 wheel = clamp(abs(mod(hue * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  HP vec3 rgb = light + new_chroma * (wheel - 0.5);

  gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), tex.a) * v_color;
}
