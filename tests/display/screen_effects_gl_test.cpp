// The screen effects in a real GL ES context (SDL's offscreen driver): a custom shader that does
// not compile falls back, and the picture holder and a tinted button drawn by the scene tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/picture_holder.h"
#include "display/screen_effects.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/ui/image.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/boot_flow.h"
#include "support/temp_home.h"

using namespace display;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// The 128-pixel picture at holder scale 2 fills this window exactly, so every pixel read back
// belongs to the picture while the holder is shown.
constexpr int kSide = 256;

struct Px {
  int r, g, b;
};
// Zero for any grey, up to 255 for a full colour: 0xFF004D gives 255 - 0 = 255.
int chroma(const Px& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); }

// Gives each test a hidden window, a scene tree with the colour bars in its picture holder, and a
// log capture. The tests change the effects, call draw() and then read the frame through at() or
// most_colour(), which see only the last frame drawn.
class EffectsGl : public ::testing::Test {
 protected:
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::string shaders;
  // Declared before the tree so that it is destroyed after it: the nodes release their textures
  // while the GL context still exists.
  std::unique_ptr<platform::window::AppWindow> window;
  ui::SceneTree tree;
  PictureHolder* holder = nullptr;
  std::vector<std::uint8_t> pixels;
  platform::LogCapture log;

  void SetUp() override {
    // SDL reads its driver variable when video starts, so these come before the window is made.
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The effect settings outlive a test, so they are reset here and again in TearDown().
    EffectState::reset();
    shaders = ScreenEffects::shaders_folder();
    platform::window::WindowConfig c;
    c.width = kSide;
    c.height = kSide;
    c.hidden = true;
    c.vsync = false;
    c.resizable = false;
    window = platform::window::AppWindow::create(c);
    // A skip in SetUp() keeps the test body from running, so no test meets the null window or
    // holder.
    if (!window) GTEST_SKIP() << "no GL ES context can be made here (SDL offscreen driver)";
    tree.set_viewport_size({kSide, kSide});
    holder = tree.root()->make_child<PictureHolder>();
    holder->set_scale(2.0f);
    // Colour bars, eight console pixels wide, in every hue the console has.
    std::vector<std::uint8_t> px(128 * 128 * 4);
    const std::uint32_t bars[] = {0xFF004D, 0xFFA300, 0xFFEC27, 0x00E436, 0x29ADFF, 0x83769C, 0xFF77A8, 0x7E2553};
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        // The eight bars span 64 pixels and so appear twice. At x = 12 the index is 1, and
        // 0xFFA300 unpacks to 255, 163, 0.
        std::uint32_t c = bars[(x / 8) % 8];
        std::uint8_t* p = px.data() + (std::size_t(y) * 128 + x) * 4;
        p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c), p[3] = 255;
      }
    holder->set_picture(gfx::Texture::create(128, 128, px, gfx::Filter::Nearest));
  }
  void TearDown() override { EffectState::reset(); }

  void draw() {
    auto& r = window->renderer();
    r.begin_frame(kSide, kSide);
    tree.draw(r);
    r.end_frame();
    int w = 0, h = 0;
    // A failed assertion leaves only draw(); the calling test goes on with whatever pixels holds.
    ASSERT_TRUE(r.read_pixels(pixels, w, h));
  }
  Px at(int x, int y) const {
    const std::uint8_t* p = pixels.data() + (std::size_t(y) * kSide + x) * 4;
    return {p[0], p[1], p[2]};
  }
  // The largest chroma of the picture's pixels.
  int most_colour() const {
    int m = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) m = std::max(m, chroma(at(x, y)));
    return m;
  }
};

}  // namespace

TEST_F(EffectsGl, ACustomShaderThatDoesNotCompileFallsBackWithTheCompilersMessage) {
  // The undefined name must stay on the fourth line of this text, since the log check below
  // expects that number.
  testsupport::write_file(shaders + "/crt_aperture.custom.glsl",
                          "#version 100\nprecision mediump float;\nvoid main() {\n  gl_FragColor = undefined_colour;\n}\n");
  ScreenEffects::set_shader_type(int(ShaderType::CRT_APERTURE), holder);
  ASSERT_TRUE(holder->material());
  EXPECT_EQ(holder->material()->name(), "crt_aperture.glsl");
  EXPECT_EQ(holder->material()->state(), gfx::ShaderProgram::State::Valid);
  EXPECT_TRUE(log.contains("Using builtin shader: crt_aperture.glsl"));
  EXPECT_TRUE(log.contains("Shader crt_aperture.custom.glsl does not compile"));
  // The compiler's own words, with the line of the file.
  EXPECT_TRUE(log.contains("Shader crt_aperture.custom.glsl: fragment shader line 4: ")) << "log lacks the message";
  draw();
  EXPECT_GT(most_colour(), 100) << "the packaged effect draws the picture";

  // A broken public copy is passed over the same way.
  testsupport::write_file(shaders + "/crt_aperture.glsl", "#version 100\nvoid main() { nonsense }\n");
  // The type is unchanged, yet the files must be looked up again. The log is not cleared in
  // between, hence the count of 2 below.
  ScreenEffects::set_shader_type(int(ShaderType::CRT_APERTURE), holder);
  ASSERT_TRUE(holder->material());
  EXPECT_EQ(holder->material()->state(), gfx::ShaderProgram::State::Valid);
  EXPECT_EQ(log.count("Using builtin shader: crt_aperture.glsl"), 2);
}

