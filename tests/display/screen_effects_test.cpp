// The screen effects without a drawing context: where a shader's source is found, the effect on
// the picture holder and its live parameters, the clamps, and the button tint on the eight paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/picture_holder.h"
#include "display/screen_effects.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_tree.h"
#include "support/temp_home.h"

using namespace display;
namespace ui = platform::ui;
namespace fs = platform::fs;

namespace {

// Fixture for the effect tests. GoogleTest builds a new object for each test, so the documents
// directory and the log capture start fresh every time. A derived fixture with its own SetUp has
// to call this one first, because the paths and the cleared state come from here.
struct Effects : ::testing::Test {
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::string shaders;
  platform::LogCapture log;

  void SetUp() override {
    // Both variables are set before shaders_folder() is asked, so that the folder lies under this
    // test's directory. The final 1 overwrites an existing value, which matters for
    // TINDRAL_ASSETS: one test below points it at an empty folder and TearDown does not put it
    // back.
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    shaders = ScreenEffects::shaders_folder();
    // EffectState is static and outlives the fixture. Without a reset at both ends, a saturation
    // of 2.0 left by one test would be the starting value of the next.
    EffectState::reset();
  }
  void TearDown() override { EffectState::reset(); }
  // A small valid program whose source says which file it came from.
  void put(const std::string& file, const std::string& marker) {
    // The marker sits on a comment line of its own after the directive, so the program stays valid
    // GLSL and from() can search for the whole line.
    testsupport::write_file(shaders + "/" + file,
                            "#version 100\n// " + marker + "\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  }
  // A null program counts as no match, so a failed load shows up as a failed expectation and not
  // as a crash. The newline in the search keeps a marker from matching a longer one that begins
  // the same way.
  static bool from(const platform::gfx::ShaderProgramPtr& p, const std::string& marker) {
    return p && p->fragment_source().find("// " + marker + "\n") != std::string::npos;
  }
};

}  // namespace

TEST(ShaderTypeTable, NumbersAndFiles) {
  // The position in this array is the type's number, with the empty name at 0 for no effect. The
  // loop runs to SHADER_TYPE_COUNT, so a new type needs its entry here too, or the loop reads past
  // the end.
  const char* want[] = {"",          "retro_v2",  "retro_v3",    "lcd3x",        "lcd_gbc",  "lcd_transparency",
                        "dot_matrix", "zfast_crt", "crt_hyllian", "crt_aperture", "crt_1tap"};
  for (int t = 0; t < SHADER_TYPE_COUNT; ++t) EXPECT_EQ(shader_base_name(t), want[t]) << t;
  EXPECT_EQ(int(ShaderType::CRT_APERTURE), 9);
  EXPECT_EQ(int(ShaderType::CRT_1TAP), 10);
  // 11 is the first number past the table and -1 the last one before it; both give the empty name
  // and not a read out of bounds.
  EXPECT_EQ(shader_base_name(11), "");
  EXPECT_EQ(shader_base_name(-1), "");
}

TEST(EffectClamps, EachValueStaysInItsRange) {
  struct Case {
    const char* what;
    float in, want;
    float (*clamp)(float);
  } cases[] = {
      {"saturation 2.5", 2.5f, 2.0f, EffectState::clamp_saturation},
      {"saturation -1", -1.0f, 0.0f, EffectState::clamp_saturation},
      {"strength -0.1", -0.1f, 0.0f, EffectState::clamp_opacity},
      {"strength 1.5", 1.5f, 1.0f, EffectState::clamp_opacity},
      {"strength 0.4", 0.4f, 0.4f, EffectState::clamp_opacity},
      {"hue 200", 200.0f, 180.0f, EffectState::clamp_hue},
      {"hue -181", -181.0f, -180.0f, EffectState::clamp_hue},
      {"hue -90", -90.0f, -90.0f, EffectState::clamp_hue},
  };
  // Exact comparison is fine for these floats: a clamp returns either one of its bounds or the
  // input untouched, so nothing is rounded.
  for (const auto& c : cases) EXPECT_EQ(c.clamp(c.in), c.want) << c.what;
}

TEST_F(Effects, CustomFileFirstThenThePublicOneThenThePackagedOne) {
  put("crt_aperture.custom.glsl", "custom");
  put("crt_aperture.glsl", "public");
  auto p = ScreenEffects::load_external_shader("crt_aperture.glsl");
  EXPECT_TRUE(from(p, "custom"));
  EXPECT_TRUE(log.contains("✓ Loaded custom shader: crt_aperture.custom.glsl"));

  // Each step deletes the file that just won, so the next place in the order has to answer. It is
  // an ASSERT because with the file still there the following checks would test the same source
  // again.
  ASSERT_TRUE(fs::remove(shaders + "/crt_aperture.custom.glsl"));
  p = ScreenEffects::load_external_shader("crt_aperture.glsl");
  EXPECT_TRUE(from(p, "public"));
  EXPECT_TRUE(log.contains("✓ Loaded external shader: crt_aperture.glsl"));

  ASSERT_TRUE(fs::remove(shaders + "/crt_aperture.glsl"));
  p = ScreenEffects::load_external_shader("crt_aperture.glsl");
  ASSERT_TRUE(p);
  auto packaged = fs::read_text(std::string(TINDRAL_BUILD_DIR) + "/assets/shaders/crt_aperture.glsl");
  ASSERT_TRUE(packaged);
  // The packaged file carries no marker, so the whole text is compared. This also requires that
  // loading leaves this source unchanged.
  EXPECT_EQ(p->fragment_source(), *packaged);
  EXPECT_TRUE(log.contains("Using builtin shader: crt_aperture.glsl"));
}

TEST_F(Effects, AnEditedFileIsReadAgainAtTheNextChoice) {
  PictureHolder holder;
  put("lcd3x.custom.glsl", "first");
  ScreenEffects::set_shader_type(int(ShaderType::LCD3X), &holder);
  EXPECT_TRUE(from(holder.material(), "first"));
  put("lcd3x.custom.glsl", "second");
  // The same type is chosen twice on purpose: an early return for an unchanged type, or a program
  // kept by file name, would still show "first".
  ScreenEffects::set_shader_type(int(ShaderType::LCD3X), &holder);
  EXPECT_TRUE(from(holder.material(), "second"));
}

// The public copies begin with a comment header; the directive goes first for the drivers that
// want it there, and the lines after it keep their numbers for the compiler's messages.
TEST_F(Effects, VersionDirectiveMovesToTheTopKeepingLineNumbers) {
  const std::string body = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
  testsupport::write_file(shaders + "/retro_v2.glsl", "/*\n * header\n */\n\n#version 100\n" + body);
  auto p = ScreenEffects::load_external_shader("retro_v2.glsl");
  ASSERT_TRUE(p);
  const std::string& src = p->fragment_source();
  EXPECT_EQ(src.rfind("#version 100\n", 0), 0u) << src;
  // "precision" was on line 6 of the file and still is.
  std::size_t line = 1 + std::count(src.begin(), src.begin() + long(src.find("precision")), '\n');
  EXPECT_EQ(line, 6u) << src;
  // The search starts at index 1 to pass over the directive at the very start; finding no other
  // shows that it was moved and not copied.
  EXPECT_EQ(src.find("#version", 1), std::string::npos);
}

TEST_F(Effects, ChoosingAnEffectPutsItOnTheHolderWithTheCurrentValues) {
  PictureHolder holder;
  // Both values are set while the holder has no effect yet. They wait in EffectState and are
  // handed to the effect when the type is chosen.
  ScreenEffects::set_saturation(0.25f, &holder);
  ScreenEffects::set_shader_opacity(0.5f, &holder);
  ScreenEffects::set_shader_type(int(ShaderType::ZFAST_CRT), &holder);
  auto fx = holder.material();
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->name(), "zfast_crt.glsl");
  EXPECT_FLOAT_EQ(fx->uniform("SATURATION", -1), 0.25f);
  EXPECT_FLOAT_EQ(fx->uniform("STRENGTH", -1), 0.5f);
  EXPECT_EQ(EffectState::current_shader_type, ShaderType::ZFAST_CRT);

