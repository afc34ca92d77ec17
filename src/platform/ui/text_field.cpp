/*
 * Edits a single line of UTF-8 text whose caret counts code points, while the string is cut by
 * bytes. offsets_ links the two, so reindex must follow each change of text_ before the caret is
 * used again. Typed input goes through insert_text and the delete methods, which end in changed to
 * restart the blink and emit text_changed; set_text skips that signal. draw measures the caret
 * through caret_x, scrolls to keep it visible and records the blink phase that process compares.
 */
#include "platform/ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

TextField::TextField(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::ALL); }

void TextField::on_theme_changed() {
  normal_style_ = get_theme_stylebox("normal");
  focus_style_ = get_theme_stylebox("focus");
  text_color_ = get_theme_color(error_ ? "font_error_color" : "font_color");
  placeholder_color_ = get_theme_color("placeholder_color");
  caret_color_ = get_theme_color("caret_color");
  font_size_ = std::max(1, get_theme_font_size("font_size"));
  caret_x_dirty_ = true;
  queue_layout();
}

void TextField::set_error(bool on) {
  mark_changed();
  if (on == error_) return;
  error_ = on;
  // The text colour depends on error_ and is fetched in on_theme_changed, so the theme has to be
  // read again.
  mark_theme_stale();
}

int TextField::font_size() const {
  ensure_theme();
  return font_size_;
}

// Bytes of the form 10xxxxxx continue a code point and are skipped: "aé" is 61 C3 A9 and gives
// offsets 0, 1, 3. The last entry is the end of the text, so a caret after the final character has
// an offset too.
void TextField::reindex() {
  offsets_.clear();
  for (std::size_t i = 0; i < text_.size(); ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) offsets_.push_back(i);
  offsets_.push_back(text_.size());
  caret_x_dirty_ = true;
}

void TextField::set_text(std::string text) {
  mark_changed();
  text_ = std::move(text);
  reindex();
  caret_ = length();
  queue_layout();
}

void TextField::set_font_size(int px) { add_theme_font_size_override("font_size", std::max(1, px)); }

void TextField::set_caret(int pos) {
  mark_changed();
  caret_ = std::clamp(pos, 0, length());
  caret_x_dirty_ = true;
  if (tree()) caret_blink_start_ = tree()->time();
}

void TextField::changed() {
  mark_changed();
  caret_x_dirty_ = true;
  if (tree()) caret_blink_start_ = tree()->time();
  text_changed.emit(text_);
}

void TextField::insert_text(std::string_view utf8) {
  mark_changed();
  if (!editable_ || utf8.empty()) return;
  // Single line: line breaks and other control characters are left out.
  std::string clean;
  for (char32_t cp : gfx::utf8_to_u32(utf8))
    if (cp >= 0x20 && cp != 0x7F) gfx::append_utf8(clean, cp);
  if (clean.empty()) return;
  std::u32string add = gfx::utf8_to_u32(clean);
  if (max_length_ > 0) {
    int room = max_length_ - length();
    if (room <= 0) return;
    // The limit counts code points, not bytes: with a limit of 5 and 3 present, an insert of 4
    // keeps its first 2.
    if (int(add.size()) > room) {
      add.resize(std::size_t(room));
      clean.clear();
      for (char32_t cp : add) gfx::append_utf8(clean, cp);
    }
  }
  text_.insert(offsets_[std::size_t(caret_)], clean);
  int n = int(add.size());
  reindex();
  caret_ = std::min(caret_ + n, length());
  changed();
}

void TextField::delete_backward() {
  if (!editable_ || caret_ == 0) return;
  // In "aé" with the caret at 2, a is 1 and b is 3, so both bytes of the last character go.
  std::size_t a = offsets_[std::size_t(caret_ - 1)], b = offsets_[std::size_t(caret_)];
  text_.erase(a, b - a);
  reindex();
  --caret_;
  changed();
}

void TextField::delete_forward() {
  if (!editable_ || caret_ >= length()) return;
  std::size_t a = offsets_[std::size_t(caret_)], b = offsets_[std::size_t(caret_ + 1)];
  text_.erase(a, b - a);
  reindex();
  changed();
}

Vec2 TextField::content_minimum_size() const {
  float line = float(gfx::FontChain::ui().line_height(font_size_));
  if (line <= 0) line = float(font_size_) * 1.3f;
  return {normal_style_.margin_size().x + float(font_size_) * 4, std::ceil(line + normal_style_.margin_size().y)};
}

float TextField::caret_x() {
  // The text is measured again only after the text, caret or theme changed.
  if (caret_x_dirty_) {
    caret_x_dirty_ = false;
    std::string_view prefix(text_.data(), offsets_[std::size_t(caret_)]);
    caret_x_ = prefix.empty() ? 0.0f : gfx::FontChain::ui().measure_line(prefix, font_size_).width;
  }
  return caret_x_;
}

int TextField::caret_from_x(float x) {
  // Nearest boundary between code points.
  int best = 0;
  float best_d = std::fabs(x);
  for (int i = 1; i <= length(); ++i) {
    std::string_view prefix(text_.data(), offsets_[std::size_t(i)]);
    float w = gfx::FontChain::ui().measure_line(prefix, font_size_).width;
    float d = std::fabs(x - w);
    // A tie keeps the left boundary. With prefix widths 10 and 20, x 14 is 4 from the first and 6
    // from the second, so the result is 1.
    if (d < best_d) {
      best = i;
      best_d = d;
    }
    // Later prefixes are taken to be wider still, so none could be nearer.
    if (w > x) break;
  }
  return best;
}

