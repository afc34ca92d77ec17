// Drawing through the recording renderer: order, opacity, clipping and the text cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gfx/renderer.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;
using Kind = gfx::NullRenderer::Kind;

// Fills its rectangle with a colour named by its red component (for finding it in the record).
class Swatch : public Control {
 public:
  Swatch(std::string name, Rect r, float tag) : Control(std::move(name)), tag_(tag) { set_rect(r); }
  float tag_;

 protected:
  // The tag goes in red and alpha starts at 1, so the alpha found in the record is purely the
  // product of the opacities above the swatch.
  void draw(DrawContext& ctx) override { ctx.fill_rect(local_rect(), Color(tag_, 1, 1, 1)); }
};

// Red components in the order the fills were recorded, which is the draw order. Text and other
// kinds of item are left out.
std::vector<float> fill_tags(const gfx::NullRenderer& r) {
  std::vector<float> out;
  for (const auto& it : r.items())
    if (it.kind == Kind::FillRect) out.push_back(it.color.r);
  return out;
}

// Returns null when no fill has the tag. Otherwise the pointer aims into the renderer's own
// record, so read it before another frame is recorded.
const gfx::NullRenderer::Item* find_fill(const gfx::NullRenderer& r, float tag) {
  for (const auto& it : r.items())
    if (it.kind == Kind::FillRect && it.color.r == tag) return &it;
  return nullptr;
}

// Asks each text for its glyphs as the GL renderer does, so laying out happens.
class RasterisingRenderer : public gfx::NullRenderer {
 public:
  void draw_text(gfx::CachedText& text, Vec2 pos, Color modulate) override {
    text.glyphs();
    NullRenderer::draw_text(text, pos, modulate);
  }
};

// Draws without stepping the tree. A test that needs time to pass calls step() itself, as the
// label test does.
void frame(SceneTree& t, gfx::NullRenderer& r) {
  r.begin_frame(int(t.viewport_size().x), int(t.viewport_size().y));
  t.draw(r);
  r.end_frame();
}

TEST(Drawing, OrderFollowsLayerThenZThenTree) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* a = screen->make_child<Swatch>("A", Rect{0, 0, 10, 10}, 0.1f);
  auto* b = screen->make_child<Swatch>("B", Rect{0, 0, 10, 10}, 0.2f);
  b->make_child<Swatch>("BChild", Rect{0, 0, 5, 5}, 0.3f);
  auto* layer = tree->root()->make_child<Layer>("Menu", 1);
  layer->make_child<Swatch>("OnLayer", Rect{0, 0, 10, 10}, 0.4f);
  auto* w = tree->add_window(std::make_unique<Window>("Win"));
  w->make_child<Swatch>("InWindow", Rect{0, 0, 10, 10}, 0.5f);
  gfx::NullRenderer r;
  frame(*tree, r);
  EXPECT_EQ(fill_tags(r), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  // Z is weighed between siblings before tree order: A at 3 moves behind the whole B subtree in
  // the record, not only behind B.
  a->set_z(3);  // above B and its child, still below the layers
  frame(*tree, r);
  EXPECT_EQ(fill_tags(r), (std::vector<float>{0.2f, 0.3f, 0.1f, 0.4f, 0.5f}));
  // BChild keeps its own z of 0 but counts from B's 4, so both pass A's 3. Were z absolute, BChild
  // would stay below A.
  b->set_z(4);  // relative z: the child rises with it
  frame(*tree, r);
  EXPECT_EQ(fill_tags(r), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  // Takes out the three swatches under the screen. The layer and the window do not hang below it,
  // so theirs remain.
  screen->hide();
  frame(*tree, r);
  EXPECT_EQ(fill_tags(r), (std::vector<float>{0.4f, 0.5f}));
}

TEST(Drawing, PositionScaleOpacityAndClip) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* holder = screen->make_child<Control>("Holder");
  holder->set_rect({100, 50, 40, 40});
  holder->set_scale(2.0f);
  holder->set_opacity(0.5f);
  holder->set_clip_children(true);
  // With the holder at (100, 50) and scale 2, the child lands at 100 + 2*10 = 120, 50 + 2*10 = 70,
  // sized 100 by 10. The recorded rectangle stays whole although it runs to x = 220, past the
  // clip's edge at 180; the clip is recorded beside it.
  auto* child = holder->make_child<Swatch>("Child", Rect{10, 10, 50, 5}, 0.7f);
  child->set_opacity(0.5f);
  // Lands at (300, 250), beyond the clip's far corner at (180, 130).
  auto* gone = holder->make_child<Swatch>("Outside", Rect{100, 100, 5, 5}, 0.8f);
  gfx::NullRenderer r;
  frame(*tree, r);
  const auto* it = find_fill(r, 0.7f);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->rect, (Rect{120, 70, 100, 10}));
  EXPECT_FLOAT_EQ(it->color.a, 0.25f) << "opacity multiplies down the tree";
  EXPECT_EQ(it->clip, (Rect{100, 50, 80, 80})) << "clipped to the holder's scaled rectangle";
  EXPECT_EQ(find_fill(r, 0.8f), nullptr) << "entirely clipped items are not drawn";
  (void)gone;
  // At zero opacity the subtree leaves no items at all, rather than items with alpha 0.
  holder->set_opacity(0.0f);
  frame(*tree, r);
  EXPECT_EQ(find_fill(r, 0.7f), nullptr);
}

TEST(Drawing, LabelsRasteriseOnceAcrossFrames) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* label = screen->make_child<Label>("Caption", "Settings");
  label->set_position({10, 10});
  RasterisingRenderer r;
  for (int i = 0; i < 5; ++i) {
    tree->step(0.016);
    frame(*tree, r);
  }
  EXPECT_EQ(label->raster_count(), 1);
  auto text = std::find_if(r.items().begin(), r.items().end(), [](const auto& i) { return i.kind == Kind::Text; });
  ASSERT_NE(text, r.items().end());
  EXPECT_EQ(text->text, "Settings");
  // New text costs one more rasterising, done by the draw itself: there is no step in between.
  label->set_text("Saved!");
  frame(*tree, r);
  EXPECT_EQ(label->raster_count(), 2);
}

}  // namespace
