/*
 * Folds a body under a pressable header, with open_ as the state that the header text, the body's
 * visibility and the height follow. A press runs toggle() and so set_open(), which either settles
 * at once or starts a tween. Each tween step stores anim_height_ and queues a layout, and
 * content_minimum_size() turns that height into the space the section asks for. finish_animation()
 * then settles visibility and clipping.
 */
#include "platform/ui/collapsible_section.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

CollapsibleSection::CollapsibleSection(std::string name, std::string title, bool open)
    : Container(std::move(name)), title_(std::move(title)), open_(open) {
  header_ = make_child<Button>("Header");
  header_->set_theme_type("SectionHeader");
  header_->set_content_align(HAlign::LEFT);
  body_ = make_child<VBox>("Body");
  body_->set_visible(open_);
  header_->pressed.subscribe(this, [this] { toggle(); });
  refresh_header();
}

void CollapsibleSection::set_title(std::string title) {
  title_ = std::move(title);
  refresh_header();
}

void CollapsibleSection::set_marks(std::string open_mark, std::string closed_mark) {
  open_mark_ = std::move(open_mark);
  closed_mark_ = std::move(closed_mark);
  refresh_header();
}

void CollapsibleSection::refresh_header() { header_->set_text((open_ ? open_mark_ : closed_mark_) + title_); }

float CollapsibleSection::shown_height() const {
  if (is_animating()) return anim_height_;
  return open_ ? body_height() : 0.0f;
}

void CollapsibleSection::set_open(bool open, bool animated) {
  if (open == open_) return;
  // Read before open_ flips, because without a running tween the height follows from open_. A
  // reversal midway starts from what is shown: closing at 60 of 100 runs from 60 to 0.
  const float from = shown_height();
  open_ = open;
  refresh_header();
  // The focus leaves a body that closes rather than walking on inside it while it shrinks.
  if (!open_ && tree())
    if (Control* f = tree()->focus_owner(); f && body_->is_ancestor_of(f)) header_->grab_focus();
  // The old tween must go first, or two of them would write anim_height_ in turn.
  if (anim_) anim_->kill();
  anim_.reset();
  if (!animated || !tree() || anim_time_ <= 0) {
    finish_animation();
  } else {
    // The body shows while it grows or shrinks, clipped to the part that is in.
    body_->show();
    set_clip_children(true);
    anim_height_ = from;
    anim_ = tree()->create_tween(this);
    anim_->to([this](float h) {
          anim_height_ = h;
          queue_layout();
        },
        from, open_ ? body_height() : 0.0f, anim_time_, Ease::CUBIC_OUT);
    anim_->on_finished([this] { finish_animation(); });
    queue_layout();
  }
  toggled.emit(open_);
}

void CollapsibleSection::finish_animation() {
  anim_.reset();
  body_->set_visible(open_);
  set_clip_children(false);
  queue_layout();
}

void CollapsibleSection::on_theme_changed() {
  separation_ = get_theme_constant("separation");
  queue_layout();
}

Vec2 CollapsibleSection::content_minimum_size() const {
  Vec2 m = header_->minimum_size();
  const float shown = body_->is_visible() ? shown_height() : 0.0f;
  if (body_->is_visible()) m.x = std::max(m.x, body_->minimum_size().x);
  // The separation counts only while part of the body shows, and the height is rounded up to whole
  // units: 12.3 shown with a separation of 4 adds 17.
  if (shown > 0) m.y += separation_ + std::ceil(shown);
  return m;
}

void CollapsibleSection::layout_children() {
  const float head = header_->minimum_size().y;
  fit_child(header_, {0, 0, size().x, head});
  if (!body_->is_visible()) return;
  const float top = head + separation_;
  // While animating the body keeps its full height and the section's edge cuts it.
  const float h = is_animating() ? body_height() : std::max(body_height(), size().y - top);
  fit_child(body_, {0, top, size().x, h});
}

}  // namespace platform::ui
