/*
 * Draws a scrolling line graph of one metric with its latest value as a label above it. add_value
 * moves the history on by one sample and requests a redraw; draw lets graph_points turn the
 * history into coordinates and strokes them over a half-transparent background.
 */
#include "runtime/debug_graph.h"

#include "runtime/metrics_log.h"

#include <cstdio>

namespace runtime {

namespace ui = platform::ui;

DebugGraph::DebugGraph(std::string name) : Control(std::move(name)) {
  set_custom_minimum_size({400, 100});
  set_pointer_filter(ui::PointerFilter::IGNORE);
  label_ = make_child<ui::Label>("Label");
  label_->set_position({10, 0});
  label_->set_font_size(24);
  label_->set_autosize(true);
  setup();
}

void DebugGraph::setup() {
  label_->set_color(graph_color);
  label_->set_text(label_text);
  // Starts with a full row of minimum values, so the line spans the graph from the first frame and
  // new samples push in from the right. Calling setup again discards the samples collected so far.
  history_.assign(static_cast<std::size_t>(max_samples), min_value);
  points_.reserve(static_cast<std::size_t>(max_samples) + 1);
}

void DebugGraph::add_value(float value) {
  history_.push_back(value);
  mark_changed();
  if (static_cast<int>(history_.size()) > max_samples) history_.erase(history_.begin());
  char text[128];
  std::snprintf(text, sizeof text, "%s: %.2f", label_text.c_str(), static_cast<double>(value));
  label_->set_text(text);
}

const std::string& DebugGraph::label_shown() const { return label_->text(); }

void DebugGraph::draw(ui::DrawContext& ctx) {
  const platform::Vec2 s = size();
  ctx.fill_rect({0, 0, s.x, s.y}, platform::Color(0, 0, 0, 0.5f));
  // Scratch space shared by the graphs drawn on one thread; graph_points clears it first, so
  // nothing carries over between them.
  static thread_local std::vector<GraphPoint> pts;
  graph_points(history_, max_samples, min_value, max_value, s.x, s.y, pts);
  if (pts.size() < 2) return;
  points_.clear();
  for (const auto& p : pts) points_.push_back({p.x, p.y});
  ctx.renderer.draw_polyline(points_, graph_color * ctx.modulate, line_width);
}

}  // namespace runtime
