// Labels through the GL renderer, read back: a screen of them shares one glyph texture and goes
// out in one draw call, and each label's pixels are where it is laid out, in its colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/gl_test_support.h"
#include "platform/ui/label.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;
using gltest::Px;

class LabelGlTest : public gltest::GlFixture {
 protected:
  LabelGlTest() : GlFixture(1280, 720) {}
  void draw(SceneTree& tree) {
    tree.step(1.0 / 60);
    frame([&](gfx::Renderer& r) { tree.draw(r); });
  }
};

TEST_F(LabelGlTest, TwoHundredLabelsAreOneDrawCallAndLandWhereTheyAreLaidOut) {
  auto tree = make_tree(float(W), float(H));
  Control* screen = add_screen(*tree);
  std::vector<Label*> labels;
  std::size_t glyphs = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string text = "Label " + std::to_string(i) + " \u2713";
    auto* l = screen->make_child<Label>("L" + std::to_string(i), text);
    l->set_font_size(14 + i % 3 * 2);
    l->set_position({float(i % 10) * 126 + 4, float(i / 10) * 35 + 4});
    l->set_color(i == 57 ? Color(1, 1, 0) : Color::white());
    labels.push_back(l);
    for (char c : text) glyphs += c != ' ';
  }
  glyphs -= 200 * 2;  // the check mark is three bytes and one glyph
  draw(*tree);
  draw(*tree);
  EXPECT_EQ(r_->last_frame_draw_calls(), 1);
  EXPECT_EQ(std::size_t(r_->last_frame_quads()), glyphs);

  // Every label is lit inside its rectangle; the gaps between the columns stay dark.
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    Rect box = labels[std::size_t(i)]->global_rect();
    int lit = 0, wrong_colour = 0;
    for (int y = int(box.y); y < int(box.y + box.h); ++y) {
      for (int x = int(box.x); x < int(box.x + box.w); ++x) {
        Px p = px(x, y);
        if (std::max({p.r, p.g, p.b}) < 100) continue;
        ++lit;
        // White text gives grey levels; the yellow one no blue at all.
        wrong_colour += i == 57 ? (p.b != 0 || p.r != p.g) : (p.r != p.g || p.g != p.b);
      }
    }
    EXPECT_GT(lit, 30);
    EXPECT_EQ(wrong_colour, 0);
  }
  for (int y = 0; y < H; ++y) {
    for (int col = 1; col < 10; ++col) ASSERT_EQ(px(col * 126 + 2, y), (Px{0, 0, 0, 255})) << col << "," << y;
  }
}

}  // namespace
