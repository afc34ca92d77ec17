#pragma once
// A small line graph of one metric over the last frames, for the stream metrics overlay.
#include "platform/ui/control.h"
#include "platform/ui/label.h"

#include <string>
#include <vector>

namespace runtime {

class DebugGraph : public platform::ui::Control {
 public:
  explicit DebugGraph(std::string name = "DebugGraph");

  int max_samples = 128;
  float min_value = 0.0f;
  float max_value = 16.0f;
  platform::Color graph_color = platform::Color(0, 1, 0, 1);
  float line_width = 2.0f;
  std::string label_text = "Metric";

  // Takes the settings above (call after changing them).
  void setup();
  void add_value(float value);
  const std::vector<float>& history() const { return history_; }
  const std::string& label_shown() const;

 protected:
  void draw(platform::ui::DrawContext& ctx) override;

 private:
  std::vector<float> history_;
  std::vector<platform::Vec2> points_;
  platform::ui::Label* label_ = nullptr;
};

}  // namespace runtime
