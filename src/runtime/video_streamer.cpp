/*
 * Runs the hub node that ties the picture, the on-screen controls, the launcher and the console
 * link together. on_ready() builds the children and starts the launcher before the link's reader;
 * after that, process() moves each frame's data in a fixed order. Pictures go from the link to a
 * texture, while keys and pointer positions become records that are flushed in one batch. Events
 * that no control took arrive in _on_unhandled(), which offers them to one handler after another.
 * The navstate byte from the link drives the input mode, the mute icon and the debug text.
 */
#include "runtime/video_streamer.h"
#include "widgets/packaged_icon.h"

#include "library/activity_log_analyzer.h"
#include "platform/android/bridge.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"
#include "platform/sys/log.h"
#include "platform/ui/containers.h"
#include "platform/ui/scene_tree.h"
#include "runtime/audio_streamer.h"
#include "runtime/debug_graph.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd_node.h"
#include "runtime/shim_link.h"
#include "input/controller_utils.h"
#include "input/gaming_keyboard.h"
#include "input/kb_toggler.h"
#include "input/pocketchip_keyboard.h"
#include "widgets/quit_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace runtime {

namespace ui = platform::ui;
namespace pi = platform::input;

PicoVideoStreamer* PicoVideoStreamer::instance = nullptr;

// The link takes its path from the options_ member, because the argument has been moved from by
// then; options_ must therefore be declared before link_. The callbacks capture `this` and read
// members that are set later, such as the quit overlay, so they are for use after construction.
PicoVideoStreamer::PicoVideoStreamer(Options options)
    : Control("Main"),
      options_(std::move(options)),
      link_(options_.package_dir),
      keys_({
          [this](int sc, bool p, bool r, int m) { link_.send_key(sc, p, r, m); },
          [this](int c) { link_.send_input(c); },
          [this] { return quit_overlay_visible(); },
          [this] { show_quit_overlay(); },
          [](int ms, float amplitude) {
            if (auto* b = platform::android::bridge()) b->vibrate(ms, amplitude);
          },
          [this] { toggle_metrics(); },
          [this] { return _back_request_ignored(); },
          [this] { return is_intent_session; },
      }) {
  instance = this;
  input::KeyEvents::set_active(&keys_);
  keys_.set_development_build(options_.development_build);
  set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  // Pointer events reach the hub's roads when no control took them (the unhandled listener).
  set_pointer_filter(ui::PointerFilter::IGNORE);
  set_focus_mode(ui::FocusMode::NONE);
  picture_ = platform::gfx::Texture::create(link::PICTURE_SIDE, link::PICTURE_SIDE, nullptr,
                                            platform::gfx::Filter::Nearest);
}

// Both registrations are withdrawn only if they still point here, so a newer hub that has already
// replaced this one stays registered.
PicoVideoStreamer::~PicoVideoStreamer() {
  metrics_log_.stop();
  if (instance == this) instance = nullptr;
  if (input::KeyEvents::active() == &keys_) input::KeyEvents::set_active(nullptr);
}

// Callable without a hub, and then false.
bool PicoVideoStreamer::get_advanced_features_enabled() {
  return instance ? instance->advanced_features_enabled_ : false;
}

// Null until on_ready() has created the launcher node; callers check for it.
RunPicoCmd* PicoVideoStreamer::launcher() { return runcmd_ ? &runcmd_->cmd() : nullptr; }

