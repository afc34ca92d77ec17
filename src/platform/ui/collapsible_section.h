#pragma once
// A collapsible section: a header button over a body. Pressing the header (or set_open) shows
// or hides the body; the change of height is animated, the body's content clipped to the part
// shown meanwhile, and at the end the body is exactly shown or hidden, so that nothing in a
// closed body can take the focus. The header reads a state mark followed by the title; mark and
// title are kept apart, so a mark of any length never eats into the title.
//
// Theme type "CollapsibleSection": number "separation" (between header and body). The header is
// a button of the look variation "SectionHeader". Name the header and body nodes as the screen
// needs (header()->set_name(...)).
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/tween.h"

namespace platform::ui {

class CollapsibleSection : public Container {
 public:
  explicit CollapsibleSection(std::string name = {}, std::string title = {}, bool open = true);

  Button* header() const { return header_; }
  // Where the section's content goes.
  VBox* body() const { return body_; }

  const std::string& title() const { return title_; }
  void set_title(std::string title);
  // The marks before the title while open and while closed (each with its own trailing space).
  void set_marks(std::string open_mark, std::string closed_mark);
  const std::string& open_mark() const { return open_mark_; }
  const std::string& closed_mark() const { return closed_mark_; }

  bool is_open() const { return open_; }
  // Animated inside a tree unless `animated` is false; toggled is emitted when the state changes.
  void set_open(bool open, bool animated = true);
  void toggle() { set_open(!open_); }
  bool is_animating() const { return anim_ && anim_->is_running(); }
  // The body's height shown now: 0 closed, its minimum height open, in between while animating.
  float shown_height() const;
  // Seconds an open or close takes (0: at once).
  void set_animation_time(double seconds) { anim_time_ = seconds; }
  double animation_time() const { return anim_time_; }

  Signal<bool> toggled;

 protected:
  std::string_view default_theme_type() const override { return "CollapsibleSection"; }
  void on_theme_changed() override;
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  void refresh_header();
  void finish_animation();
  float body_height() const { return body_->minimum_size().y; }

  Button* header_;
  VBox* body_;
  std::string title_;
  std::string open_mark_ = "\u25BC ";
  std::string closed_mark_ = "\u25B6 ";
  bool open_;
  std::shared_ptr<Tween> anim_;
  float anim_height_ = 0;
  double anim_time_ = 0.2;
  float separation_ = 4;
};

}  // namespace platform::ui