  // Live: the effect on the holder changes at once; out-of-range values are clamped.
  ScreenEffects::set_shader_opacity(-0.1f, &holder);
  ScreenEffects::set_saturation(2.5f, &holder);
  // fx was fetched before the two setters ran, so these checks see the existing effect being
  // updated and not a replacement.
  EXPECT_FLOAT_EQ(fx->uniform("STRENGTH", -1), 0.0f);
  EXPECT_FLOAT_EQ(fx->uniform("SATURATION", -1), 2.0f);
  EXPECT_FLOAT_EQ(EffectState::current_shader_opacity, 0.0f);
  EXPECT_FLOAT_EQ(EffectState::current_saturation, 2.0f);

  // Another choice replaces the effect object.
  ScreenEffects::set_shader_type(int(ShaderType::DOT_MATRIX), &holder);
  ASSERT_TRUE(holder.material());
  EXPECT_NE(holder.material(), fx);
  EXPECT_EQ(holder.material()->name(), "dot_matrix.glsl");
  EXPECT_FLOAT_EQ(holder.material()->uniform("SATURATION", -1), 2.0f);
}

TEST_F(Effects, NoneRemovesTheEffectAndAnUnknownValueChangesNothing) {
  PictureHolder holder;
  ScreenEffects::set_shader_type(int(ShaderType::CRT_1TAP), &holder);
  auto fx = holder.material();
  ASSERT_TRUE(fx);
  ScreenEffects::set_shader_type(42, &holder);
  // Comparing with the earlier object, and not just its name, shows that a number outside the
  // table does not even reload the same effect.
  EXPECT_EQ(holder.material(), fx);
  ScreenEffects::set_shader_type(-3, &holder);
  EXPECT_EQ(holder.material(), fx);

  ScreenEffects::set_shader_type(int(ShaderType::NONE), &holder);
  EXPECT_EQ(holder.material(), nullptr);
  // Without an effect, saturation is only recorded.
  ScreenEffects::set_saturation(0.0f, &holder);
  EXPECT_EQ(holder.material(), nullptr);
  EXPECT_FLOAT_EQ(EffectState::current_saturation, 0.0f);
}

TEST_F(Effects, WithoutAHolderTheValuesAreOnlyRecorded) {
  ScreenEffects::set_shader_type(int(ShaderType::LCD_GBC), nullptr);
  ScreenEffects::set_shader_opacity(0.3f, nullptr);
  EXPECT_EQ(EffectState::current_shader_type, ShaderType::LCD_GBC);
  EXPECT_FLOAT_EQ(EffectState::current_shader_opacity, 0.3f);
  // The messages logged on loading all contain "shader:", as in "Using builtin shader: ", so its
  // absence means that no source was looked up.
  EXPECT_FALSE(log.contains("shader:")) << "nothing is loaded without a holder";
}

// --- The button tint ---

namespace {

// Adds a small scene to the effects fixture. The tree owns all the nodes; hub, buttons and dpad
// are plain pointers into it and are valid only while their nodes live. The buttons keep the order
// of TINTED_BUTTON_PATHS, which the tests rely on when they use an index.
struct Tint : Effects {
  std::unique_ptr<ui::SceneTree> tree = std::make_unique<ui::SceneTree>();
  ui::Node* hub = nullptr;
  std::vector<ui::Button*> buttons;
  ui::Button* dpad = nullptr;