TEST_F(EffectsGl, StrengthAndSaturationActOnTheDrawnPicture) {
  draw();
  const std::vector<std::uint8_t> plain = pixels;
  ScreenEffects::set_shader_type(int(ShaderType::LCD3X), holder);
  draw();
  EXPECT_NE(pixels, plain) << "the effect at strength 1 changes the picture";
  ScreenEffects::set_shader_opacity(0.0f, holder);
  draw();
  int worst = 0;
  // Two steps out of 255 are allowed for rounding in the shader.
  for (std::size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::abs(int(plain[i]) - int(pixels[i])));
  EXPECT_LE(worst, 2) << "strength 0 is the plain picture";
  // The strength is still 0 here, so saturation must work independently of it.
  ScreenEffects::set_saturation(0.0f, holder);
  draw();
  EXPECT_LE(most_colour(), 2) << "saturation 0 is grey";
}

TEST_F(EffectsGl, NoneThenSaturationZeroKeepsTheColour) {
  // An effect is set first so that NONE has a material to remove. Without a material, saturation
  // has nothing to act on and the bars keep their full chroma.
  ScreenEffects::set_shader_type(int(ShaderType::RETRO_V3), holder);
  ScreenEffects::set_shader_type(int(ShaderType::NONE), holder);
  ScreenEffects::set_saturation(0.0f, holder);
  draw();
  EXPECT_GT(most_colour(), 200);
  EXPECT_EQ(holder->material(), nullptr);
}

TEST_F(EffectsGl, ATintedButtonIsDrawnInItsNewHue) {
  // set_button_hue() is handed only Main and has to reach the button through this chain of names,
  // so renaming a node breaks the test.
  ui::Node* node = tree.root()->make_child<ui::Control>("Main");
  for (const char* name : {"LandscapeUI", "Control", "RightPad"}) node = node->make_child<ui::Control>(name);
  auto* button = node->make_child<ui::TextureImage>("X");
  const std::uint8_t red[4] = {255, 0, 0, 255};
  button->set_texture(gfx::Texture::create(1, 1, red, gfx::Filter::Nearest));
  button->set_size({40, 40});
  button->set_position({200, 200});
  holder->hide();

  ScreenEffects::set_button_hue(180.0f, tree.root()->find("Main"));
  draw();
  // The middle of the button, which covers 200 to 240 both ways. Half a turn of hue takes red to
  // cyan, (0, 255, 255).
  Px p = at(220, 220);
  EXPECT_LE(p.r, 3);
  EXPECT_GE(p.g, 252);
  EXPECT_GE(p.b, 252);
  // The hue is absolute: 0 brings back red instead of adding to the 180 set before.
  ScreenEffects::set_button_hue(0.0f, tree.root()->find("Main"));
  draw();
  p = at(220, 220);
  EXPECT_GE(p.r, 252);
  EXPECT_LE(p.g + p.b, 3);
}

// The copies the first start writes into the public folder begin with a comment header: every
// one of them loads as the external shader and compiles.
TEST_F(EffectsGl, TheFirstStartCopiesLoadAndCompile) {
  runtime::BootFlow::copy_shaders();
  for (const auto& base : runtime::BootFlow::SHADER_FILES()) {
    SCOPED_TRACE(base);
    auto text = platform::fs::read_text(shaders + "/" + base + ".glsl");
    ASSERT_TRUE(text);
    // Searching backwards from position 0 can match only at the very start. GLSL allows comments
    // ahead of the version line, so the header does not stop the copy from compiling.
    ASSERT_EQ(text->rfind("/*", 0), 0u) << "the copy starts with its header";
    // Cleared for each file, so the success line must come from this load.
    log.clear();
    auto p = ScreenEffects::load_external_shader(base + ".glsl");
    ASSERT_TRUE(p);
    EXPECT_TRUE(log.contains("✓ Loaded external shader: " + base + ".glsl"));
    EXPECT_EQ(p->state(), gfx::ShaderProgram::State::Valid) << p->error_log();
  }
}
