#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/gfx/gl_renderer.h"
#include "platform/input/gamepads.h"
#include "platform/input/sdl_translate.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"

namespace platform::window {

namespace {
AppWindow* g_current = nullptr;

constexpr std::int64_t kCapFrameUs = 1000000 / 60;
// Without vsync swaps are paced like a bucket that gains one swap per slot and holds a quarter
// frame more, so that a picture arriving a little early is shown at once. A slot is 1 ms short of
// a 60 Hz frame: with slots exactly as long as the console's frames, one frame of lateness would
// never be made up again (and a millisecond of timer rounding per frame would add up).
constexpr std::int64_t kSlotUs = kCapFrameUs - 1000;
constexpr std::int64_t kBurstUs = kCapFrameUs / 4;
// Swaps this much shorter than a 60 Hz frame mean the swap does not wait for vsync.
constexpr std::int64_t kTooFastUs = 4000;
constexpr int kPacingSample = 30;

// The wake-up other threads give the frame loop: one SDL event, coalesced until the loop has
// seen it.
Uint32 g_wake_event = 0;
std::atomic<bool> g_wake_pending{false};
void push_wake_event() {
  if (g_wake_event == 0 || g_wake_pending.exchange(true)) return;
  SDL_Event e{};
  e.type = g_wake_event;
  if (SDL_PushEvent(&e) != 1) g_wake_pending = false;
}

SDL_SystemCursor sdl_cursor(PointerShape s) {
  switch (s) {
    case PointerShape::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
    case PointerShape::PointingHand: return SDL_SYSTEM_CURSOR_HAND;
    case PointerShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case PointerShape::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case PointerShape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case PointerShape::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}
}  // namespace

struct AppWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<gfx::GlRenderer> renderer;
  input::SdlInputTranslator translator;
  EventSink sink;
  FrameCallback frame_cb;
  DrawCallback draw_cb;
  std::vector<input::InputEvent> events;
  std::vector<input::InputEvent> injected;
  std::vector<input::InputEvent> injected_work;
  RedrawQuery redraw_query;
  bool quit = false;
  bool controllers_ready = false;
  bool vsync = false;
  bool paced_by_cap = true;
  std::int64_t last_frame_us = 0;
  std::int64_t swap_slot_us = 0;  // without vsync: the earliest time of the next swap
  int fast_frames = 0;
  int sampled_frames = 0;
  long frames = 0;
  long frames_drawn = 0;
  // A frame waits to be drawn (something changed; the swap slot or the window's showing pending).
  bool draw_pending = true;
  // The user minimised or hid the window: nothing is drawn until it shows again.
  bool obscured = false;
  std::uint64_t drawn_content = ~std::uint64_t(0);
  bool pointer_visible = true;
  PointerShape pointer_shape = PointerShape::Arrow;
  std::array<SDL_Cursor*, 6> cursors{};
  bool keyboard_shown = false;
  int keyboard_height = 0;

  void draw_frame(int& w, int& h) {
    SDL_GL_GetDrawableSize(window, &w, &h);
    renderer->begin_frame(w, h);
    if (draw_cb) draw_cb(*renderer);
    renderer->end_frame();
  }

  // Without a change nothing is drawn; when something changed, the frame is drawn now, unless
  // the swap would come before its slot (no vsync) or the window is not shown.
  bool may_draw_now(std::int64_t now) const { return !obscured && (!paced_by_cap || now >= swap_slot_us); }

  void swapped(std::int64_t decided_us, std::int64_t swap_start_us) {
    const std::int64_t now = platform::now_us();
    if (vsync && !paced_by_cap && sampled_frames < kPacingSample) {
      // Watch the first swaps: a swap that returns at once means no vsync after all.
      if (now - swap_start_us < kTooFastUs) ++fast_frames;
      if (++sampled_frames == kPacingSample && fast_frames > kPacingSample / 2) {
        paced_by_cap = true;
        platform::log("Window: swaps do not wait for vsync, capping at 60 frames per second");
      }
    }
    swap_slot_us = std::max(swap_slot_us + kSlotUs, decided_us + kSlotUs - kBurstUs);
  }

  // Sleeps until an event or a wake-up arrives, or until `deadline_us`.
  void wait_until(std::int64_t deadline_us) {
    const std::int64_t wait_us = deadline_us - platform::now_us();
    if (wait_us <= 0) return;
    SDL_WaitEventTimeout(nullptr, int((wait_us + 999) / 1000));
  }

  void track_window_event(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED:
        obscured = true;
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_EXPOSED:
        obscured = false;
        draw_pending = true;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        draw_pending = true;
        break;
      default:
        break;
    }
  }
};

AppWindow::AppWindow() : impl_(std::make_unique<Impl>()) {}

AppWindow* AppWindow::current() { return g_current; }

