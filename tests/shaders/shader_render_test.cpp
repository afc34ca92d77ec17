// The packaged shaders drawn with the GL ES renderer on SDL's offscreen driver and read back:
// the plain picture at strength 0, a visible effect at strength 1, the saturation control, and
// the button tint's colour maths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/renderer.h"
#include "platform/gfx/shader.h"
#include "platform/gfx/texture.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/window/window.h"
#include "shader_files.h"

using namespace platform;
using namespace platform::gfx;
using shadertest::ShaderFile;

namespace {

// The window is square, so this one number serves as width, height and the row length in at(). At
// 512 a 128-pixel picture fits exactly four times.
constexpr int kWindow = 512;

// Plain ints rather than bytes, so that differences can go below zero and sums above 255 without
// wrapping.
struct Px {
  int r, g, b, a;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

using Pixels = std::vector<std::uint8_t>;

// Rows are kWindow pixels of four bytes, so (1, 2) starts at byte (2 × 512 + 1) × 4 = 4100. There
// is no bounds check: x and y must lie in 0..511 and the buffer must hold the full window, which
// draw() ensures.
Px at(const Pixels& px, int x, int y) {
  const std::uint8_t* p = px.data() + (std::size_t(y) * kWindow + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The largest single channel counts, not the sum. Alpha is left out, so callers may put any value
// in the alpha of an expected colour.
int channel_diff(const Px& a, const Px& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Zero for any grey, and larger the further the channels spread: (200,120,40) gives 160.
int chroma(const Px& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); }

// The console's 16 colours.
constexpr std::uint32_t kPalette[16] = {0x000000, 0x1D2B53, 0x7E2553, 0x008751, 0xAB5236, 0x5F574F,
                                        0xC2C3C7, 0xFFF1E8, 0xFF004D, 0xFFA300, 0xFFEC27, 0x00E436,
                                        0x29ADFF, 0x83769C, 0xFF77A8, 0xFFCCAA};

// A 128×128 console picture: 4×4 blocks of the palette with scattered single pixels of other
// colours, so that both flat areas and one-pixel detail are covered.
TexturePtr console_picture() {
  std::vector<std::uint8_t> px(128 * 128 * 4);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // The block index moves on by 1 per block across and 5 per block down. Adding 8 modulo 16
      // always lands on a different colour, so the scattered pixels stand out: (4,0) gives 1,
      // while (11,0) has 77 % 11 == 0 and gives 2 + 8 = 10.
      int idx = (x / 4 + (y / 4) * 5 + ((x * 7 + y * 3) % 11 == 0 ? 8 : 0)) % 16;
      std::uint8_t* p = px.data() + (std::size_t(y) * 128 + x) * 4;
      // Palette entries are 0xRRGGBB; the cast keeps the low eight bits after each shift.
      p[0] = std::uint8_t(kPalette[idx] >> 16);
      p[1] = std::uint8_t(kPalette[idx] >> 8);
      p[2] = std::uint8_t(kPalette[idx]);
      p[3] = 255;
    }
  }
  return Texture::create(128, 128, px, Filter::Nearest);
}

std::optional<std::string> packaged_source(const char* name) {
  return fs::read_text(paths::assets_folder() + "/shaders/" + name + ".glsl");
}

// One hidden window per suite; without a GL ES context the suite's tests are skipped.
class GlShaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The environment has to be in place before the window is made, since SDL picks its video
    // driver when video starts. The last argument replaces a value inherited from the shell.
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window::WindowConfig c;
    c.width = kWindow;
    c.height = kWindow;
    c.hidden = true;
    c.vsync = false;
    c.resizable = false;
    // Ownership passes to the raw static pointer, and TearDownTestSuite deletes it. A failed
    // creation leaves null here, which SetUp turns into a skip.
    window_ = window::AppWindow::create(c).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so load() and draw() can use window_
    // without checking it.
    if (!window_) GTEST_SKIP() << "no GL ES context can be made here (SDL offscreen driver): render checks not run";
  }

