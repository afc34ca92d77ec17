/*
 * Turns the minimum sizes of the children into column widths and row heights, then walks the cells
 * to place each child. Both passes begin with measure(), which fills a Cells scratch. The minimum
 * size is the sums of those lists with the gaps, while placing first hands out the spare space
 * through share_spare(). The separations are copies of theme values, so the getters call
 * ensure_theme() before reading them.
 */
#include "platform/ui/grid_container.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Gives the expanding entries equal shares of what the others leave of `avail`; an entry whose
// share is below its minimum keeps its minimum and leaves the sharing.
void share_spare(std::vector<float>& sizes, const std::vector<char>& expand, std::vector<char>& active,
                 float avail) {
  float fixed = 0, total = 0;
  bool any = false;
  active.assign(expand.begin(), expand.end());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    total += sizes[i];
    if (expand[i]) any = true;
    else fixed += sizes[i];
  }
  // With no room to spare the sizes stay at their minimum: a grid that is too small overflows and
  // does not shrink.
  if (!any || avail <= total) return;
  float pool = avail - fixed;
  // An entry that leaves takes its minimum out of the pool, which can push the share below another
  // minimum, so rounds repeat until none leaves. With minimums 10, 80 and 20 and 120 available the
  // share is 40; the 80 leaves, and the others get 20 each.
  for (bool changed = true; changed;) {
    changed = false;
    int n = 0;
    for (char a : active) n += a ? 1 : 0;
    if (n == 0) return;
    const float share = pool / float(n);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (active[i] && share < sizes[i]) {
        active[i] = 0;
        pool -= sizes[i];
        changed = true;
      }
    }
    if (!changed)
      for (std::size_t i = 0; i < sizes.size(); ++i)
        if (active[i]) sizes[i] = share;
  }
}

float sum_with_gaps(const std::vector<float>& sizes, float gap) {
  float s = 0;
  for (float v : sizes) s += v;
  // Without the empty case size() - 1 would wrap around to a huge gap count.
  return sizes.empty() ? 0.0f : s + gap * float(sizes.size() - 1);
}

}  // namespace

GridContainer::GridContainer(std::string name, int columns)
    : Container(std::move(name)), columns_(std::max(1, columns)) {}

void GridContainer::set_columns(int columns) {
  columns = std::max(1, columns);
  if (columns == columns_) return;
  columns_ = columns;
  queue_layout();
}

float GridContainer::h_separation() const {
  ensure_theme();
  return h_sep_;
}

float GridContainer::v_separation() const {
  ensure_theme();
  return v_sep_;
}

void GridContainer::on_theme_changed() {
  h_sep_ = get_theme_constant("h_separation");
  v_sep_ = get_theme_constant("v_separation");
  queue_layout();
}

void GridContainer::measure(Cells& g) const {
  g.kids.clear();
  for_each_placed([&](Control* c) { g.kids.push_back(c); });
  const std::size_t n = g.kids.size();
  // Fewer children than columns make fewer columns, so unused ones add no gaps. Rows round up: 7
  // children in 3 columns take 3 rows.
  const std::size_t cols = std::min(n, std::size_t(columns_));
  const std::size_t rows = cols ? (n + cols - 1) / cols : 0;
  g.col_w.assign(cols, 0.0f);
  g.row_h.assign(rows, 0.0f);
  g.col_expand.assign(cols, 0);
  g.row_expand.assign(rows, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = i % cols, r = i / cols;
    Control* k = g.kids[i];
    Vec2 m = k->minimum_size();
    g.col_w[c] = std::max(g.col_w[c], m.x);
    g.row_h[r] = std::max(g.row_h[r], m.y);
    if (k->size_flags_h() & SIZE_EXPAND) g.col_expand[c] = 1;
    if (k->size_flags_v() & SIZE_EXPAND) g.row_expand[r] = 1;
  }
}

Vec2 GridContainer::content_minimum_size() const {
  measure(measured_);
  return {sum_with_gaps(measured_.col_w, h_sep_), sum_with_gaps(measured_.row_h, v_sep_)};
}

void GridContainer::layout_children() {
  Cells& g = placed_;
  measure(g);
  // Also keeps the two size() - 1 below from wrapping.
  if (g.kids.empty()) return;
  const float gaps_w = h_sep_ * float(g.col_w.size() - 1);
  const float gaps_h = v_sep_ * float(g.row_h.size() - 1);
  // The gaps are taken out first; g.active is scratch that each call refills.
  share_spare(g.col_w, g.col_expand, g.active, size().x - gaps_w);
  share_spare(g.row_h, g.row_expand, g.active, size().y - gaps_h);
  // Cell edges in whole pixels: each cell starts where the previous one ended plus the gap.
  const std::size_t cols = g.col_w.size();
  float y = 0;
  for (std::size_t r = 0; r < g.row_h.size(); ++r) {
    const float h = std::round(g.row_h[r]);
    float x = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t i = r * cols + c;
      const float w = std::round(g.col_w[c]);
      // The last row may have fewer children than columns.
      if (i < g.kids.size()) fit_child(g.kids[i], {x, y, w, h});
      x += w + h_sep_;
    }
    y += h + v_sep_;
  }
}

}  // namespace platform::ui
