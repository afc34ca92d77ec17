/*
 * Lays the text out through a cached text object and draws it aligned within the control.
 * on_theme_changed() copies the theme's font, size and colour into members, and the getters and
 * text_size() call ensure_theme() so that those copies are current. Measuring and drawing both
 * build their style in style_for(), so for the same width and scale they ask for the same layout.
 * Setters that can change the measured size queue a layout, while alignment only marks a change.
 */
#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Label::Label(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
  set_pointer_filter(PointerFilter::IGNORE);
}

void Label::set_text(std::string text) {
  mark_changed();
  if (text == text_) return;
  text_ = std::move(text);
  queue_layout();
}

void Label::set_font_size(int px) { add_theme_font_size_override("font_size", std::max(1, px)); }

void Label::set_color(Color c) { add_theme_color_override("font_color", c); }

void Label::set_font(const gfx::FontChain* chain) { add_theme_font_override("font", chain); }

int Label::font_size() const {
  ensure_theme();
  return font_size_;
}

Color Label::color() const {
  ensure_theme();
  return color_;
}

void Label::on_theme_changed() {
  font_size_ = std::max(1, get_theme_font_size("font_size"));
  color_ = get_theme_color("font_color");
  font_ = get_theme_font("font");
  // The cache gets the new font before the layout is queued, so the next measuring uses it.
  text_cache_.set_chain(font_);
  queue_layout();
}

void Label::set_align(HAlign a) {
  if (align_ == a) return;
  align_ = a;
  mark_changed();
}

void Label::set_wrap(bool on) {
  mark_changed();
  if (wrap_ == on) return;
  wrap_ = on;
  queue_layout();
}

void Label::set_autosize(bool on) {
  mark_changed();
  if (autosize_ == on) return;
  autosize_ = on;
  queue_layout();
}

void Label::set_line_spacing(int px) {
  mark_changed();
  line_spacing_ = px;
  queue_layout();
}

gfx::TextStyle Label::style_for(float wrap_width, float scale) const {
  gfx::TextStyle s;
  s.size_px = font_size_;
  s.color = color_;
  s.wrap_width = wrap_width;
  s.align = align_ == HAlign::LEFT ? gfx::TextAlign::Left
            : align_ == HAlign::CENTER ? gfx::TextAlign::Center
                                       : gfx::TextAlign::Right;
  s.extra_line_spacing = line_spacing_;
  s.raster_scale = scale;
  return s;
}

Vec2 Label::text_size() const {
  ensure_theme();
  // Measures at the scale of the last drawing, or 1 before there was one, so that measuring and
  // drawing do not take turns rebuilding the text.
  float scale = text_cache_.style().raster_scale > 0 ? text_cache_.style().raster_scale : 1.0f;
  // Zero stands for no wrapping, so a wrapped label that has no width yet asks for 1 instead.
  text_cache_.set(text_, style_for(wrap_ ? std::max(1.0f, size().x) : 0.0f, scale));
  return text_cache_.size();
}

Vec2 Label::content_minimum_size() const {
  if (!autosize_) return {0, 0};
  // An empty label keeps the height of a line, so rows do not jump when text arrives.
  if (text_.empty()) return {0, float((font_ ? *font_ : gfx::FontChain::ui()).line_height(font_size_))};
  Vec2 t = text_size();
  // Rounded up so that the text is never a fraction short of room.
  if (wrap_) return {0, std::ceil(t.y)};
  return {std::ceil(t.x), std::ceil(t.y)};
}

void Label::on_resized() {
  // A new width moves the line breaks and with them the height asked for; unwrapped text does not
  // depend on the size.
  if (wrap_) queue_layout();
}

void Label::draw(DrawContext& ctx) {
  if (text_.empty()) return;
  // Rasterise at the drawn scale, rounded so that small animations do not rebuild the text.
  float scale = std::max(0.25f, std::round(ctx.scale * 4.0f) / 4.0f);
  // A ctx.scale of 1.1 has become 1 here and 1.13 has become 1.25. The comparison has to come
  // before set(), which takes the new scale.
  if (scale != text_cache_.style().raster_scale) queue_layout();  // sizes round differently
  text_cache_.set(text_, style_for(wrap_ ? std::max(1.0f, size().x) : 0.0f, scale));
  Vec2 t = text_cache_.size();
  Vec2 pos{0, 0};
  // Text larger than the label gives a negative offset and sticks out evenly on both sides.
  if (align_ == HAlign::CENTER) pos.x = std::floor((size().x - t.x) / 2);
  else if (align_ == HAlign::RIGHT) pos.x = size().x - t.x;
  if (valign_ == VAlign::CENTER) pos.y = std::floor((size().y - t.y) / 2);
  else if (valign_ == VAlign::BOTTOM) pos.y = size().y - t.y;
  if (clip_text_) ctx.renderer.push_clip(local_rect());
  ctx.renderer.draw_text(text_cache_, pos, ctx.modulate);
  if (clip_text_) ctx.renderer.pop_clip();
}

}  // namespace platform::ui
