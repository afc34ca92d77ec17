// Tindral's entry point: the first screen prepares PICO-8 and its environment, then the main
// screen (the hub) shows the console. `tindral X` starts on the cart X; while Tindral runs, a
// second `tindral X` hands X to the running instance.
#include "platform/android/desktop_bridge.h"
#include "platform/android/instance_socket.h"
#include "platform/input/gamepads.h"
#include "platform/net/url_open.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/sys/pipes.h"
#include "platform/sys/termination.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "input/key_events.h"
#include "input/physkb/physkb.h"
#include "runtime/boot/boot_screen.h"
#include "runtime/console_group.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "widgets/app_theme.h"
#include "widgets/ui_utils.h"
#include "menu/options_menu.h"

#include <memory>

namespace ui = platform::ui;

int main(int argc, char** argv) {
  platform::pipes::ignore_sigpipe();
  // A signal to quit takes the same road out as the quit confirmation.
  platform::catch_termination_signals();
  const std::string launch_data = argc > 1 ? argv[1] : "";
  if (!launch_data.empty()) {
    using platform::android::HandOver;
    switch (platform::android::hand_to_running_instance(launch_data)) {
      case HandOver::TAKEN:
        platform::log("Tindral: handed " + launch_data + " to the running instance");
        return 0;
      case HandOver::TOO_LONG:
        platform::log("Tindral: the cart's path or address is longer than the " +
                      std::to_string(platform::android::MAX_LAUNCH_DATA_BYTES) +
                      " bytes the running instance takes; it was not handed over");
        return 1;
      case HandOver::REFUSED:
        platform::log("Tindral: the running instance did not take " + launch_data);
        return 1;
      case HandOver::NO_INSTANCE:
        break;
    }
  }

  platform::android::DesktopBridge bridge(launch_data);
  if (!bridge.start_instance_listener()) {
    platform::log("Tindral: another instance is already running");
    return 1;
  }
  platform::android::set_bridge(&bridge);
  // The only instance now: a console an earlier start could not end (it was killed) goes first.
  runtime::end_leftover_console_group();
  // Vibration is the first game controller's rumble on the desktop.
  platform::android::set_rumble_hook([](int ms, float amplitude) {
    platform::input::Gamepads::rumble(amplitude, amplitude, ms);
  });
  platform::log("Tindral: data directory " + platform::paths::appdata_folder());
  platform::log("Tindral: public folder " + platform::paths::public_folder());
  runtime::PicoBootManager::load_config();

  auto window = platform::window::AppWindow::create();
  if (!window) {
    platform::android::set_bridge(nullptr);
    return 1;
  }
  window->set_clear_color(platform::Color(0.0078f, 0.0157f, 0.0235f, 1));

  ui::SceneTree tree;
  tree.set_viewport_size(window->size());
  widgets::setup_app_tree(tree);
  tree.set_text_input_hook([&](bool show, const std::string& text) {
    if (show)
      window->show_system_keyboard(text);
    else
      window->hide_system_keyboard();
  });
  window->set_event_sink([&](platform::input::InputEvent& e) { return tree.push_event(e); });
  window->set_frame_callback([&](double dt) {
    if (platform::termination_requested() && !window->quitting()) {
      platform::log("Tindral: signal " + std::to_string(platform::termination_signal()) + ", quitting");
      window->quit();
    }
    tree.step(dt);
  });
  window->set_draw_callback([&](platform::gfx::Renderer& r) { tree.draw(r); });
  // Only frames in which something changed are drawn (console pictures change a texture).
  window->set_redraw_query([&] { return tree.take_changed(); });

  // The physical keyboard engine lives for the whole run and attaches itself to the hub.
  tree.root()->add_child(std::make_unique<input::PhysKb>());
  runtime::PicoVideoStreamer* hub = nullptr;
  auto* boot = tree.root()->add_child(std::make_unique<runtime::BootScreen>());
  boot->on_switch_to_main = [&] {
    boot->queue_free();
    runtime::PicoVideoStreamer::Options o;
    o.package_dir = runtime::PicoBootManager::PACKAGE_FOLDER();
    o.launch_data = bridge.get_launch_data();
#ifndef NDEBUG
    o.development_build = true;  // the FPS label, and M toggles the stream metrics
#endif
    o.quit_app = [&] { window->quit(); };
    o.open_url = [](const std::string& url) { platform::open_url(url); };
    o.show_message = [&](const std::string& text, const std::string& button, std::function<void()> on_close) {
      widgets::UIUtils::create_message_dialog(tree.root(), "", text, button,
                                              [on_close] {
                                                if (on_close) on_close();
                                              });
    };
    hub = tree.root()->add_child(std::make_unique<runtime::PicoVideoStreamer>(std::move(o)));
    // The options menu loads every stored setting and hands it to the main screen.
    menu::OptionsMenu::Hooks menu_hooks;
    menu_hooks.set_clear_color = [&](platform::Color c) { window->set_clear_color(c); };
    menu_hooks.support_url = TINDRAL_SUPPORT_URL;
    tree.push_window(std::make_unique<menu::OptionsMenu>(hub, std::move(menu_hooks)));
  };
  bridge.subscribe_launch_data([&](const std::string& data) {
    if (hub && hub->launcher()) hub->launcher()->on_launch_data(data);
  });

  platform::android::set_hide_keyboard_hook([&] { window->hide_system_keyboard(); });
  const int rc = window->run();
  platform::android::set_hide_keyboard_hook(nullptr);
  platform::android::set_rumble_hook(nullptr);
  if (hub && hub->launcher()) hub->launcher()->kill_all_pico_processes();
  platform::android::set_bridge(nullptr);
  return rc;
}
