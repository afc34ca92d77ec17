// The GL ES renderer against a real context: pixels read back after drawing.
#include <gtest/gtest.h>

#include <array>

#include "gl_test_support.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/shader.h"
#include "platform/media/png.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

using namespace platform;
using namespace platform::gfx;
using gltest::Px;

namespace {

// Draws small scenes with known colours and compares single pixels with values worked out by hand,
// so an edge that is off by one pixel fails a probe. A test typically builds a texture with
// grid_texture, records draw calls in a lambda handed to frame, and then reads the result through
// px. grid_colour gives the colour expected for a texel, and kBlack stands for pixels that nothing
// has touched. Later tests also cover state that outlives a frame: compiled programs, uploaded
// textures and the vertex buffer. The screenshot test drives the window itself instead of going
// through frame.
constexpr Px kBlack{0, 0, 0, 255};

// A w×h texture whose texel (x, y) has the colour (x*40+10, y*40+20, 200, 255).
TexturePtr grid_texture(int w, int h, Filter f) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
      // The byte casts hold up to x = 6 (250) and y = 5 (220). A larger grid would wrap here while
      // grid_colour, which has no cast, would not.
      p[0] = std::uint8_t(x * 40 + 10);
      p[1] = std::uint8_t(y * 40 + 20);
      // A constant blue of 200 keeps each texel distinct from the black background, so a missing
      // draw cannot pass for a dark texel.
      p[2] = 200;
      p[3] = 255;
    }
  }
  return Texture::create(w, h, px, f);
}

// Must stay in step with the formula in grid_texture, since the tests take their expected values
// from here. Texel (2, 1) gives (90, 60, 200, 255).
Px grid_colour(int x, int y) { return {x * 40 + 10, y * 40 + 20, 200, 255}; }

class GlRendererTest : public gltest::GlFixture {};

TEST_F(GlRendererTest, ContextIsGlEs) {
  // The shader sources in these tests start with #version 100, which is GLSL ES, so a desktop GL
  // context would not be the same target.
  EXPECT_NE(window_->gl_version().find("OpenGL ES"), std::string::npos) << window_->gl_version();
}

TEST_F(GlRendererTest, NearestTextureGivesExactTexels) {
  auto tex = grid_texture(4, 4, Filter::Nearest);
  frame([&](Renderer& r) { r.draw_texture(*tex, Rect(8, 8, 32, 32)); });
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool inside = x >= 8 && x < 40 && y >= 8 && y < 40;
      // Four texels over 32 pixels make blocks of 8. Pixel (17, 9) gives (9 / 8, 1 / 8) = texel
      // (1, 0), colour (50, 20, 200). Any blending between neighbours would break the exact match
      // at the block edges.
      Px want = inside ? grid_colour((x - 8) / 8, (y - 8) / 8) : kBlack;
      ASSERT_EQ(px(x, y), want) << "at " << x << "," << y;
    }
  }
}

TEST_F(GlRendererTest, SourceRectPicksTexelsAndColourMultiplies) {
  auto tex = grid_texture(4, 4, Filter::Nearest);
  frame([&](Renderer& r) {
    // Texel (2, 1) alone, stretched.
    r.draw_texture(*tex, Rect(2, 1, 1, 1), Rect(0, 0, 10, 10));
    // Half opacity over black halves the colour.
    r.draw_texture(*tex, Rect(0, 0, 1, 1), Rect(20, 0, 10, 10), Color(1, 1, 1, 0.5f));
  });
  EXPECT_EQ(px(5, 5), grid_colour(2, 1));
  Px half = px(25, 5);
  // Texel (0, 0) is (10, 20, 200), so half opacity over black gives (5, 10, 100). The tolerance of
  // 1 leaves room for rounding 0.5 opacity to 8 bits.
  EXPECT_NEAR(half.r, 5, 1);
  EXPECT_NEAR(half.g, 10, 1);
  EXPECT_NEAR(half.b, 100, 1);
}