  // Compiles a packaged shader in the real context.
  ShaderProgramPtr load(const char* name) {
    auto src = packaged_source(name);
    if (!src) {
      // The ASSERT macros need a void function, so the failure is recorded and null returned;
      // tests must check the pointer before they draw with it.
      ADD_FAILURE() << "not packaged: " << paths::assets_folder() << "/shaders/" << name << ".glsl";
      return nullptr;
    }
    auto prog = ShaderProgram::create(name, *src);
    // Preparing the program here brings GLSL errors out with their log, before a test compares any
    // pixels.
    if (!window_->renderer().prepare(*prog)) {
      ADD_FAILURE() << name << " does not compile or link:\n" << prog->error_log();
      return nullptr;
    }
    return prog;
  }

  // Draws `tex` (or its `src` texels) into `dst` through `program` (null: plain) on a clear
  // background, and reads the window back.
  Pixels draw(ShaderProgram* program, const Texture& tex, const Rect& src, const Rect& dst,
              Color modulate = Color::white(), Color clear = Color::black()) {
    Renderer& r = window_->renderer();
    r.set_clear_color(clear);
    r.begin_frame(kWindow, kWindow);
    r.push_program(program);
    r.draw_texture(tex, src, dst, modulate);
    r.pop_program();
    r.end_frame();
    Pixels px;
    int w = 0, h = 0;
    EXPECT_TRUE(r.read_pixels(px, w, h));
    EXPECT_EQ(w, kWindow);
    EXPECT_EQ(h, kWindow);
    // Whatever the read returned, the buffer ends up window-sized (missing bytes become zero), so
    // at() stays in range after a failed expectation above.
    px.resize(std::size_t(kWindow) * kWindow * 4);
    return px;
  }
  Pixels draw(ShaderProgram* program, const Texture& tex, const Rect& dst, Color modulate = Color::white()) {
    return draw(program, tex, Rect(0, 0, float(tex.width()), float(tex.height())), dst, modulate);
  }

  static window::AppWindow* window_;
};

window::AppWindow* GlShaderTest::window_ = nullptr;

// The largest channel difference anywhere, with its place.
struct Worst {
  int diff = 0;
  int x = 0, y = 0;
};
Worst worst_difference(const Pixels& a, const Pixels& b) {
  // Only a strictly larger difference replaces the record, so the first of several equal places in
  // row order is reported, and equal pictures give 0 at (0,0).
  Worst w;
  for (int y = 0; y < kWindow; ++y) {
    for (int x = 0; x < kWindow; ++x) {
      int d = channel_diff(at(a, x, y), at(b, x, y));
      if (d > w.diff) w = {d, x, y};
    }
  }
  return w;
}

// ---------------------------------------------------------------------------------------------
// Picture effects

struct Placement {
  const char* label;
  Rect dst;
};
// Four window pixels per console pixel at the window's corner, and a fractional scale at an
// offset (the effects must not assume either).
const Placement kPlacements[] = {
    {"4x at origin", Rect(0, 0, 512, 512)},
    {"3.25x offset", Rect(13, 7, 416, 416)},
};

class PictureEffect : public GlShaderTest, public ::testing::WithParamInterface<ShaderFile> {
 protected:
  // Every call loads a separate program, so a test can hold several strengths side by side, each
  // with its own uniform values. The result is null when load() failed.
  ShaderProgramPtr effect(float strength, float saturation) {
    auto p = load(GetParam().name);
    if (p) {
      p->set_uniform("STRENGTH", strength);
      p->set_uniform("SATURATION", saturation);
    }
    return p;
  }
  // GoogleTest builds a new fixture object for each test, so every test gets its own picture. This
  // runs before SetUp, and therefore also when the test is then skipped for want of a window.
  TexturePtr picture_ = console_picture();
};

TEST_P(PictureEffect, StrengthZeroDrawsThePlainPicture) {
  auto prog = effect(0.0f, 1.0f);
  ASSERT_TRUE(prog);
  for (const auto& place : kPlacements) {
    SCOPED_TRACE(place.label);
    Worst w = worst_difference(draw(prog.get(), *picture_, place.dst), draw(nullptr, *picture_, place.dst));
    EXPECT_LE(w.diff, 2) << "at " << w.x << "," << w.y;
  }
  // The item's colour and opacity multiply the result.
  const Color dim(0.5f, 0.8f, 1.0f, 0.6f);
  // Over the black background opacity darkens the picture as well: a full red channel should end
  // near 255 × 0.5 × 0.6, about 77, with and without the shader.
  Worst w = worst_difference(draw(prog.get(), *picture_, kPlacements[0].dst, dim),
                             draw(nullptr, *picture_, kPlacements[0].dst, dim));
  EXPECT_LE(w.diff, 2) << "with a colour, at " << w.x << "," << w.y;
}

