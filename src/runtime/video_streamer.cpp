#include "runtime/video_streamer.h"

#include "library/activity_log_analyzer.h"
#include "platform/android/bridge.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"
#include "platform/sys/log.h"
#include "platform/ui/containers.h"
#include "platform/ui/scene_tree.h"
#include "runtime/debug_graph.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd_node.h"
#include "runtime/shim_link.h"
#include "widgets/quit_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace runtime {

namespace ui = platform::ui;
namespace pi = platform::input;

PicoVideoStreamer* PicoVideoStreamer::instance = nullptr;

namespace {
// A packaged icon, or none when it is not packaged.
platform::gfx::TexturePtr load_icon(const std::string& name) {
  auto image = platform::media::load_png(platform::paths::assets_folder() + "/" + name);
  if (!image) return nullptr;
  return platform::gfx::Texture::create(image->width, image->height, image->pixels, platform::gfx::Filter::Linear);
}
}  // namespace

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
          [] { return false; },  // the back-gesture rule arrives with the options menu
      }) {
  instance = this;
  keys_.set_development_build(options_.development_build);
  set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  set_pointer_filter(ui::PointerFilter::PASS);
  set_focus_mode(ui::FocusMode::NONE);
  picture_ = platform::gfx::Texture::create(link::PICTURE_SIDE, link::PICTURE_SIDE, nullptr,
                                            platform::gfx::Filter::Nearest);
}

PicoVideoStreamer::~PicoVideoStreamer() {
  metrics_log_.stop();
  if (instance == this) instance = nullptr;
}

bool PicoVideoStreamer::get_advanced_features_enabled() {
  return instance ? instance->advanced_features_enabled_ : false;
}

RunPicoCmd* PicoVideoStreamer::launcher() { return runcmd_ ? &runcmd_->cmd() : nullptr; }