TEST_F(GlRendererTest, FilledAndOutlinedRectsLandOnTheirPixels) {
  const Px red{255, 0, 0, 255}, green{0, 255, 0, 255};
  frame([&](Renderer& r) {
    r.fill_rect(Rect(2, 2, 10, 6), Color(1, 0, 0));
    // Borders: left 1, top 2, right 3, bottom 4 inside (20, 10, 30, 20).
    r.draw_rect_outline(Rect(20, 10, 30, 20), Sides{1, 2, 3, 4}, Color(0, 1, 0));
  });
  struct Probe {
    int x, y;
    Px want;
  };
  // Probes sit on both sides of each edge. The filled rect covers x 2..11 and y 2..7, so (11, 7)
  // is its last pixel while (12, 7) and (11, 8) are already outside. The four border widths
  // differ, so swapped sides would show up.
  const Probe probes[] = {
      {2, 2, red},    {11, 7, red},    {12, 7, kBlack}, {11, 8, kBlack}, {1, 2, kBlack},
      // left border: x 20 only
      {20, 20, green}, {21, 20, kBlack}, {19, 20, kBlack},
      // top border: y 10..11
      {35, 10, green}, {35, 11, green}, {35, 12, kBlack}, {35, 9, kBlack},
      // right border: x 47..49
      {47, 20, green}, {49, 20, green}, {46, 20, kBlack}, {50, 20, kBlack},
      // bottom border: y 26..29
      {35, 26, green}, {35, 29, green}, {35, 25, kBlack}, {35, 30, kBlack},
      // corners belong to the borders
      {20, 10, green}, {49, 29, green},
  };
  for (const auto& p : probes) EXPECT_EQ(px(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
}

TEST_F(GlRendererTest, ClipCutsAndNestsUnderTransforms) {
  const Px blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  frame([&](Renderer& r) {
    r.push_clip(Rect(10, 10, 20, 20));
    r.fill_rect(Rect(0, 0, 64, 64), Color(0, 0, 1));
    // The white fill below lands outside this first clip, so it appears only if the pop really
    // removes it.
    r.pop_clip();
    // Offset (40, 40) and scale 2: local clip (0, 0, 5, 5) is window (40, 40, 10, 10); a nested
    // clip intersects it.
    r.push_transform(Transform2D{{40, 40}, {2, 2}});
    r.push_clip(Rect(0, 0, 5, 5));
    // In window pixels this is (44, 44, 20, 20). Cut by the outer clip, which ends at 49, it
    // leaves x and y 44..49. Black at (43, 45) proves the inner clip and black at (50, 45) proves
    // that the outer one still applies.
    r.push_clip(Rect(2, 2, 10, 10));
    r.fill_rect(Rect(-10, -10, 100, 100), Color::white());
    r.pop_clip();
    r.pop_clip();
    r.pop_transform();
  });
  EXPECT_EQ(px(10, 10), blue);
  EXPECT_EQ(px(29, 29), blue);
  EXPECT_EQ(px(9, 20), kBlack);
  EXPECT_EQ(px(30, 20), kBlack);
  EXPECT_EQ(px(20, 30), kBlack);
  EXPECT_EQ(px(44, 44), white);
  EXPECT_EQ(px(49, 49), white);
  EXPECT_EQ(px(43, 45), kBlack);
  EXPECT_EQ(px(50, 45), kBlack);
  EXPECT_EQ(px(45, 50), kBlack);
}

TEST_F(GlRendererTest, NinePatchKeepsCornersAndStretchesEdges) {
  // 3×3 texels, margins of one texel: corners stay 1 pixel, edges and centre stretch.
  auto tex = grid_texture(3, 3, Filter::Nearest);
  frame([&](Renderer& r) {
    r.draw_nine_patch(*tex, Rect(0, 0, 3, 3), Rect(0, 0, 30, 20), Sides::all(1));
    // The final false leaves out the centre patch. This copy starts at x 32, so the probe at (47,
    // 10) is its middle and must stay black while its edges are still drawn.
    r.draw_nine_patch(*tex, Rect(0, 0, 3, 3), Rect(32, 0, 30, 20), Sides::all(1), Color::white(), false);
  });
  struct Probe {
    int x, y;
    Px want;
  };
  const Probe probes[] = {
      {0, 0, grid_colour(0, 0)},  {29, 0, grid_colour(2, 0)}, {0, 19, grid_colour(0, 2)},
      {29, 19, grid_colour(2, 2)}, {1, 0, grid_colour(1, 0)}, {28, 0, grid_colour(1, 0)},
      {0, 1, grid_colour(0, 1)},  {0, 18, grid_colour(0, 1)}, {15, 10, grid_colour(1, 1)},
      {29, 10, grid_colour(2, 1)}, {15, 19, grid_colour(1, 2)},
      // without centre
      {47, 10, kBlack}, {32, 10, grid_colour(0, 1)}, {47, 0, grid_colour(1, 0)},
  };
  for (const auto& p : probes) EXPECT_EQ(px(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
}

TEST_F(GlRendererTest, PolylineCoversItsWidth) {
  const Px yellow{255, 255, 0, 255};
  frame([&](Renderer& r) {
    const Vec2 pts[] = {{10, 20}, {50, 20}, {50, 50}};
    // A width of 4 reaches 2 pixels to each side of the line, so the segment at y 20 fills rows
    // 18..21 and the one at x 50 fills columns 48..51.
    r.draw_polyline(pts, Color(1, 1, 0), 4.0f);
  });
  // Horizontal part: y 18..21; vertical part: x 48..51.
  EXPECT_EQ(px(30, 18), yellow);
  EXPECT_EQ(px(30, 21), yellow);
  EXPECT_EQ(px(30, 17), kBlack);
  EXPECT_EQ(px(30, 22), kBlack);
  EXPECT_EQ(px(48, 35), yellow);
  EXPECT_EQ(px(51, 35), yellow);
  EXPECT_EQ(px(47, 35), kBlack);
  EXPECT_EQ(px(52, 35), kBlack);
  // The corner is filled (square join).
  EXPECT_EQ(px(51, 18), yellow);
}

TEST_F(GlRendererTest, ShaderUniformChangesPixels) {
  auto prog = ShaderProgram::create("mix_test", R"(#version 100
precision mediump float;
uniform float amount;
uniform vec2 u_output_size;
varying vec2 v_local;
void main() {
  // Left half of the destination shows `amount` in red, right half the output width / 255.
  if (v_local.x < 0.5) gl_FragColor = vec4(amount, 0.0, 1.0 - amount, 1.0);
  else gl_FragColor = vec4(0.0, u_output_size.x / 255.0, 0.0, 1.0);
}
)");
  auto tex = grid_texture(2, 2, Filter::Nearest);
  // Preparing up front turns a compile failure into a test failure that carries the shader log,
  // instead of wrong pixels later on.
  ASSERT_TRUE(r_->prepare(*prog)) << prog->error_log();
  prog->set_uniform("amount", 1.0f);
  frame([&](Renderer& r) {
    r.push_program(prog.get());
    r.draw_texture(*tex, Rect(0, 0, 40, 10));
    r.pop_program();
    r.draw_texture(*tex, Rect(0, 20, 40, 10));  // plain again after pop
  });
  EXPECT_EQ(px(5, 5), (Px{255, 0, 0, 255}));
  // The destination is 40 pixels wide, so the right half gets 40 / 255 in green, which reads back
  // as 40. The test never sets u_output_size; the renderer supplies it.
  EXPECT_EQ(px(30, 5), (Px{0, 40, 0, 255}));
  EXPECT_EQ(px(5, 22), grid_colour(0, 0));
  prog->set_uniform("amount", 0.0f);
  frame([&](Renderer& r) {
    r.push_program(prog.get());
    // A pushed program also applies to plain fills, and the new uniform value takes effect without
    // preparing again: amount 0 turns the left half blue.
    r.fill_rect(Rect(0, 0, 40, 10), Color::white());
    r.pop_program();
  });
  EXPECT_EQ(px(5, 5), (Px{0, 0, 255, 255}));
}

TEST_F(GlRendererTest, BrokenShaderIsLoggedAndDrawsPlain) {
  auto prog = ShaderProgram::create("broken_fx", "#version 100\nprecision mediump float;\nvoid main() {\n"
                                                 "  gl_FragColor = vec4(1.0) +* undefined_name;\n}\n");
  auto tex = grid_texture(1, 1, Filter::Nearest);
  // The capture has to exist before the frame, because the program is not prepared here and is
  // compiled only when it is first used for drawing.
  LogCapture log;
  frame([&](Renderer& r) {
    r.push_program(prog.get());
    r.draw_texture(*tex, Rect(0, 0, 10, 10));
    r.pop_program();
  });
  EXPECT_EQ(prog->state(), ShaderProgram::State::Invalid);
  EXPECT_FALSE(prog->error_log().empty());
  // The bad expression is on the fourth line of the source, after the version, the precision and
  // the opening of main.
  EXPECT_TRUE(log.contains("Shader broken_fx: fragment shader line 4")) << testing::PrintToString(log.lines());
  EXPECT_EQ(px(5, 5), grid_colour(0, 0));
  // Later frames do not compile or log again.
  log.clear();
  frame([&](Renderer& r) {
    r.push_program(prog.get());
    r.draw_texture(*tex, Rect(0, 0, 10, 10));
    r.pop_program();
  });
  EXPECT_FALSE(log.contains("broken_fx"));
  EXPECT_EQ(px(5, 5), grid_colour(0, 0));
}

TEST_F(GlRendererTest, TextureUpdateKeepsTheGlTexture) {
  auto tex = grid_texture(2, 2, Filter::Nearest);
  frame([&](Renderer& r) { r.draw_texture(*tex, Rect(0, 0, 20, 20)); });
  unsigned id = tex->gl_id();
  // The id is read after the first draw, which creates the GL texture. The later comparison then
  // shows that update refilled that texture and did not replace it.
  ASSERT_NE(id, 0u);
  EXPECT_EQ(px(5, 5), grid_colour(0, 0));
  std::vector<std::uint8_t> red(2 * 2 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) {
    red[i] = 255;
    red[i + 3] = 255;
  }
  ASSERT_TRUE(tex->update(red));
  // The size must match exactly: 2 × 2 texels of 4 bytes are 16, so 15 is refused.
  EXPECT_FALSE(tex->update(red.data(), red.size() - 1));  // wrong size refused
  frame([&](Renderer& r) { r.draw_texture(*tex, Rect(0, 0, 20, 20)); });
  EXPECT_EQ(tex->gl_id(), id);
  EXPECT_EQ(px(5, 5), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(15, 15), (Px{255, 0, 0, 255}));
}

// Region updates upload only the rows they touch: the rest of the GL texture keeps what it had.
TEST_F(GlRendererTest, RegionUpdatesReachTheGlTextureRowByRow) {
  auto tex = grid_texture(4, 4, Filter::Nearest);
  auto draw = [&] { frame([&](Renderer& r) { r.draw_texture(*tex, Rect(0, 0, 32, 32)); }); };
  // Samples the centre of each 8-pixel block, so texel 3 is read at pixel 28, well away from the
  // block edges.
  auto texel = [&](int x, int y) { return px(x * 8 + 4, y * 8 + 4); };
  // This first draw uploads the whole texture, so the region updates that follow change one that
  // already exists on the GL side.
  draw();
  const std::uint8_t red[2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255};
  const std::uint8_t green[4] = {0, 255, 0, 255};
  // Two updates before one upload, then one more after it.
  ASSERT_TRUE(tex->update_region(1, 2, 2, 1, red));
  // Rows 2 and 0 are now both pending with an untouched row between them, so a single upload has
  // to deliver two separate regions.
  ASSERT_TRUE(tex->update_region(3, 0, 1, 1, green));
  draw();
  ASSERT_TRUE(tex->update_region(0, 3, 1, 1, green));
  // x 3 plus width 2 reaches 5 in a texture 4 wide. The whole update is refused, not cut to fit,
  // so texel (3, 3) must keep its grid colour.
  EXPECT_FALSE(tex->update_region(3, 3, 2, 1, red)) << "outside the texture";
  draw();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      Px want = grid_colour(x, y);
      if (y == 2 && (x == 1 || x == 2)) want = {255, 0, 0, 255};
      if ((x == 3 && y == 0) || (x == 0 && y == 3)) want = {0, 255, 0, 255};
      EXPECT_EQ(texel(x, y), want) << "texel " << x << "," << y;
    }
  }
}

TEST_F(GlRendererTest, QuadsOfOneTextureShareADrawCallAndTheBufferStopsGrowing) {
  auto tex = grid_texture(2, 2, Filter::Nearest);
  auto other = grid_texture(2, 2, Filter::Nearest);
  // vertex_buffer_capacity is reached through GlRenderer, so this unchecked cast relies on the
  // fixture having created that type.
  auto& gl = static_cast<GlRenderer&>(*r_);
  auto draw_many = [&](Renderer& r) {
    for (int i = 0; i < 3000; ++i) r.draw_texture(*tex, Rect(float(i % 60), float(i / 60), 2, 2));
    r.draw_texture(*other, Rect(0, 0, 2, 2));
    r.fill_rect(Rect(0, 0, 1, 1), Color::white());
  };
  frame(draw_many);
  EXPECT_EQ(r_->last_frame_quads(), 3002);
  // The 3000 quads of one texture form one call, the other texture a second and the plain fill a
  // third. Drawing them interleaved would split the batches and raise this number.
  EXPECT_EQ(r_->last_frame_draw_calls(), 3);
  // Taken after the first frame, when the buffer has already grown to hold 3002 quads. Repeating
  // the same load must then need no further growth.
  std::size_t cap = gl.vertex_buffer_capacity();
  for (int i = 0; i < 5; ++i) frame(draw_many);
  EXPECT_EQ(gl.vertex_buffer_capacity(), cap);
}

TEST_F(GlRendererTest, TextDrawsGlyphPixels) {
  CachedText text;
  TextStyle style;
  style.size_px = 20;
  style.color = Color::white();
  text.set("Hi", style);
  frame([&](Renderer& r) { r.draw_text(text, Vec2(4, 4)); });
  int lit = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Text is white on black, so one channel is enough. The threshold skips the faint edge
      // pixels of smoothed glyphs.
      if (px(x, y).r > 128) {
        ++lit;
        EXPECT_GE(x, 4);
        EXPECT_GE(y, 4);
      }
    }
  }
  EXPECT_GT(lit, 20);
}

TEST_F(GlRendererTest, ScreenshotIsAReadablePng) {
  window_->set_draw_callback([](Renderer& r) { r.fill_rect(Rect(0, 0, 16, 16), Color(1, 0, 0)); });
  window_->set_clear_color(Color(0, 0, 1));
  // The callback and clear colour are set first because this step draws the frame that
  // save_screenshot then writes.
  ASSERT_TRUE(window_->step_frame());
  std::string path = testsupport::make_temp_dir("shot") + "/frame.png";
  ASSERT_TRUE(window_->save_screenshot(path));
  auto img = media::load_png(path);
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width, W);
  ASSERT_EQ(img->height, H);
  // Top-left is the red square: rows were flipped from GL's bottom-up order.
  EXPECT_EQ(img->pixel(0, 0), (media::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(img->pixel(20, 60), (media::Rgba{0, 0, 255, 255}));
}

}  // namespace
