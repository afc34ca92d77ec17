// The hub's screen-effect operations: values set before the hub exists are only recorded and
// taken up by its set-up; afterwards they act on the picture holder at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/screen_effects.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

using namespace runtime;
namespace ui = platform::ui;
using display::EffectState;
using display::ShaderType;

namespace {

// No hub exists when a test body starts: tree and hub stay null until the test calls make_hub().
// That lets a test use the static setters first and decide itself when the set-up runs.
struct HubEffects : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::unique_ptr<ui::SceneTree> tree;
  PicoVideoStreamer* hub = nullptr;
  platform::LogCapture log;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    // The setters work without a hub, so what they record outlives any tree. It is reset here and
    // again in TearDown, or one test's shader and saturation would be picked up by the next test's
    // hub.
    EffectState::reset();
    testsupport::ShimEnd::make_pipes(PicoBootManager::PACKAGE_FOLDER());
  }
  void TearDown() override {
    // The tree owns the hub, so this destroys it before the shared state is reset. The raw hub
    // pointer is not cleared and must not be used after this.
    tree.reset();
    EffectState::reset();
    PicoBootManager::reset_for_tests();
  }
  void make_hub() {
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({720, 1280});
    PicoVideoStreamer::Options o;
    o.package_dir = PicoBootManager::PACKAGE_FOLDER();
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    tree->step(1.0 / 60);
  }
  // Usable only after make_hub(). A null program means the picture is drawn without an effect.
  const platform::gfx::ShaderProgramPtr& effect() const { return hub->arranger()->display_container()->material(); }
};

}  // namespace

TEST_F(HubEffects, ValuesSetBeforeTheHubAreTakenUpByItsSetUp) {
  // With a hub left alive by another test, the setters below would act on it at once and the test
  // would prove nothing about recorded values.
  ASSERT_EQ(PicoVideoStreamer::instance, nullptr);
  PicoVideoStreamer::set_shader_type(int(ShaderType::CRT_APERTURE));
  // Out-of-range values are clamped, not refused: 2.5 is read back as 2.0, -0.1 as 0.0 and a hue
  // of 200 as 180.
  PicoVideoStreamer::set_saturation(2.5f);
  PicoVideoStreamer::set_shader_opacity(-0.1f);
  PicoVideoStreamer::set_button_hue(200.0f);
  EXPECT_TRUE(log.contains("Button hue: no instance"));
  // The bare number is checked, so renumbering ShaderType fails here even though the code would
  // still compile.
  EXPECT_EQ(PicoVideoStreamer::get_shader_type(), 9);
  EXPECT_FLOAT_EQ(PicoVideoStreamer::get_saturation(), 2.0f);
  EXPECT_FLOAT_EQ(PicoVideoStreamer::get_shader_opacity(), 0.0f);
  EXPECT_FLOAT_EQ(PicoVideoStreamer::get_button_hue(), 180.0f);
  EXPECT_FALSE(log.contains("shader: ")) << "nothing was loaded without the hub";

  make_hub();
  ASSERT_TRUE(effect());
  EXPECT_EQ(effect()->name(), "crt_aperture.glsl");
  EXPECT_FLOAT_EQ(effect()->uniform("SATURATION", -1), 2.0f);
  // The clamped 0.0 reaches the shader, not the -0.1 that was passed in.
  EXPECT_FLOAT_EQ(effect()->uniform("STRENGTH", -1), 0.0f);

  // Live from now on.
  PicoVideoStreamer::set_shader_opacity(0.75f);
  EXPECT_FLOAT_EQ(effect()->uniform("STRENGTH", -1), 0.75f);
  PicoVideoStreamer::set_shader_type(int(ShaderType::NONE));
  EXPECT_EQ(effect(), nullptr);
  // Saturation is still accepted with no effect chosen, but it must not bring a shader back.
  PicoVideoStreamer::set_saturation(0.0f);
  EXPECT_EQ(effect(), nullptr);
}

TEST_F(HubEffects, AHubWithoutAStoredEffectDrawsThePicturePlain) {
  make_hub();
  EXPECT_EQ(effect(), nullptr);
  PicoVideoStreamer::set_shader_type(int(ShaderType::RETRO_V2));
  ASSERT_TRUE(effect());
  EXPECT_TRUE(log.contains("Using builtin shader: retro_v2.glsl"));
  // The source texts are compared rather than the pointers, so a separately loaded program object
  // passes too.
  EXPECT_EQ(PicoVideoStreamer::load_external_shader("retro_v2.glsl")->fragment_source(), effect()->fragment_source());
}