std::unique_ptr<AppWindow> AppWindow::create(const WindowConfig& config) {
  if (g_current) {
    platform::log("Window: a window is already open");
    return nullptr;
  }
  // The system back button arrives as a key; the first finger also reports as the left button.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    platform::log(std::string("Window: SDL video init failed: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<AppWindow> w(new AppWindow());
  Impl& d = *w->impl_;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    d.controllers_ready = true;
  } else {
    platform::log(std::string("Window: game controllers unavailable: ") + SDL_GetError());
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | (config.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                 (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  d.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, config.width), std::max(1, config.height), flags);
  if (!d.window) {
    platform::log(std::string("Window: cannot create the window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (d.controllers_ready ? SDL_INIT_GAMECONTROLLER : 0));
    return nullptr;
  }
  d.context = SDL_GL_CreateContext(d.window);
  if (!d.context) {
    platform::log(std::string("Window: cannot create a GL ES 2.0 context: ") + SDL_GetError());
    SDL_DestroyWindow(d.window);
    d.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (d.controllers_ready ? SDL_INIT_GAMECONTROLLER : 0));
    return nullptr;
  }
  SDL_GL_MakeCurrent(d.window, d.context);
  d.vsync = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!config.vsync) SDL_GL_SetSwapInterval(0);
  d.paced_by_cap = !d.vsync;
  d.renderer = gfx::GlRenderer::create();
  if (!d.renderer) {
    SDL_GL_DeleteContext(d.context);
    SDL_DestroyWindow(d.window);
    d.context = nullptr;
    d.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (d.controllers_ready ? SDL_INIT_GAMECONTROLLER : 0));
    return nullptr;
  }
  int ww = 0, wh = 0;
  SDL_GetWindowSize(d.window, &ww, &wh);
  d.translator.set_window_size(ww, wh);
  // Physical keys type through SDL text input; it stays on while the system keyboard is hidden.
  SDL_StartTextInput();
  if (g_wake_event == 0) {
    const Uint32 first = SDL_RegisterEvents(1);
    if (first != Uint32(-1)) g_wake_event = first;
  }
  g_wake_pending = false;
  platform::set_ui_wake_hook(&push_wake_event);
  g_current = w.get();
  platform::log("Window: " + std::to_string(ww) + "x" + std::to_string(wh) + ", " + d.renderer->gl_version() +
                (d.vsync ? ", vsync" : ", 60 Hz cap"));
  return w;
}

AppWindow::~AppWindow() {
  Impl& d = *impl_;
  if (g_current == this) {
    g_current = nullptr;
    platform::set_ui_wake_hook(nullptr);
  }
  input::Gamepads::close_all();
  d.renderer.reset();
  for (SDL_Cursor* c : d.cursors) {
    if (c) SDL_FreeCursor(c);
  }
  if (d.context) SDL_GL_DeleteContext(d.context);
  if (d.window) SDL_DestroyWindow(d.window);
  if (d.window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (d.controllers_ready ? SDL_INIT_GAMECONTROLLER : 0));
  }
}

void AppWindow::set_event_sink(EventSink sink) { impl_->sink = std::move(sink); }
void AppWindow::set_frame_callback(FrameCallback cb) { impl_->frame_cb = std::move(cb); }
void AppWindow::set_draw_callback(DrawCallback cb) { impl_->draw_cb = std::move(cb); }
void AppWindow::set_redraw_query(RedrawQuery query) { impl_->redraw_query = std::move(query); }

bool AppWindow::step_frame() {
  Impl& d = *impl_;
  if (d.quit) return false;
  if (d.last_frame_us != 0) {
    // Nothing to do until an event, a wake-up (a new picture, a queued call) or the next 60 Hz
    // step; a frame waiting for its swap slot waits for that.
    std::int64_t deadline = d.last_frame_us + kCapFrameUs;
    if (d.draw_pending && !d.obscured && d.paced_by_cap) deadline = std::min(deadline, d.swap_slot_us);
    d.wait_until(deadline);
  }
  std::int64_t start = platform::now_us();

  const int queued_calls = platform::drain_ui_queue();

  d.events.clear();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (g_wake_event != 0 && e.type == g_wake_event) {
      g_wake_pending = false;
      continue;
    }
    d.track_window_event(e);
    d.translator.translate(e, d.events);
  }
  d.translator.finish(d.events);
  std::swap(d.injected, d.injected_work);
  d.injected.clear();
  for (auto& ev : d.injected_work) d.events.push_back(std::move(ev));
  d.injected_work.clear();
  for (auto& ev : d.events) {
    bool consumed = d.sink ? d.sink(ev) : false;
    if (input::is<input::QuitEvent>(ev) && !consumed) d.quit = true;
  }

  double dt = d.last_frame_us == 0 ? 0.0 : double(start - d.last_frame_us) / 1.0e6;
  d.last_frame_us = start;
  if (d.frame_cb) d.frame_cb(std::max(0.0, dt));

  // The query is asked every frame, so that it can forget what it reported.
  const bool changed = !d.redraw_query || d.redraw_query();
  if (changed || queued_calls > 0 || !d.events.empty() || gfx::content_generation() != d.drawn_content)
    d.draw_pending = true;
  ++d.frames;
  const std::int64_t now = platform::now_us();
  if (d.draw_pending && d.may_draw_now(now)) {
    int w = 0, h = 0;
    d.draw_frame(w, h);
    d.drawn_content = gfx::content_generation();
    d.draw_pending = false;
    const std::int64_t swap_start = platform::now_us();
    SDL_GL_SwapWindow(d.window);
    ++d.frames_drawn;
    d.swapped(now, swap_start);
  }
  return !d.quit;
}

