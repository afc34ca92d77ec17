// A steady frame (step and draw) allocates nothing once the screen has been drawn once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/gfx/renderer.h"
#include "platform/ui/color_button.h"
#include "platform/ui/containers.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_view.h"
#include "platform/ui/selector.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"
#include "support/alloc_counter.h"
#include "ui_fixture.h"

using testsupport::g_allocations;
using testsupport::g_counting;

namespace {

using namespace uitest;

// Renders through the base renderer's real item code and drops the quads.
class QuadSink : public gfx::Renderer {
 public:
  int quads = 0;

 protected:
  void add_quad(const gfx::Texture*, const gfx::Quad&) override { ++quads; }
};

TEST(FrameCost, SteadyFramesAllocateNothing) {
  auto tree = make_tree(1280, 720);
  Control* screen = add_screen(*tree);
  auto* scroll = screen->make_child<ScrollContainer>("Scroll");
  scroll->set_anchors_preset(AnchorPreset::FULL_RECT);
  auto* col = scroll->make_child<VBox>("Column");
  auto tex = gfx::Texture::create(32, 32);
  for (int i = 0; i < 30; ++i) {
    auto* row = col->make_child<HBox>("Row" + std::to_string(i));
    row->make_child<Label>("L", "Caption number " + std::to_string(i));
    row->make_child<Button>("B", "Button");
    auto* img = row->make_child<TextureImage>("I", tex);
    img->set_stretch_mode(i % 2 ? StretchMode::TILE : StretchMode::KEEP_ASPECT_CENTERED);
  }
  auto* sel = col->make_child<Selector>("Sel");
  sel->add_item("One");
  sel->add_item("Two");
  col->make_child<Slider>("Slider");
  col->make_child<Switch>("Switch", "Bezel");
  col->make_child<ColorButton>("Color");
  auto* nine = col->make_child<NinePatchImage>("Nine", tex);
  nine->set_patch_margins(gfx::Sides::all(4));
  auto* field = col->make_child<TextField>("Field");
  field->set_text("typed text");
  field->grab_focus();
  auto* panel = col->make_child<Panel>("Panel");
  panel->make_child<Label>("Inside", "In a panel");
  float x = 0;
  tree->create_tween()->to([&](float v) { x = v; }, 0, 100, 100.0);  // a tween runs throughout
  scroll->set_scroll({0, 40});

  QuadSink r;
  auto frame = [&] {
    tree->step(1.0 / 60);
    r.begin_frame(1280, 720);
    tree->draw(r);
    r.end_frame();
  };
  frame();
  frame();
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 5; ++i) frame();
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(r.last_frame_quads(), 60) << "the screen was really drawn";
  EXPECT_GT(x, 0.0f);
}

// A row that shows its record by a colour: binding it costs nothing, so what is counted is the
// list's own work.
class ColourRow : public Control {
 public:
  ColourRow() : Control("Row") {}
  int record = -1;

 protected:
  void draw(DrawContext& ctx) override {
    ctx.fill_rect(local_rect(), Color(float(record % 7) / 7, float(record % 11) / 11, 0.5f, 1));
  }
};

TEST(FrameCost, AScrollingListViewAllocatesNothing) {
  auto tree = make_tree(1280, 720);
  Control* screen = add_screen(*tree);
  long binds = 0;
  auto* list = screen->add_child(std::make_unique<ListView>(
      "List", 36,
      [] {
        auto row = std::make_unique<ColourRow>();
        row->make_child<Label>("Handle", "=")->set_size({30, 36});
        return row;
      },
      [&binds](Control& row, int record) {
        static_cast<ColourRow&>(row).record = record;
        ++binds;
      }));
  list->set_anchors_preset(AnchorPreset::FULL_RECT);
  list->set_drag_handle("Handle");
  list->set_record_count(1000);

  QuadSink r;
  auto frame = [&] {
    tree->step(1.0 / 60);
    r.begin_frame(1280, 720);
    tree->draw(r);
    r.end_frame();
  };
  // Warmed up: every row node has been drawn once (its caption rasterised).
  for (int i = 0; i < 40; ++i) {
    list->set_scroll({0, float(i) * 40});
    frame();
  }
  g_allocations = 0;
  g_counting = true;
  const long binds_before = binds;
  // Scrolled in code, a little more each frame.
  for (int i = 0; i < 60; ++i) {
    list->set_scroll({0, list->scroll().y + 7});
    frame();
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(binds - binds_before, 10) << "rows were bound to new records while counting";

  // A record held at the bottom edge: the list scrolls itself every frame.
  Control* held = list->row_for_record(int(list->scroll().y / 36) + 2);
  ASSERT_NE(held, nullptr);
  touch_down(*tree, {10, held->global_rect().y + 10});
  touch_move(*tree, {10, 300}, {10, 715});
  ASSERT_TRUE(list->is_reordering());
  frame();
  g_allocations = 0;
  g_counting = true;
  const float from = list->scroll().y;
  for (int i = 0; i < 60; ++i) frame();
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(list->scroll().y, from + 300);
}

}  // namespace