  // The hub "Main" with the eight buttons at their paths (every other node a plain control),
  // plus a d-pad beside them that must never be tinted.
  void SetUp() override {
    Effects::SetUp();
    hub = tree->root()->make_child<ui::Control>("Main");
    for (const char* path : TINTED_BUTTON_PATHS) {
      // Drops the five characters of "Main/", since the walk below starts at the hub itself.
      std::string rest = std::string(path).substr(5);
      ui::Node* at = hub;
      // Takes one folder name per round until only the button's name is left: "a/b/c" goes through
      // a, then b, and leaves "c" in rest.
      for (std::size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1)) {
        const std::string name = rest.substr(0, slash);
        // Buttons with a common parent must share one node. Making a new one each time would give
        // several nodes of the same name, and freeing one of them would not remove the whole set.
        ui::Node* next = at->find(name);
        at = next ? next : at->make_child<ui::Control>(name);
      }
      buttons.push_back(at->make_child<ui::Button>(rest, rest));
    }
    // This parent exists only because the loop made it for one of the tinted paths, so the d-pad
    // has to come last.
    dpad = hub->find("Arranger/kbanchor/kb_gaming")->make_child<ui::Button>("DPad");
  }
};

}  // namespace

TEST_F(Tint, EveryButtonGetsTheTintAndNeutralValuesRemoveIt) {
  // One button starts out red so that the check for white at the end has something to detect.
  buttons[2]->set_self_modulate(platform::Color(1, 0, 0, 1));
  ScreenEffects::set_button_hue(200.0f, hub);
  EXPECT_FLOAT_EQ(EffectState::current_button_hue, 180.0f);
  for (auto* b : buttons) {
    ASSERT_TRUE(b->material()) << b->path();
    EXPECT_EQ(b->material()->name(), "hue_shift.glsl");
    EXPECT_FLOAT_EQ(b->material()->uniform("hue_shift", -1), 180.0f);
    EXPECT_FLOAT_EQ(b->material()->uniform("saturation_mult", -1), 1.0f);
    EXPECT_FLOAT_EQ(b->material()->uniform("lightness_mult", -1), 1.0f);
  }
  EXPECT_EQ(dpad->material(), nullptr);

  // A later change reuses each button's effect.
  auto first = buttons[5]->material();
  ScreenEffects::set_button_saturation(0.5f, hub);
  ScreenEffects::set_button_lightness(2.5f, hub);
  EXPECT_EQ(buttons[5]->material(), first);
  EXPECT_FLOAT_EQ(first->uniform("saturation_mult", -1), 0.5f);
  EXPECT_FLOAT_EQ(first->uniform("lightness_mult", -1), 2.0f);

  // Back to 0, 1, 1 one value at a time: the tint stays until the last one is neutral.
  ScreenEffects::set_button_hue(0.0f, hub);
  ScreenEffects::set_button_saturation(1.0f, hub);
  // Hue and saturation are neutral by now, but lightness is still 2.0, the clamped 2.5, so the
  // effect must remain.
  EXPECT_TRUE(buttons[0]->material());
  ScreenEffects::set_button_lightness(1.0f, hub);
  for (auto* b : buttons) {
    EXPECT_EQ(b->material(), nullptr) << b->path();
    EXPECT_EQ(b->self_modulate(), platform::Color::white()) << b->path();
  }
}