bool TextField::caret_phase() const {
  if (!has_focus() || !editable_ || !tree()) return false;
  // The caret shows for the first 0.6 s of each second since the last restart: 2.7 s in, the
  // remainder is 0.7 and it is hidden.
  return std::fmod(tree()->time() - caret_blink_start_, 1.0) < 0.6;
}

void TextField::process(double dt) {
  Control::process(dt);
  // Asks for a redraw only when the blink phase differs from the one last drawn.
  if (caret_phase() != caret_drawn_) mark_changed();
}

void TextField::draw(DrawContext& ctx) {
  const StyleBox& box = has_focus() ? focus_style_ : normal_style_;
  box.draw(ctx.renderer, local_rect(), ctx.modulate);
  // The normal style's margins are used with focus too, so the text does not shift when the field
  // gains it.
  Rect inner = normal_style_.content_rect(local_rect());
  gfx::TextStyle st;
  st.size_px = font_size_;
  // Keep the caret inside the field.
  float cx = caret_x();
  // The 2 is the caret's width: with an inner width of 100 and cx 130, scroll_x_ becomes 32 and
  // the caret covers 98 to 100.
  if (cx - scroll_x_ > inner.w - 2) scroll_x_ = cx - inner.w + 2;
  if (cx - scroll_x_ < 0) scroll_x_ = cx;
  if (scroll_x_ < 0) scroll_x_ = 0;
  ctx.renderer.push_clip(inner);
  if (text_.empty()) {
    if (!placeholder_.empty()) {
      st.color = placeholder_color_;
      placeholder_cache_.set(placeholder_, st);
      Vec2 ts = placeholder_cache_.size();
      ctx.renderer.draw_text(placeholder_cache_, {inner.x, inner.y + std::floor((inner.h - ts.y) / 2)}, ctx.modulate);
    }
  } else {
    st.color = text_color_;
    text_cache_.set(text_, st);
    Vec2 ts = text_cache_.size();
    ctx.renderer.draw_text(text_cache_, {inner.x - scroll_x_, inner.y + std::floor((inner.h - ts.y) / 2)},
                           ctx.modulate);
  }
  caret_drawn_ = caret_phase();
  if (caret_drawn_) {
    {
      float h = std::min(inner.h, float(font_size_) * 1.2f);
      ctx.renderer.fill_rect({inner.x + cx - scroll_x_, inner.y + std::floor((inner.h - h) / 2), 2, h},
                             caret_color_ * ctx.modulate);
    }
  }
  ctx.renderer.pop_clip();
}

bool TextField::on_pointer(const PointerEvent& p) {
  if (p.emulated) return true;
  if (p.kind == PointerEvent::Kind::PRESS && p.button == input::MouseButton::Left) {
    Rect inner = normal_style_.content_rect(local_rect());
    set_caret(caret_from_x(p.local.x - inner.x + scroll_x_));
    // A tap on a field that already has the focus brings the keyboard back.
    if (has_focus() && tree()) tree()->request_text_input(true, text_);
    return true;
  }
  return p.kind != PointerEvent::Kind::WHEEL;
}

bool TextField::on_input(const InputEvent& e) {
  if (const auto* t = input::as<input::TextInputEvent>(e)) {
    insert_text(t->text);
    return true;
  }
  const auto* k = input::as<input::KeyEvent>(e);
  if (!k) return false;
  // The editing keys belong to the field; what the UI takes them for does not matter here.
  const std::string& n = k->name;
  const bool editing_key = n == "Backspace" || n == "Delete" || n == "Left" || n == "Right" || n == "Home" ||
                           n == "End";
  // A key that yields a character counts as typing even when it is mapped to ACCEPT, so it inserts
  // instead of submitting; Ctrl, Alt or Meta turns typing off.
  const bool types = k->unicode >= 0x20 && k->unicode != 0x7F &&
                     !(k->modifiers & (input::MOD_CTRL | input::MOD_ALT | input::MOD_META));
  const auto a = ui_action(e);
  const bool submits = a && a->action == UIAction::ACCEPT && !types;
  if (!k->pressed) {
    // Releases stay here too, except those of keys that lead out of the field.
    const bool leaves = a && (a->action == UIAction::UP || a->action == UIAction::DOWN || a->action == UIAction::NEXT ||
                              a->action == UIAction::PREVIOUS || a->action == UIAction::CANCEL);
    return editing_key || submits || !leaves;
  }
  if (n == "Backspace") delete_backward();
  else if (n == "Delete") delete_forward();
  else if (n == "Left") set_caret(caret_ - 1);
  else if (n == "Right") set_caret(caret_ + 1);
  else if (n == "Home") set_caret(0);
  else if (n == "End") set_caret(length());
  else if (types) {
    std::string s;
    gfx::append_utf8(s, k->unicode);
    insert_text(s);
  } else if (submits) {
    // Key repeat is consumed without submitting again.
    if (!k->echo) text_submitted.emit(text_);
  } else {
    return false;
  }
  return true;
}

void TextField::on_focus_changed(bool gained) {
  if (tree()) {
    // Restarting the blink makes the caret of an editable field visible at once on gaining focus.
    caret_blink_start_ = tree()->time();
    tree()->request_text_input(gained, text_);
  }
}

}  // namespace platform::ui
