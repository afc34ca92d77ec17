/*
 * Shows one cart as a list row with a mark, title, author and a button for its web page, and turns
 * a short press or the accept action into item_action. Records arrive through setup, and the
 * widgets read them back through cart(), which falls back to an empty record. Focus and selection
 * changes both lead to restyle, which sets the colours, border and separator flag that draw then
 * uses.
 */
#include "library/splore_cart_item.h"

#include <cmath>

#include "library/bbs_addresses.h"
#include "platform/net/url_open.h"
#include "platform/ui/scene_tree.h"

namespace library {

SploreCartItem::SploreCartItem() : ListEditorRow("SploreCartItem"), empty_(std::make_shared<CartRecord>()) {
  set_clip_children(true);
  auto* content = make_child<ui::HBox>("Content");
  content->set_separation(10);
  content->set_pointer_filter(ui::PointerFilter::IGNORE);
  mark_ = content->make_child<ui::Label>("CheckboxLabel", UNMARKED);
  mark_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  mark_->set_pointer_filter(ui::PointerFilter::IGNORE);
  info_ = content->make_child<ui::MarginContainer>("InfoMargin");
  info_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  info_->set_pointer_filter(ui::PointerFilter::IGNORE);
  auto* texts = info_->make_child<ui::VBox>("Texts");
  texts->set_separation(0);
  texts->set_alignment(ui::BoxContainer::Align::CENTER);
  texts->set_pointer_filter(ui::PointerFilter::IGNORE);
  name_ = texts->make_child<ui::Label>("LabelName");
  name_->set_pointer_filter(ui::PointerFilter::IGNORE);
  author_ = texts->make_child<ui::Label>("LabelAuthor");
  author_->set_pointer_filter(ui::PointerFilter::IGNORE);
  open_bbs_ = content->make_child<ui::Button>("OpenBbsButton", "🌐");
  // The button takes no focus, so it stays on the row, whose has_focus() decides the styling.
  open_bbs_->set_focus_mode(ui::FocusMode::NONE);
  open_bbs_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  open_bbs_->pressed.subscribe(this, [this] {
    // The address is worked out at press time because the row may have been given another record
    // since it was built. An empty address opens nothing.
    const std::string url = post_page_url(cart().post_id);
    if (!url.empty()) platform::open_url(url);
  });
}

const CartRecord& SploreCartItem::cart() const {
  auto* c = dynamic_cast<const CartRecord*>(item_data.get());
  return c ? *c : *empty_;
}

void SploreCartItem::setup(const RecordPtr& record, int index) {
  // A null record or one of another type is replaced by the empty record, so the row shows
  // "Unknown" instead of the previous cart's texts.
  ListEditorRow::setup(dynamic_cast<const CartRecord*>(record.get()) ? record : empty_, index);
  const CartRecord& c = cart();
  name_->set_text(c.title.empty() ? "Unknown" : c.title);
  author_->set_text(c.author);
}

// All measures follow from the font size: 20 gives author 17, mark and button 24, margins 10 and a
// minimum height of 50.
void SploreCartItem::set_font_size(int size) {
  name_->set_font_size(size);
  author_->set_font_size(int(float(size) * 0.85f));
  mark_->set_font_size(int(float(size) * 1.2f));
  const float m = std::floor(float(size) * 0.5f);
  info_->set_margins(0, m, m, m);
  set_custom_minimum_size({0, float(size) * 2.5f});
  open_bbs_->set_font_size(int(float(size) * 1.2f));
}

void SploreCartItem::set_selected(bool on) {
  if (is_selected == on) return;
  is_selected = on;
  restyle();
}

// The constructor applies no style, so the row gets its look here.
void SploreCartItem::on_enter_tree() {
  ListEditorRow::on_enter_tree();
  restyle();
}

void SploreCartItem::on_focus_changed(bool gained) {
  ListEditorRow::on_focus_changed(gained);
  restyle();
}

void SploreCartItem::restyle() {
  // Starting from the theme's box on each call keeps the border of an earlier state from carrying
  // over.
  ui::StyleBox box = get_theme_stylebox("panel", default_theme_type());
  const platform::Color white = get_theme_color("name");
  mark_->set_text(is_selected ? MARKED : UNMARKED);
  show_separator_ = false;
  if (has_focus() || is_selected) {
    // Focus takes precedence over selection for the colour; a row that is both still shows its
    // selection through the mark text.
    const platform::Color c = get_theme_color(has_focus() ? "focused" : "marked");
    box.with_border(c, 2);
    name_->set_color(c);
    mark_->set_color(c);
  } else {
    box.border_width = {};
    name_->set_color(white);
    mark_->set_color(white);
    separator_ = get_theme_color("separator");
    show_separator_ = true;
  }
  set_style(box);
}

void SploreCartItem::draw(ui::DrawContext& ctx) {
  ListEditorRow::draw(ctx);
  // Unmarked and unfocused rows are parted by a one-pixel line at the bottom.
  if (show_separator_) ctx.fill_rect({0, size().y - 1, size().x, 1}, separator_);
}

void SploreCartItem::raise_action_next_frame() {
  // Deferred, so the event being handled is finished before listeners run. Outside a tree nothing
  // is raised.
  if (ui::SceneTree* t = tree()) t->call_deferred(this, [this] { item_action.emit(this); });
}

bool SploreCartItem::on_pointer(const ui::PointerEvent& p) {
  if (p.emulated || p.button != platform::input::MouseButton::Left) return ListEditorRow::on_pointer(p);
  switch (p.kind) {
    case ui::PointerEvent::Kind::PRESS:
      pressing_ = true;
      press_time_ = tree() ? tree()->time() : 0;
      press_pos_ = p.position;
      return true;
    case ui::PointerEvent::Kind::RELEASE:
      // A release without a matching press, for instance after CANCEL, raises nothing.
      if (pressing_ && tree()) {
        const double ms = (tree()->time() - press_time_) * 1000.0;
        const float moved = std::hypot(p.position.x - press_pos_.x, p.position.y - press_pos_.y);
        // Both limits must hold, so a long hold or a drag is not taken for a tap. Movement is the
        // straight distance from the press: 3 across and 4 down count as 5.
        if (ms < SHORT_PRESS_THRESHOLD_MS && moved < MOVE_THRESHOLD) raise_action_next_frame();
      }
      pressing_ = false;
      return true;
    case ui::PointerEvent::Kind::CANCEL:
      pressing_ = false;
      return true;
    default: return ListEditorRow::on_pointer(p);
  }
}

bool SploreCartItem::on_input(const ui::InputEvent& e) {
  const auto a = ui_action(e);
  if (a && a->action == ui::UIAction::ACCEPT) {
    // Holding the key raises the action once, since echoes are ignored. They and the release are
    // still consumed and do not reach the base row.
    if (a->pressed && !a->echo) raise_action_next_frame();
    return true;
  }
  return ListEditorRow::on_input(e);
}

}  // namespace library