void PicoVideoStreamer::on_ready() {
  // The children are set up before the hub: the arranger first, then the launcher, whose first
  // launch waits for the pipes to be released, which a fresh hub does at once.
  display::Arranger::Hooks arranger_hooks;
  arranger_hooks.full_keyboard = [] { return input::KBMan::get_current_keyboard_type() == input::KBType::FULL; };
  arranger_hooks.controller_connected = [] { return input::ControllerUtils::is_real_controller_connected(); };
  arranger_hooks.release_input_locks = [this] { release_input_locks(); };
  arranger_hooks.exit_layout_customization = [this] { exit_layout_customization(); };
  arranger_hooks.reset_display_layout = [this](bool is_landscape) { reset_display_layout(is_landscape); };
  arranger_hooks.set_bezel_opacity = [this](float a) {
    // The arranger gets this hook before _setup_bezel_overlay() has run, hence the check.
    if (bezel_overlay_) bezel_overlay_->set_opacity(a);
  };
  arranger_ = add_child(std::make_unique<display::Arranger>(std::move(arranger_hooks)));
  arranger_->display_container()->set_picture(picture_);
  // The label and the bezel are both placed relative to the picture, so each layout pass has to
  // move them too.
  arranger_->layout_updated.subscribe(this, [this] {
    _layout_loading_indicator();
    _refit_bezel();
  });
  // The on-screen keyboards: portrait under the anchor, landscape beside the picture.
  auto gaming = input::make_kb_gaming();
  gaming->set_position({0, -98});
  arranger_->kbanchor()->add_child(std::move(gaming));
  arranger_->kbanchor()->add_child(input::make_kb_pocketchip());
  display::LandscapeUI::Hooks landscape_hooks;
  landscape_hooks.full_keyboard = [] { return input::KBMan::get_current_keyboard_type() == input::KBType::FULL; };
  display::LandscapeUI::Pieces pieces;
  pieces.left_pad = input::make_left_pad();
  pieces.right_pad = input::make_right_pad();
  pieces.system_buttons = input::make_system_buttons();
  pieces.keyboard_left = input::make_kb_pocketchip_left();
  pieces.keyboard_right = input::make_kb_pocketchip_right();
  landscape_ui_ = add_child(
      std::make_unique<display::LandscapeUI>(arranger_, std::move(landscape_hooks), std::move(pieces)));
  _build_buttons();

  RunPicoCmd::Hooks hooks;
  hooks.quit_app = options_.quit_app;
  hooks.open_url = options_.open_url;
  hooks.show_message = options_.show_message;
  runcmd_ = add_child(std::make_unique<RunPicoCmdNode>(this, std::move(hooks)));
  // Registered before start(), so a session that begins during the call is not missed. The flag is
  // also copied after it, which covers one that the launcher already recorded.
  runcmd_->cmd().intent_session_started.push_back([this] { is_intent_session = true; });
  if (options_.start_launcher) runcmd_->cmd().start(options_.launch_data);
  is_intent_session = runcmd_->cmd().is_intent_session;

  _apply_orientation_and_shader();
  apply_orientation();
  quit_overlay_ = widgets::create_quit_overlay(this, [this] {
    if (options_.quit_app) options_.quit_app();
  });

  loading_ = make_child<ui::Label>("LoadingIndicator", STARTING_TEXT);
  loading_->set_font_size(28);
  loading_->set_autosize(true);
  loading_->set_color(platform::Color(0.85f, 0.85f, 0.9f, 1));
  // Autosizing changes the label's size whenever its text changes, for example from starting to
  // downloading, and the label has to be centred again.
  loading_->resized.subscribe(this, [this] { _layout_loading_indicator(); });
  _layout_loading_indicator();
  // Must come before link_.start(): the reader's first request would otherwise find no handler,
  // and as unchanged states are not posted again, the label would miss it.
  link_.set_loading_handler([this](bool visible) {
    if (loading_) loading_->set_visible(visible);
  });

  _setup_bezel_overlay();
  // The reader only idles until the launcher allows a connection, so starting it after the
  // launcher loses nothing.
  link_.start();
  _connect_buttons();
  if (options_.development_build) {
    debug_label_ = make_child<ui::Label>("DebugLabel", "FPS: WAIT");
    debug_label_->set_font_size(18);
    debug_label_->set_autosize(true);
    debug_label_->set_position({8, 8});
    debug_label_->set_color(platform::Color(1, 1, 0.4f, 1));
  }
  _run_update_check();
  // The audio client is left out for the "sles" backend; process() then finds audio_ null and
  // skips it.
  if (PicoBootManager::get_audio_backend() != "sles") _start_audio_client();
  if (auto* t = tree()) {
    t->add_unhandled_listener(this, [this](const pi::InputEvent& e) { return _on_unhandled(e); });
    t->call_deferred(this, [] { library::ActivityLogAnalyzer::perform_analysis(); });
  }
}

