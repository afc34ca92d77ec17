#pragma once
// The app window and its frame driver. One window per process, UI thread only.
//
// Each frame (step_frame):
//   0. the loop sleeps until an SDL event, a wake-up (platform::wake_ui: a new console picture,
//      a call queued from another thread) or the next 60 Hz step, whichever comes first;
//   1. the UI-thread call queue is drained (platform::drain_ui_queue);
//   2. SDL events are polled, translated to InputEvents and handed to the event sink, followed
//      by the events injected since the last frame; a QuitEvent the sink does not consume ends
//      the loop;
//   3. the frame callback runs with dt, the seconds since the previous frame;
//   4. when something changed (the redraw query says so, events or queued calls came, a texture
//      or shader value changed, the window was exposed or resized) the draw callback draws
//      through the renderer and the frame is shown; an unchanged frame neither draws nor swaps,
//      and a window the user minimised or hid draws nothing until it shows again.
// Swaps follow vsync; without vsync they keep to about 60 a second (see kSlotUs). Within those
// limits a new picture is drawn as soon as it arrives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/renderer.h"
#include "platform/input/events.h"

namespace platform::window {

struct WindowConfig {
  std::string title = "Tindral";
  int width = 1280;  // landscape, fits a 1366×768 screen
  int height = 720;
  bool resizable = true;
  bool hidden = false;
  bool vsync = true;
};

enum class Orientation { Landscape, Portrait, ReverseLandscape, ReversePortrait, Sensor };

enum class PointerShape { Arrow, PointingHand, IBeam, Move, Wait, Crosshair };

class AppWindow {
 public:
  // Returns true when the event was consumed.
  using EventSink = std::function<bool(input::InputEvent&)>;
  using FrameCallback = std::function<void(double dt)>;
  using DrawCallback = std::function<void(gfx::Renderer&)>;
  // Asked once per frame after the frame callback: whether the scene changed since it last said
  // so. Without one, every frame draws.
  using RedrawQuery = std::function<bool()>;

  // Opens the window with a GL ES 2.0 context. Null (logged) when SDL, the window or the context
  // cannot be made.
  static std::unique_ptr<AppWindow> create(const WindowConfig& config = {});
  // The open window, or null.
  static AppWindow* current();
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  void set_event_sink(EventSink sink);
  void set_frame_callback(FrameCallback cb);
  void set_draw_callback(DrawCallback cb);
  void set_redraw_query(RedrawQuery query);

  // One frame; false once the loop has ended (quit requested).
  bool step_frame();
  // Frames until quit. Returns 0.
  int run();
  void quit();
  bool quitting() const;

  // Queues a synthetic event for the next frame, after that frame's SDL events.
  void inject(input::InputEvent e);

  // --- Window ---
  int width() const;
  int height() const;
  Vec2 size() const { return {float(width()), float(height())}; }
  void set_size(int width, int height);
  void set_title(const std::string& title);
  void set_clear_color(Color c);
  Color clear_color() const;
  // Portrait or landscape requests swap width and height when the window has the other shape;
  // Sensor leaves it as it is.
  void request_orientation(Orientation o);
  // Dots per inch of the window's screen (96 when the system does not say).
  float screen_dpi() const;

  // --- Pointer ---
  void set_pointer_visible(bool visible);
  bool pointer_visible() const;
  void set_pointer_shape(PointerShape shape);
  PointerShape pointer_shape() const;

  // --- System on-screen keyboard (SDL text input) ---
  // On the desktop the system keyboard has height 0 and typing keeps working while it is hidden.
  void show_system_keyboard(const std::string& existing_text = {});
  void hide_system_keyboard();
  bool system_keyboard_visible() const;
  int system_keyboard_height() const;
  void set_system_keyboard_height(int h);  // what the platform would report (tests)

  // --- Drawing ---
  gfx::Renderer& renderer();
  // The last frame shown, RGBA rows top to bottom.
  bool read_frame(std::vector<std::uint8_t>& rgba, int& width, int& height);
  bool save_screenshot(const std::string& png_path);
  std::string gl_version() const;

  // Frame counter and whether frames are paced by vsync (else by the 60 Hz cap).
  long frames() const;
  // Frames that were drawn and shown (unchanged frames are not).
  long frames_drawn() const;
  bool vsync_active() const;

  struct Impl;

 private:
  AppWindow();
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::window