TEST_P(PictureEffect, StrengthOneChangesThePictureAndHalfStrengthIsHalfway) {
  auto off = effect(0.0f, 1.0f);
  auto full = effect(1.0f, 1.0f);
  auto half = effect(0.5f, 1.0f);
  ASSERT_TRUE(off && full && half);
  for (const auto& place : kPlacements) {
    SCOPED_TRACE(place.label);
    Pixels plain = draw(off.get(), *picture_, place.dst);
    Pixels fx = draw(full.get(), *picture_, place.dst);
    Pixels mid = draw(half.get(), *picture_, place.dst);
    long changed = 0, inside = 0;
    Worst halfway;
    // The placements have whole-number edges, so the casts lose nothing and the loops cover
    // exactly the destination: 13..428 by 7..422 for the second one.
    for (int y = int(place.dst.y); y < int(place.dst.y + place.dst.h); ++y) {
      for (int x = int(place.dst.x); x < int(place.dst.x + place.dst.w); ++x) {
        ++inside;
        Px p = at(plain, x, y), f = at(fx, x, y), m = at(mid, x, y);
        if (channel_diff(p, f) > 16) ++changed;
        // Adding 1 rounds halves up: 100 and 201 average to 151. The alpha of 255 is a filler that
        // channel_diff() ignores.
        Px avg{(p.r + f.r + 1) / 2, (p.g + f.g + 1) / 2, (p.b + f.b + 1) / 2, 255};
        int d = channel_diff(m, avg);
        if (d > halfway.diff) halfway = {d, x, y};
      }
    }
    // The share is taken of the destination, not the window, so both placements face the same bar:
    // at 4x more than 13107 of 262144 pixels must move by over 16 levels.
    EXPECT_GT(double(changed) / double(inside), 0.05) << changed << " of " << inside << " pixels changed visibly";
    EXPECT_LE(halfway.diff, 2) << "strength 0.5 is not the mean of 0 and 1 at " << halfway.x << "," << halfway.y;
  }
  // Nothing is drawn outside the destination.
  Pixels fx = draw(full.get(), *picture_, kPlacements[1].dst);
  // One point just beyond each edge of the second placement: left 13 - 1, top 7 - 1, right 13 +
  // 416 = 429 and bottom 7 + 416 = 423.
  for (auto [x, y] : {std::pair{12, 100}, std::pair{100, 6}, std::pair{429, 200}, std::pair{200, 423}}) {
    Px p = at(fx, x, y);
    EXPECT_EQ(p.r + p.g + p.b, 0) << "outside at " << x << "," << y << ": " << p;
  }
}

TEST_P(PictureEffect, SaturationZeroIsGreyAtAnyStrength) {
  for (float strength : {0.0f, 1.0f}) {
    SCOPED_TRACE("strength " + std::to_string(strength));
    auto prog = effect(strength, 0.0f);
    ASSERT_TRUE(prog);
    Pixels grey = draw(prog.get(), *picture_, kPlacements[0].dst);
    Pixels plain = draw(nullptr, *picture_, kPlacements[0].dst);
    Worst colourful;
    Worst off_range;
    for (int y = 0; y < kWindow; ++y) {
      for (int x = 0; x < kWindow; ++x) {
        Px g = at(grey, x, y);
        if (chroma(g) > colourful.diff) colourful = {chroma(g), x, y};
        // Only at strength 0 can the plain pixel bound the grey level, because the effect itself
        // alters brightness. At strength 1 off_range stays 0 and its check passes trivially.
        if (strength == 0.0f) {
          // A weighted mean of the channels, so never darker than the darkest nor brighter than the brightest.
          Px p = at(plain, x, y);
          int lo = std::min({p.r, p.g, p.b}), hi = std::max({p.r, p.g, p.b});
          // Negative while the grey lies within the range. For a plain (200,120,40), grey 130
          // gives max(-90, -70) = -70, and grey 30 gives max(10, -170) = 10, a miss of ten levels.
          int miss = std::max(lo - g.r, g.r - hi);
          if (miss > off_range.diff) off_range = {miss, x, y};
        }
      }
    }
    EXPECT_LE(colourful.diff, 2) << "colour left at " << colourful.x << "," << colourful.y;
    EXPECT_LE(off_range.diff, 2) << "grey level outside the pixel's channels at " << off_range.x << "," << off_range.y;
  }
}

