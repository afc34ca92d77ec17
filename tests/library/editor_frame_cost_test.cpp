// What the favourites editor allocates per frame with hundreds of favourites: nothing while it
// stands still, and while the list scrolls only in the frames where a row comes into view (its
// record is bound, then each of its two texts is laid out and drawn the first time).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "editor_fixture.h"
#include "library/favourites_editor.h"
#include "platform/gfx/renderer.h"
#include "support/alloc_counter.h"

using testsupport::g_allocations;
using testsupport::g_counting;

namespace {

using namespace editortest;

class QuadSink : public platform::gfx::Renderer {
 protected:
  void add_quad(const platform::gfx::Texture*, const platform::gfx::Quad&) override {}
};

class EditorFrameCost : public EditorTest {};

TEST_F(EditorFrameCost, OnlyRowsComingIntoViewCostAnything) {
  write_favourites(300);
  auto* e = library::FavouritesEditor::open(*tree);
  QuadSink r;
  std::vector<long> per_frame;
  auto draw_frame = [&] {
    const long before = g_allocations.load();
    tree->step(DT);
    r.begin_frame(1280, 720);
    tree->draw(r);
    r.end_frame();
    per_frame.push_back(g_allocations.load() - before);
  };
  for (int i = 0; i < 300; ++i) draw_frame();  // every automatic page in
  ASSERT_EQ(rows(e), 100);
  e->focus_entry(0);
  for (int i = 0; i < 30; ++i) draw_frame();
  const float row = e->list()->row_height();

  g_counting = true;
  per_frame.clear();
  for (int i = 0; i < 60; ++i) draw_frame();  // standing still, a row focused
  g_counting = false;
  long total = 0;
  for (long n : per_frame) total += n;
  EXPECT_EQ(total, 0);

  // Two pixels a frame over twelve rows: a frame costs something only when a row comes into
  // view (its record is bound, its texts are laid out and drawn once, and each text keeps its
  // quads the first frame it is wholly shown).
  g_counting = true;
  per_frame.clear();
  const float from = e->list()->scroll().y;
  for (int i = 1; i <= int(12 * row / 2); ++i) {
    e->list()->set_scroll({0, from + float(2 * i)});
    draw_frame();
  }
  g_counting = false;
  const long busy = long(std::count_if(per_frame.begin(), per_frame.end(), [](long n) { return n > 0; }));
  EXPECT_GT(busy, 0);
  EXPECT_LE(busy, 5 * 12 + 3) << "of " << per_frame.size() << " frames";

  // To and fro within one row's height, over rows drawn already: nothing at all.
  const float at = std::floor(e->list()->scroll().y / row) * row;
  auto to_and_fro = [&] {
    for (int i = 0; i < 60; ++i) {
      e->list()->set_scroll({0, at + float(i % 10) * (row - 1) / 10});
      draw_frame();
    }
  };
  to_and_fro();
  g_counting = true;
  per_frame.clear();
  to_and_fro();
  g_counting = false;
  total = 0;
  for (long n : per_frame) total += n;
  EXPECT_EQ(total, 0);
}

}  // namespace