bool PicoVideoStreamer::quit_overlay_visible() const { return quit_overlay_ && quit_overlay_->is_visible(); }

void PicoVideoStreamer::show_quit_overlay() {
  if (quit_overlay_) quit_overlay_->show();
}

bool PicoVideoStreamer::loading_visible() const { return loading_ && loading_->is_visible(); }

const std::string& PicoVideoStreamer::debug_text() const { return debug_label_ ? debug_label_->text() : empty_; }

// The order decides who gets an event. The download check is first, so that Escape or back cancels
// a download instead of reaching the keys or the menu. Device and focus events are acted on but
// reported as unhandled.
bool PicoVideoStreamer::_on_unhandled(const pi::InputEvent& e) {
  if (_cancel_download_on(e)) return true;
  if (_pointer_road(e)) return true;
  // The optional filter sees a key first; when it returns true, keys_ never gets the event.
  if (auto* k = pi::as<pi::KeyEvent>(e)) return (physical_key_filter && physical_key_filter(*k)) || keys_.physical_key(*k);
  if (auto* g = pi::as<pi::GamepadButtonEvent>(e)) return _gamepad_button(*g);
  if (auto* a = pi::as<pi::GamepadAxisEvent>(e)) return _gamepad_axis(*a);
  if (auto* d = pi::as<pi::GamepadDeviceEvent>(e)) {
    _gamepad_device(*d);
    return false;
  }
  if (pi::is<pi::BackRequestEvent>(e)) {
    // An ignored back request still counts as handled.
    if (!_back_request_ignored()) _toggle_options_menu();
    return true;
  }
  if (auto* f = pi::as<pi::FocusEvent>(e)) {
    if (auto* l = launcher()) l->on_focus_changed(f->gained);
    return false;
  }
  return false;
}

// While the cart to start on downloads, nothing else is on screen: cancel (Escape, the controller's
// cancel button) or back give it up, and PICO-8 starts without it. A download handed over while
// PICO-8 runs leaves these to PICO-8.
bool PicoVideoStreamer::_cancel_download_on(const pi::InputEvent& e) {
  RunPicoCmd* l = launcher();
  if (!l || !l->downloading() || link_.has_pico_started()) return false;
  auto a = ui_action(e);
  if (!a || (a->action != ui::UIAction::CANCEL && a->action != ui::UIAction::MENU)) return false;
  // Only a fresh press cancels. Repeats and releases that arrive while the download still runs are
  // consumed without a second cancel.
  if (a->pressed && !a->echo) l->cancel_download();
  return true;
}

// Polled each frame, but the text is set on a change only, which spares the label a new size and
// layout every frame.
void PicoVideoStreamer::_update_loading_text() {
  const bool downloading = launcher() && launcher()->downloading();
  if (!loading_ || downloading == loading_shows_download_) return;
  loading_shows_download_ = downloading;
  loading_->set_text(downloading ? DOWNLOADING_TEXT : STARTING_TEXT);
}

// Steps depend on their order. _present() sets new_picture_, which _metrics_step() reads at the
// end; the input mode is settled before _mouse_step() picks its position source; and the flush
// follows the mouse step, so this frame's pointer record leaves with this frame's keys.
void PicoVideoStreamer::process(double dt) {
  _update_loading_text();
  _present();
  _update_debug_label(dt);
  if (advanced_features_enabled_) _automatic_input_mode();
  _update_mute_icon();
  _mouse_step(dt);
  link_.flush_frame_records();
  if (audio_) audio_->process();
  _metrics_step(dt);
}

void PicoVideoStreamer::_start_audio_client() { audio_ = std::make_unique<AudioStreamer>(); }