// Parameters are zero until the app sets them: the result is then defined (grey, plain).
TEST_P(PictureEffect, UnsetParametersDrawTheGreyPlainPicture) {
  // Loaded directly instead of through effect(), which would set both uniforms and defeat the
  // comparison.
  auto unset = load(GetParam().name);
  auto grey_plain = effect(0.0f, 0.0f);
  ASSERT_TRUE(unset && grey_plain);
  Worst w = worst_difference(draw(unset.get(), *picture_, kPlacements[1].dst),
                             draw(grey_plain.get(), *picture_, kPlacements[1].dst));
  EXPECT_LE(w.diff, 1) << "at " << w.x << "," << w.y;
}

TEST_P(PictureEffect, SaturationTwoAddsColour) {
  auto vivid = effect(0.0f, 2.0f);
  ASSERT_TRUE(vivid);
  Pixels more = draw(vivid.get(), *picture_, kPlacements[0].dst);
  Pixels plain = draw(nullptr, *picture_, kPlacements[0].dst);
  long sum_plain = 0, sum_more = 0;
  Worst lost;
  for (int y = 0; y < kWindow; ++y) {
    for (int x = 0; x < kWindow; ++x) {
      int cp = chroma(at(plain, x, y)), cm = chroma(at(more, x, y));
      sum_plain += cp;
      sum_more += cm;
      if (cp - cm > lost.diff) lost = {cp - cm, x, y};
    }
  }
  // The total is not expected to double, because channels stop at 0 and 255: a palette colour such
  // as 0xFF004D already has the full spread of 255. The per-pixel check below catches losses that
  // the total would hide.
  EXPECT_GT(double(sum_more), 1.2 * double(sum_plain));
  EXPECT_LE(lost.diff, 2) << "less colourful at " << lost.x << "," << lost.y;
}

// Leaves out the tint shader, which takes other uniforms and would not meet these expectations.
std::vector<ShaderFile> picture_effects() {
  std::vector<ShaderFile> v;
  for (const auto& f : shadertest::kShaderFiles) {
    if (f.picture_effect) v.push_back(f);
  }
  return v;
}

// The shader name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Packaged, PictureEffect, ::testing::ValuesIn(picture_effects()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Button tint

class ButtonTint : public GlShaderTest {
 protected:
  // Hue is a turn in degrees and the other two are factors, so (0, 1, 1) is neutral.
  ShaderProgramPtr tint(float hue, float saturation, float lightness) {
    auto p = load("hue_shift");
    if (p) {
      p->set_uniform("hue_shift", hue);
      p->set_uniform("saturation_mult", saturation);
      p->set_uniform("lightness_mult", lightness);
    }
    return p;
  }
};

TEST_F(ButtonTint, NeutralValuesLeaveTheImageAsItIs) {
  // The console picture with an alpha ramp, so straight alpha and colour are both checked.
  auto tex = console_picture();
  std::vector<std::uint8_t> px = tex->pixels();
  // Alpha climbs by 3 per pixel and wraps: pixel 85 gets 255 and pixel 86 gets 2. As 3 and 256
  // share no factor, the 16384 pixels take every alpha value 64 times.
  for (std::size_t i = 0; i < px.size() / 4; ++i) px[i * 4 + 3] = std::uint8_t((i * 3) % 256);
  tex->update(px);
  auto prog = tint(0.0f, 1.0f, 1.0f);
  ASSERT_TRUE(prog);
  // Black alone would hide a wrong alpha on dark pixels, since black at any opacity over black
  // stays black; over white it shows.
  for (Color clear : {Color::black(), Color::white()}) {
    Pixels a = draw(prog.get(), *tex, Rect(0, 0, 128, 128), Rect(0, 0, 512, 512), Color::white(), clear);
    Pixels b = draw(nullptr, *tex, Rect(0, 0, 128, 128), Rect(0, 0, 512, 512), Color::white(), clear);
    Worst w = worst_difference(a, b);
    EXPECT_LE(w.diff, 2) << "at " << w.x << "," << w.y;
  }
}