void PicoVideoStreamer::on_ready() {
  // The launcher is set up before the hub: its first launch waits for the pipes to be released,
  // which a fresh hub does at once.
  RunPicoCmd::Hooks hooks;
  hooks.quit_app = options_.quit_app;
  hooks.open_url = options_.open_url;
  hooks.show_message = options_.show_message;
  runcmd_ = add_child(std::make_unique<RunPicoCmdNode>(this, std::move(hooks)));
  runcmd_->cmd().intent_session_started.push_back([this] { is_intent_session = true; });
  if (options_.start_launcher) runcmd_->cmd().start(options_.launch_data);
  is_intent_session = runcmd_->cmd().is_intent_session;

  _apply_orientation_and_shader();
  quit_overlay_ = widgets::create_quit_overlay(this, [this] {
    if (options_.quit_app) options_.quit_app();
  });

  loading_ = make_child<ui::Label>("LoadingIndicator", "⏳ Starting PICO-8...");
  loading_->set_font_size(28);
  loading_->set_autosize(true);
  loading_->set_color(platform::Color(0.85f, 0.85f, 0.9f, 1));
  // The picture's place changes only with the hub's size; the indicator's with its own.
  loading_->resized.subscribe(this, [this] { _layout_picture(); });
  _layout_picture();
  link_.set_loading_handler([this](bool visible) {
    if (loading_) loading_->set_visible(visible);
  });

  _setup_bezel_overlay();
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

bool PicoVideoStreamer::_on_unhandled(const pi::InputEvent& e) {
  if (auto* k = pi::as<pi::KeyEvent>(e)) return keys_.physical_key(*k);
  if (auto* f = pi::as<pi::FocusEvent>(e)) {
    if (auto* l = launcher()) l->on_focus_changed(f->gained);
    return false;
  }
  return false;
}

bool PicoVideoStreamer::on_pointer(const ui::PointerEvent& p) {
  if (p.emulated) return true;  // the finger's own touch events follow
  pointer_pos_ = p.position;
  pointer_inside_ = true;
  if (p.kind == ui::PointerEvent::Kind::CANCEL) {
    current_mouse_mask = 0;
    return true;
  }
  if (p.touch) {
    // A finger is the left button while it is down.
    if (p.is_press()) current_mouse_mask |= 1;
    if (p.is_release()) current_mouse_mask &= ~1;
  } else if (p.is_press() || p.is_release()) {
    current_mouse_mask = p.button_mask & 7;
  }
  return true;
}

void PicoVideoStreamer::process(double dt) {
  _present();
  _update_debug_label(dt);
  if (advanced_features_enabled_) _automatic_input_mode();
  _update_mute_icon();
  _mouse_step();
  link_.flush_frame_records();
  _metrics_step(dt);
}

void PicoVideoStreamer::_layout_picture() {
  const platform::Vec2 s = size();
  const float fit = std::min(s.x, s.y) / static_cast<float>(link::PICTURE_SIDE);
  const float scale = std::max(1.0f, std::floor(fit));
  const float side = scale * link::PICTURE_SIDE;
  picture_rect_ = {std::floor((s.x - side) / 2), std::floor((s.y - side) / 2), side, side};
  if (loading_) {
    const platform::Vec2 ls = loading_->size();
    loading_->set_position({std::floor((s.x - ls.x) / 2), std::floor((s.y - ls.y) / 2)});
  }
}

void PicoVideoStreamer::_present() {
  new_picture_ = link_.present([this](const VideoLink::Picture& p) { picture_->update(p.data(), p.size()); });
}

void PicoVideoStreamer::_update_debug_label(double dt) {
  if (!debug_label_) return;
  fps_timer_ += dt;
  if (fps_timer_ < 1.0) return;
  fps_timer_ -= 1.0;
  char text[96];
  std::snprintf(text, sizeof text, "FPS: %d | %s%s | M:%d,%d", link_.take_fps_frame_count(),
                link::navstate_letters(link_.navstate()).c_str(), _prev_has_devkit ? " | DEV" : "",
                last_mouse_state.x, last_mouse_state.y);
  debug_label_->set_text(text);
}

void PicoVideoStreamer::_automatic_input_mode() {
  // The switch between mouse and trackpad arrives with the touch translation; until then the
  // three states are tracked so the later steps see their history.
  const std::uint8_t nav = link_.navstate();
  _prev_is_editor = nav & link::NAV_EDITOR;
  _prev_has_devkit = nav & link::NAV_DEVKIT;
  _prev_is_paused_flag = nav & link::NAV_PAUSED;
}

void PicoVideoStreamer::_update_mute_icon() {
  const bool muted = link_.navstate() & link::NAV_MUTED;
  if (muted == _prev_is_muted) return;
  _prev_is_muted = muted;
  // The audio buttons belong to the on-screen controls; missing paths are skipped.
  static const platform::gfx::TexturePtr off = load_icon("volume_off.png");
  static const platform::gfx::TexturePtr up = load_icon("volume_up.png");
  for (const auto& path : AUDIO_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path)) b->set_icon(muted ? off : up);
}

void PicoVideoStreamer::_mouse_step() {
  if (!pointer_inside_) return;
  const platform::Vec2 local = to_local(pointer_pos_);
  const float scale = picture_rect_.w / link::PICTURE_SIDE;
  int x = static_cast<int>(std::floor((local.x - picture_rect_.x) / scale));
  int y = static_cast<int>(std::floor((local.y - picture_rect_.y) / scale));
  x = std::clamp(x, 0, 127);
  y = std::clamp(y, 0, 127);
  if (x == 1) x = 0;
  MouseState now{x, y, current_mouse_mask};
  if (now == last_mouse_state) return;
  link_.send_mouse(x, y, current_mouse_mask);
  last_mouse_state = now;
}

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
  if (graphs_.size() != 4) return;
  const double frame_ms = dt * 1000.0;
  const double interval = link_.metrics_pipe_interval();
  const auto m = frame_metrics(frame_ms, interval);
  graphs_[0]->add_value(static_cast<float>(m.display_fps));
  graphs_[1]->add_value(static_cast<float>(interval));
  graphs_[2]->add_value(new_picture_ ? 0.0f : 1.0f);
  graphs_[3]->add_value(static_cast<float>(m.fps_diff));
  metrics_log_.add(platform::now_us(), m.display_fps, interval, !new_picture_, m.fps_diff);
}

void PicoVideoStreamer::draw(ui::DrawContext& ctx) {
  ctx.renderer.draw_texture(*picture_, picture_rect_, ctx.modulate);
}

}  // namespace runtime