void PicoVideoStreamer::_layout_loading_indicator() {
  if (!loading_) return;
  // Centred on the picture (on the hub before the first layout pass).
  platform::Rect r = get_display_rect();
  if (r.empty()) r = local_rect();
  const platform::Vec2 ls = loading_->size();
  // Rounded down to whole pixels: a label 301 wide on a picture 1080 wide at x = 0 lands at 389,
  // not 389.5.
  loading_->set_position({std::floor(r.x + (r.w - ls.x) / 2), std::floor(r.y + (r.h - ls.y) / 2)});
}

void PicoVideoStreamer::_present() {
  // False when the link has nothing newer; the texture then keeps the last picture.
  new_picture_ = link_.present([this](const VideoLink::Picture& p) { picture_->update(p.data(), p.size()); });
}

void PicoVideoStreamer::_update_debug_label(double dt) {
  if (!debug_label_) return;
  fps_timer_ += dt;
  if (fps_timer_ < 1.0) return;
  // Subtracts the second instead of zeroing, so the excess carries over: at 1.01 the timer goes on
  // from 0.01 and the updates do not drift.
  fps_timer_ -= 1.0;
  char text[96];
  // The number counts pictures the reader completed since the last update, including any that were
  // never presented.
  std::snprintf(text, sizeof text, "FPS: %d | %s%s | M:%d,%d", link_.take_fps_frame_count(),
                link::navstate_letters(link_.navstate()).c_str(), _prev_has_devkit ? " | DEV" : "",
                last_mouse_state.x, last_mouse_state.y);
  debug_label_->set_text(text);
}

void PicoVideoStreamer::_automatic_input_mode() {
  const std::uint8_t nav = link_.navstate();
  const bool devkit = nav & link::NAV_DEVKIT, paused = nav & link::NAV_PAUSED, editor = nav & link::NAV_EDITOR;
  // Acts only when one of the three flags changes, so a mode the user picks by hand holds until
  // then.
  if (devkit == _prev_has_devkit && paused == _prev_is_paused_flag && editor == _prev_is_editor) return;
  // The editor and the devkit want a trackpad, except while paused; games want the mouse.
  if (devkit || editor) {
    if (paused) {
      // Example: opening the editor in mouse mode switches to the trackpad, pausing there switches
      // back to the mouse, and resuming brings the trackpad again.
      if (input_mode == InputMode::TRACKPAD) _sync_input_mode_ui(false);
    } else if (input_mode == InputMode::MOUSE) {
      _sync_input_mode_ui(true);
    }
  } else if (input_mode == InputMode::TRACKPAD) {
    _sync_input_mode_ui(false);
  }
  // Only on entering the editor, so a keyboard the user changes while in it is not switched back.
  // Without a platform bridge nothing is known about a physical keyboard and the layout stays.
  if (editor && !_prev_is_editor) {
    auto* b = platform::android::bridge();
    if (b && !b->has_physical_keyboard()) _switch_to_full_keyboard();
  }
  // Stored last, because the test for entering the editor above needs the previous value.
  _prev_has_devkit = devkit;
  _prev_is_paused_flag = paused;
  _prev_is_editor = editor;
}

void PicoVideoStreamer::_update_mute_icon() {
  const bool muted = link_.navstate() & link::NAV_MUTED;
  if (muted == _prev_is_muted) return;
  // Remembered first, so the icon is fetched once per change and not every frame.
  _prev_is_muted = muted;
  // The audio buttons belong to the on-screen controls; missing paths are skipped.
  const platform::gfx::TexturePtr icon = widgets::packaged_icon(muted ? VOLUME_OFF_ICON : VOLUME_UP_ICON);
  for (const auto& path : AUDIO_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path)) b->set_icon(icon);
}

