#pragma once
// A slot that shows its one child control drawn at a scale. The slot's size is its own (the
// custom minimum size names it) or the scaled child's, whichever is larger; the child keeps its
// own units and is placed in the slot by its size flags, worked out in those units, so a
// control can be drawn k times larger without knowing it.
#include <string>

#include "platform/ui/containers.h"

namespace platform::ui {

class ScaledSlot : public Container {
 public:
  explicit ScaledSlot(std::string name = {}, float scale = 1);

  float content_scale() const { return scale_; }
  void set_content_scale(float scale);
  Control* content() const;

 protected:
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  float scale_;
};

}  // namespace platform::ui
