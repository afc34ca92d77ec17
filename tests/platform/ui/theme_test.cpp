// Themes looked up the tree: overrides first, then the control's type and its base types in the
// ancestors' themes, then the built-in look; a change anywhere restyles live widgets by the
// next frame.
#include <gtest/gtest.h>

#include "platform/gfx/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// The colour a NullRenderer saw for the first filled rectangle drawn for `c`'s box.
Color drawn_fill(SceneTree& t, const Control* c) {
  // A new renderer for each call, so only this one drawing is searched. The match is by exact
  // rectangle and the first hit wins: a control that shares its rectangle with one drawn earlier
  // would get the wrong colour. With no match the result is transparent.
  gfx::NullRenderer r;
  r.begin_frame(800, 600);
  t.draw(r);
  r.end_frame();
  for (const auto& it : r.items())
    if (it.kind == gfx::NullRenderer::Kind::FillRect && it.rect == c->global_rect()) return it.color;
  return Color::transparent();
}

TEST(Themes, ChangingAnAncestorsColourRestylesALiveButtonOnTheNextFrame) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* panel = screen->make_child<Control>("Panel");
  auto* button = panel->make_child<Button>("B", "press");
  button->set_rect({10, 10, 120, 40});
  tree->step(0);
  const Color builtin = Theme::builtin().find_stylebox("Button", "normal")->background;
  EXPECT_EQ(drawn_fill(*tree, button), builtin);

  auto look = std::make_shared<Theme>();
  // The theme is attached while still empty and filled afterwards, so the button can only change
  // if an edit to a theme in use reaches the controls below it.
  panel->set_theme(look);
  look->set_stylebox("Button", "normal", StyleBox::flat(Color(1, 0, 0, 1)).with_margins(40, 20, 40, 20));
  tree->step(1.0 / 60);
  EXPECT_EQ(drawn_fill(*tree, button), Color(1, 0, 0, 1));
  // The top and bottom margins of 20 alone make 40, whatever the text's height adds.
  EXPECT_GE(button->minimum_size().y, 40.0f) << "the new margins took part in the next layout";

  look->set_stylebox("Button", "normal", StyleBox::flat(Color(0, 1, 0, 1)));
  tree->step(1.0 / 60);
  EXPECT_EQ(drawn_fill(*tree, button), Color(0, 1, 0, 1)) << "a change of an entry, not only a new theme";

  // Moved out from under the theme, it takes the look of its new place.
  auto owned = panel->remove_child(button);
  // Ownership passes from the panel through the local to the screen, so button stays valid
  // throughout.
  screen->add_child(std::move(owned));
  tree->step(1.0 / 60);
  EXPECT_EQ(drawn_fill(*tree, button), builtin);
}

TEST(Themes, LookupOrder) {
  auto tree = make_tree();
  auto app = std::make_shared<Theme>();
  // BigButton is a variation: whatever it doesn't define is looked up under Button.
  app->set_base_type("BigButton", "Button");
  app->set_font_size("BigButton", "font_size", 40);
  app->set_color("Button", "font_color", Color(0, 0, 1, 1));
  // The app theme sits on the root and the other on the screen, so for every widget here the
  // screen's theme is the nearer one.
  tree->root()->set_theme(app);
  Control* screen = add_screen(*tree);
  auto near = std::make_shared<Theme>();
  near->set_font_size("Button", "font_size", 12);
  near->set_color("Label", "font_color", Color(1, 1, 0, 1));
  screen->set_theme(near);

  auto* plain = screen->make_child<Button>("Plain", "x");
  auto* big = screen->make_child<Button>("Big", "x");
  big->set_theme_type("BigButton");
  auto* unknown = screen->make_child<Button>("Unknown", "x");
  unknown->set_theme_type("NoSuchLook");
  auto* label = screen->make_child<Label>("L", "x");
  auto* overridden = screen->make_child<Label>("O", "x");
  overridden->set_color(Color(0, 1, 0, 1));

  EXPECT_EQ(plain->font_size(), 12) << "the nearest theme";
  EXPECT_EQ(big->font_size(), 40) << "a variation in the app theme wins over the base type nearer by";
  // Neither theme has a BigButton colour, so the lookup moves on to Button. The nearer theme sets
  // only a font size there, which leaves the blue of the app theme.
  EXPECT_EQ(big->style().text, Color(0, 0, 1, 1)) << "what the variation lacks comes from its base";
  EXPECT_EQ(unknown->font_size(), 12) << "an unknown variation falls back to the class's look";
  EXPECT_EQ(label->color(), Color(1, 1, 0, 1));
  EXPECT_EQ(overridden->color(), Color(0, 1, 0, 1)) << "an override wins over every theme";
  EXPECT_EQ(plain->get_theme_color("font_color", "Label"), Color(1, 1, 0, 1)) << "another type by name";
  // Outside any theme the built-in look.
  Button free_standing("Free", "x");
  // The dereference needs the built-in theme to hold a Button font size. The button was never
  // added to a tree, so no other theme can answer.
  EXPECT_EQ(free_standing.font_size(), *Theme::builtin().find_font_size("Button", "font_size"));
}

TEST(Themes, FontRelativeMarginsFollowTheFontSize) {
  auto tree = make_tree();
  auto look = std::make_shared<Theme>();
  look->set_stylebox("Button", "normal", StyleBox::flat(Color::black()).with_em_margins(0.8f, 0.4f));
  tree->root()->set_theme(look);
  auto* b = tree->root()->make_child<Button>("B", "x");
  // Margins are cut to whole pixels, not rounded: at size 32, 0.8 gives 25.6 and becomes 25, and
  // 0.4 gives 12.8 and becomes 12. Sizes 25 and 5 come out whole, as 20 and 10, and 4 and 2.
  for (int size : {32, 25, 5}) {
    b->set_font_size(size);
    EXPECT_EQ(b->style().normal.content_margin,
              (gfx::Sides{float(int(0.8 * size)), float(int(0.4 * size)), float(int(0.8 * size)), float(int(0.4 * size))}))
        << size;
  }
}

}  // namespace