void PicoVideoStreamer::_mouse_step(double dt) {
  IntPair pos;
  if (input_mode == InputMode::MOUSE) {
    pos = current_screen_pos;
    // The system pointer hides over the picture, where PICO-8 draws its own.
    const bool hide = is_mouse_inside_display;
    // The pointer is requested on a change only; pointer_hidden_ holds what was last asked for.
    if (hide != pointer_hidden_) {
      pointer_hidden_ = hide;
      if (auto* t = tree())
        t->request_pointer(!hide, hide ? ui::SceneTree::PointerShape::POINTING_HAND : ui::SceneTree::PointerShape::ARROW);
    }
  } else {
    _gamepad_pointer_step(dt);
    pos = {static_cast<int>(virtual_cursor_pos.x), static_cast<int>(virtual_cursor_pos.y)};
    // Leaving mouse mode with the pointer over the picture would otherwise keep it hidden.
    if (pointer_hidden_) {
      pointer_hidden_ = false;
      if (auto* t = tree()) t->request_pointer(true, ui::SceneTree::PointerShape::ARROW);
    }
  }
  // Limits the position to PICO-8's 128 by 128 screen: 130 becomes 127 and -4 becomes 0.
  int x = std::clamp(pos.x, 0, 127);
  const int y = std::clamp(pos.y, 0, 127);
  // Column 1 is sent as 0. This comes before the comparison below, so a move between columns 0 and
  // 1 alone sends no record.
  if (x == 1) x = 0;
  const MouseState now{x, y, current_mouse_mask};
  // The button mask is part of the comparison, so a click without movement is still sent, while a
  // resting pointer sends nothing.
  if (now == last_mouse_state) return;
  link_.send_mouse(x, y, current_mouse_mask);
  last_mouse_state = now;
}

// metrics_box_ doubles as the on/off state. The box owns the graphs and graphs_ holds plain
// pointers to them, so the list is emptied together with the box; _metrics_step() would otherwise
// write to freed nodes.
void PicoVideoStreamer::toggle_metrics() {
  if (metrics_box_) {
    metrics_log_.stop();
    metrics_box_->queue_free();
    metrics_box_ = nullptr;
    graphs_.clear();
    link_.set_metrics_enabled(false);
    return;
  }
  auto box = std::make_unique<ui::VBox>("MetricsOverlay");
  box->set_position({50, 150});
  box->set_size({400, 550});
  box->set_z(4000);
  struct GraphSetup {
    const char* label;
    float min, max;
    // The order of the entries is fixed: _metrics_step() addresses the graphs by index, 0 to 3.
    platform::Color color;
  } graph_setups[] = {
      {"Display FPS", 0, 140, platform::Color(0, 1, 0, 1)},
      {"Pipe Interval (ms)", 0, 33, platform::Color(0, 1, 1, 1)},
      {"Stutter (1=Dup)", 0, 1.1f, platform::Color(1, 0, 0, 1)},
      {"FPS Diff (Pipe-Disp)", -30, 30, platform::Color(1, 0.65f, 0, 1)},
  };
  for (const auto& s : graph_setups) {
    auto* g = box->make_child<DebugGraph>(s.label);
    g->label_text = s.label;
    g->min_value = s.min;
    g->max_value = s.max;
    g->graph_color = s.color;
    g->setup();
    g->set_size_flags_v(ui::SIZE_FILL | ui::SIZE_EXPAND);
    graphs_.push_back(g);
  }
  metrics_box_ = add_child(std::move(box));
  link_.set_metrics_enabled(true);
  metrics_log_.start(PicoBootManager::PUBLIC_FOLDER());
}

void PicoVideoStreamer::_metrics_step(double dt) {
  // Doubles as the check that the overlay is open, since graphs_ is empty while it is closed.
  if (graphs_.size() != 4) return;
  const double frame_ms = dt * 1000.0;
  // The latest measured gap, so the same value is plotted again on frames without a new picture.
  const double interval = link_.metrics_pipe_interval();
  const auto m = frame_metrics(frame_ms, interval);
  graphs_[0]->add_value(static_cast<float>(m.display_fps));
  graphs_[1]->add_value(static_cast<float>(interval));
  // 1 marks a frame that showed the old picture again: pictures at 30 per second on a 60 Hz
  // display alternate between 0 and 1.
  graphs_[2]->add_value(new_picture_ ? 0.0f : 1.0f);
  graphs_[3]->add_value(static_cast<float>(m.fps_diff));
  metrics_log_.add(platform::now_us(), m.display_fps, interval, !new_picture_, m.fps_diff);
}


}  // namespace runtime
