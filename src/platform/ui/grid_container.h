#pragma once
// A grid: the child controls fill a fixed number of columns, row by row in child order. A column
// is as wide as its widest child and a row as tall as its tallest; columns with a child that
// expands horizontally share the spare width, rows with a child that expands vertically the
// spare height. Each child sits in its cell by its size flags, as in the boxes. Theme type
// "GridContainer": numbers "h_separation" and "v_separation".
#include <string>
#include <vector>

#include "platform/ui/containers.h"

namespace platform::ui {

class GridContainer : public Container {
 public:
  explicit GridContainer(std::string name = {}, int columns = 1);

  int columns() const { return columns_; }
  // At least 1.
  void set_columns(int columns);
  float h_separation() const;
  float v_separation() const;
  // Overrides of the theme's separations.
  void set_h_separation(float px) { add_theme_constant_override("h_separation", px); }
  void set_v_separation(float px) { add_theme_constant_override("v_separation", px); }

 protected:
  std::string_view default_theme_type() const override { return "GridContainer"; }
  void on_theme_changed() override;
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  // The placed children, column widths and row heights at their minimum, and which columns and
  // rows expand. Kept between passes so that measuring allocates nothing once warm.
  struct Cells {
    std::vector<Control*> kids;
    std::vector<float> col_w, row_h;
    std::vector<char> col_expand, row_expand, active;
  };
  void measure(Cells& cells) const;

  int columns_;
  float h_sep_ = 4;
  float v_sep_ = 4;
  // Separate lists for measuring and placing: a child may ask for this grid's minimum size while
  // it is being placed.
  mutable Cells measured_;
  Cells placed_;
};

}  // namespace platform::ui
