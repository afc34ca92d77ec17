/*
 * Lays its first placed child out in the child's own units and converts to the slot's at the
 * edges: minimum size and position times the scale, available space divided by it.
 */
#include "platform/ui/scaled_slot.h"

#include <algorithm>

namespace platform::ui {

ScaledSlot::ScaledSlot(std::string name, float scale) : Container(std::move(name)), scale_(std::max(0.01f, scale)) {}

void ScaledSlot::set_content_scale(float scale) {
  scale = std::max(0.01f, scale);
  if (scale == scale_) return;
  scale_ = scale;
  queue_layout();
}

Control* ScaledSlot::content() const {
  Control* found = nullptr;
  for_each_placed([&](Control* c) {
    if (!found) found = c;
  });
  return found;
}

Vec2 ScaledSlot::content_minimum_size() const {
  Control* c = content();
  if (!c) return {0, 0};
  Vec2 m = c->minimum_size();
  return {m.x * scale_, m.y * scale_};
}

void ScaledSlot::layout_children() {
  Control* c = content();
  if (!c) return;
  c->set_scale(scale_);
  // Placed in the child's units, then moved to where that lands in the slot's.
  fit_child(c, {0, 0, size().x / scale_, size().y / scale_});
  // At scale 2 in a 200 wide slot the child is fitted into 100 units; position 10 there becomes 20
  // here, while the size stays unscaled.
  c->set_layout_rect({c->position().x * scale_, c->position().y * scale_, c->size().x, c->size().y});
}

}  // namespace platform::ui