TEST_F(Tint, MissingButtonsAreSkipped) {
  // The landscape set is not there.
  hub->find("LandscapeUI")->queue_free();
  // queue_free() only marks the node; the step carries out the removal, and the ASSERT makes sure
  // of it before the tint is applied.
  tree->step(0);
  ASSERT_EQ(hub->find("LandscapeUI"), nullptr);
  ScreenEffects::set_button_hue(90.0f, hub);
  // Only the first four buttons may be touched here. The others went with LandscapeUI, and their
  // pointers no longer lead to live nodes.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(buttons[std::size_t(i)]->material()) << i;
}

TEST_F(Tint, WithoutTheHubOrTheShaderNothingIsTinted) {
  ScreenEffects::set_button_hue(45.0f, nullptr);
  EXPECT_TRUE(log.contains("Button hue: no instance"));
  EXPECT_FLOAT_EQ(EffectState::current_button_hue, 45.0f);

  const std::string no_assets = testsupport::make_temp_dir("no-assets");
  setenv("TINDRAL_ASSETS", no_assets.c_str(), 1);
  ScreenEffects::set_button_hue(60.0f, hub);
  EXPECT_TRUE(log.contains("Button hue: failed to load shader"));
  for (auto* b : buttons) EXPECT_EQ(b->material(), nullptr);
  // A custom tint in the public folder is enough.
  put("hue_shift.custom.glsl", "mine");
  // The hue is the same 60 that just failed, so the shader has to be looked for again even when
  // the value has not changed.
  ScreenEffects::set_button_hue(60.0f, hub);
  // The last of the eight is checked, which shows that the pass reached the end of the list.
  EXPECT_TRUE(from(buttons[7]->material(), "mine"));
}
