#pragma once
// Helpers for driving a scene tree without a window: a tree with a viewport, and the events a
// finger, a mouse or a keyboard would send.
#include <memory>
#include <string>
#include <vector>

#include "platform/input/events.h"
#include "platform/ui/scene_tree.h"

namespace uitest {

using namespace platform;
using namespace platform::ui;

inline std::unique_ptr<SceneTree> make_tree(float w = 800, float h = 600) {
  auto t = std::make_unique<SceneTree>();
  t->set_viewport_size({w, h});
  return t;
}

// A full-screen control to hang things on.
inline Control* add_screen(SceneTree& t, const std::string& name = "Main") {
  auto* c = t.root()->make_child<Control>(name);
  c->set_anchors_preset(AnchorPreset::FULL_RECT);
  c->set_pointer_filter(PointerFilter::IGNORE);
  t.update_layout();
  return c;
}

inline bool touch_down(SceneTree& t, Vec2 p, int slot = 0) { return t.push_event(input::make_touch(slot, p, true)); }
inline bool touch_up(SceneTree& t, Vec2 p, int slot = 0) { return t.push_event(input::make_touch(slot, p, false)); }
inline bool touch_move(SceneTree& t, Vec2 from, Vec2 to, int slot = 0) {
  return t.push_event(input::make_touch_drag(slot, to, to - from));
}
inline bool tap(SceneTree& t, Vec2 p) {
  bool a = touch_down(t, p);
  bool b = touch_up(t, p);
  return a || b;
}
inline bool key(SceneTree& t, const std::string& name, std::uint16_t mods = 0) {
  bool a = t.push_event(input::make_key(name, true, mods));
  bool b = t.push_event(input::make_key(name, false, mods));
  return a || b;
}
inline bool click(SceneTree& t, Vec2 p) {
  bool a = t.push_event(input::make_mouse_button(input::MouseButton::Left, true, p, input::MASK_LEFT));
  bool b = t.push_event(input::make_mouse_button(input::MouseButton::Left, false, p, 0));
  return a || b;
}

// A button drawn without boxes or margins, so its rectangle is exactly what the test gives it.
inline void make_bare(Control* c) {
  for (const char* state : {"normal", "hover", "pressed", "disabled", "focus"})
    c->add_theme_stylebox_override(state, StyleBox{});
}

// A control of a fixed rectangle that records what reaches it.
class Probe : public Control {
 public:
  Probe(std::string name, Rect r, std::vector<std::string>* log, bool consume = true)
      : Control(std::move(name)), consume_(consume), log_(log) {
    set_rect(r);
  }
  bool consume_ = true;

 protected:
  bool on_pointer(const PointerEvent& p) override {
    if (log_) log_->push_back(name() + (p.is_press() ? ":press" : p.is_release() ? ":release" : ":pointer"));
    return consume_;
  }
  bool on_input(const InputEvent& e) override {
    if (log_) log_->push_back(name() + ":" + input::describe(e).substr(0, 3));
    return consume_;
  }

 private:
  std::vector<std::string>* log_;
};

}  // namespace uitest