int AppWindow::run() {
  while (step_frame()) {
  }
  return 0;
}

void AppWindow::quit() { impl_->quit = true; }
bool AppWindow::quitting() const { return impl_->quit; }

void AppWindow::inject(input::InputEvent e) { impl_->injected.push_back(std::move(e)); }

int AppWindow::width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return w;
}

int AppWindow::height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return h;
}

void AppWindow::set_size(int width, int height) {
  SDL_SetWindowSize(impl_->window, std::max(1, width), std::max(1, height));
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  impl_->translator.set_window_size(w, h);
}

void AppWindow::set_title(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

void AppWindow::set_clear_color(Color c) { impl_->renderer->set_clear_color(c); }
Color AppWindow::clear_color() const { return impl_->renderer->clear_color(); }

void AppWindow::request_orientation(Orientation o) {
  const char* hint = nullptr;
  switch (o) {
    case Orientation::Landscape:
    case Orientation::ReverseLandscape:
      hint = o == Orientation::Landscape ? "LandscapeLeft" : "LandscapeRight";
      if (height() > width()) set_size(height(), width());
      break;
    case Orientation::Portrait:
    case Orientation::ReversePortrait:
      hint = o == Orientation::Portrait ? "Portrait" : "PortraitUpsideDown";
      if (width() > height()) set_size(height(), width());
      break;
    case Orientation::Sensor:
      hint = "LandscapeLeft LandscapeRight Portrait PortraitUpsideDown";
      break;
  }
  // Read by SDL on Android; harmless elsewhere.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, hint);
}

float AppWindow::screen_dpi() const {
  int display = SDL_GetWindowDisplayIndex(impl_->window);
  float ddpi = 0.0f;
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 1.0f) return ddpi;
  return 96.0f;
}

void AppWindow::set_pointer_visible(bool visible) {
  impl_->pointer_visible = visible;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool AppWindow::pointer_visible() const { return impl_->pointer_visible; }

void AppWindow::set_pointer_shape(PointerShape shape) {
  Impl& d = *impl_;
  d.pointer_shape = shape;
  auto& c = d.cursors[std::size_t(shape)];
  if (!c) c = SDL_CreateSystemCursor(sdl_cursor(shape));
  if (c) SDL_SetCursor(c);
}

PointerShape AppWindow::pointer_shape() const { return impl_->pointer_shape; }

void AppWindow::show_system_keyboard(const std::string& existing_text) {
  (void)existing_text;  // SDL's keyboard starts empty; the text field keeps its own text
  impl_->keyboard_shown = true;
  SDL_StartTextInput();
}

void AppWindow::hide_system_keyboard() {
  impl_->keyboard_shown = false;
  // Stopping text input would also stop the characters of physical keys on the desktop.
  if (SDL_HasScreenKeyboardSupport()) SDL_StopTextInput();
}

bool AppWindow::system_keyboard_visible() const {
  if (SDL_HasScreenKeyboardSupport()) return SDL_IsScreenKeyboardShown(impl_->window);
  return impl_->keyboard_shown;
}

int AppWindow::system_keyboard_height() const { return impl_->keyboard_height; }
void AppWindow::set_system_keyboard_height(int h) { impl_->keyboard_height = std::max(0, h); }

gfx::Renderer& AppWindow::renderer() { return *impl_->renderer; }

bool AppWindow::read_frame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  // The back buffer is undefined after a swap: draw the frame again and read it before showing.
  impl_->draw_frame(width, height);
  return impl_->renderer->read_pixels(rgba, width, height);
}

bool AppWindow::save_screenshot(const std::string& png_path) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!read_frame(rgba, w, h)) return false;
  return gfx::save_png(png_path, rgba, w, h);
}

std::string AppWindow::gl_version() const { return impl_->renderer->gl_version(); }

long AppWindow::frames() const { return impl_->frames; }
long AppWindow::frames_drawn() const { return impl_->frames_drawn; }
bool AppWindow::vsync_active() const { return impl_->vsync && !impl_->paced_by_cap; }

}  // namespace platform::window