struct TintCase {
  const char* what;
  Px in;  // straight alpha
  // Saturation and lightness scale the HSL values. For (150,100,100) lightness is 125 and
  // saturation 50/250 = 0.2; doubled to 0.4 it spreads the channels by 100 around 125, giving
  // (175,75,75).
  float hue, saturation, lightness;
  Px want;  // colour with the input's alpha, before it is blended
};

// Expected values from the hue/saturation/lightness model.
const TintCase kTintCases[] = {
    {"red turned half way round is cyan", {255, 0, 0, 255}, 180, 1, 1, {0, 255, 255, 255}},
    {"half-transparent red keeps its alpha", {255, 0, 0, 128}, 180, 1, 1, {0, 255, 255, 128}},
    {"red +120 is green", {255, 0, 0, 255}, 120, 1, 1, {0, 255, 0, 255}},
    {"red -120 is blue", {255, 0, 0, 255}, -120, 1, 1, {0, 0, 255, 255}},
    {"green +60 is cyan", {0, 255, 0, 255}, 60, 1, 1, {0, 255, 255, 255}},
    {"sky blue -90", {64, 128, 255, 255}, -90, 1, 1, {64, 255, 95, 255}},
    {"grey has no hue to turn", {100, 100, 100, 255}, 90, 1, 1, {100, 100, 100, 255}},
    {"saturation 0 is grey of the same lightness", {200, 120, 40, 255}, 0, 0, 1, {120, 120, 120, 255}},
    {"saturation 2 doubles it", {150, 100, 100, 255}, 0, 2, 1, {175, 75, 75, 255}},
    {"lightness 0 is black", {200, 120, 40, 200}, 0, 1, 0, {0, 0, 0, 200}},
    {"lightness 2 on a pure colour is white", {255, 0, 0, 255}, 0, 1, 2, {255, 255, 255, 255}},
    {"lightness 0.5", {64, 128, 255, 255}, 0, 1, 0.5f, {0, 53, 160, 255}},
    {"all three at once", {200, 120, 40, 255}, 30, 0.5f, 1.2f, {181, 181, 107, 255}},
    {"a hue beyond 180 is clamped", {255, 0, 0, 255}, 200, 1, 1, {0, 255, 255, 255}},
};

TEST_F(ButtonTint, ShiftsHueSaturationAndLightness) {
  for (const auto& c : kTintCases) {
    SCOPED_TRACE(c.what);
    const std::uint8_t texel[4] = {std::uint8_t(c.in.r), std::uint8_t(c.in.g), std::uint8_t(c.in.b), std::uint8_t(c.in.a)};
    // A single texel stretched over 40×40 gives a flat square, so the pixel read at its centre,
    // (120,120), is clear of the edges.
    auto tex = Texture::create(1, 1, texel, Filter::Nearest);
    auto prog = tint(c.hue, c.saturation, c.lightness);
    ASSERT_TRUE(prog);
    // Over black, blending leaves colour × alpha: a lost alpha shows as a too bright colour.
    Pixels px = draw(prog.get(), *tex, Rect(100, 100, 40, 40));
    Px got = at(px, 120, 120);
    // Multiplies by alpha and rounds to nearest: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    auto blended = [&](int v) { return (v * c.want.a + 127) / 255; };
    Px want{blended(c.want.r), blended(c.want.g), blended(c.want.b), 0};
    EXPECT_LE(channel_diff(got, want), 3) << "got " << got << " want " << want;
  }
}

TEST_F(ButtonTint, TheItemColourMultipliesTheResult) {
  const std::uint8_t red[4] = {255, 0, 0, 255};
  auto tex = Texture::create(1, 1, red, Filter::Nearest);
  auto prog = tint(180.0f, 1.0f, 1.0f);
  ASSERT_TRUE(prog);
  // Red turned by 180 is cyan (0,255,255); the item colour makes it (0,127.5,255), and half
  // opacity over black leaves about (0,64,128).
  Pixels px = draw(prog.get(), *tex, Rect(0, 0, 1, 1), Rect(0, 0, 32, 32), Color(1.0f, 0.5f, 1.0f, 0.5f));
  Px got = at(px, 16, 16);
  EXPECT_LE(channel_diff(got, Px{0, 64, 128, 0}), 3) << got;
}

}  // namespace
