// The main screen's pictures in assets/: drawn by scripts/art/make_main_screen_art.py, and shaped the way the
// keys, the d-pad and the buttons use them.
#include <gtest/gtest.h>

#include <set>

#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

namespace {

using platform::media::Image;
namespace fs = platform::fs;

const std::string SOURCE = TINDRAL_SOURCE_DIR;

Image load(const std::string& name) {
  auto img = platform::media::load_png(SOURCE + "/assets/" + name);
  EXPECT_TRUE(img) << name;
  return img ? std::move(*img) : Image();
}

std::vector<std::string> pngs_under(const std::string& root, const std::string& rel = "") {
  std::vector<std::string> out;
  auto entries = fs::list(rel.empty() ? root : root + "/" + rel);
  if (!entries) return out;
  for (const auto& e : *entries) {
    const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
    if (e.is_dir) {
      for (auto& p : pngs_under(root, path)) out.push_back(p);
    } else if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
      out.push_back(path);
    }
  }
  return out;
}

TEST(MainScreenArt, CommittedPicturesAreWhatTheGeneratorDraws) {
  const std::string out = testsupport::make_temp_dir("art");
  const auto r = platform::process::run("python3 " + platform::process::shell_quote(SOURCE + "/scripts/art/make_main_screen_art.py") +
                                        " --out " + platform::process::shell_quote(out));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto drawn = pngs_under(out);
  EXPECT_EQ(drawn.size(), 14u);
  for (const auto& name : drawn) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::read_file(out + "/" + name), testsupport::read_file(SOURCE + "/assets/" + name))
        << "run scripts/art/make_main_screen_art.py and commit what it writes";
  }
}

// Where each picture must be see-through and where it must cover, in fractions of its size.
struct Probe {
  double x, y;
  bool opaque;
};
struct ArtCase {
  const char* file;
  int width, height;
  std::vector<Probe> probes;
};

TEST(MainScreenArt, EachPictureHasItsSizeAndShape) {
  const std::vector<Probe> key = {{0.5, 0.5, true}, {0.005, 0.005, false}, {0.995, 0.995, false}};
  const std::vector<Probe> round = {{0.5, 0.5, true}, {0.05, 0.05, false}, {0.95, 0.05, false}, {0.95, 0.95, false}};
  const std::vector<Probe> pill = {{0.5, 0.5, true}, {0.02, 0.1, false}, {0.98, 0.9, false}};
  const std::vector<ArtCase> cases = {
      {"keycap.png", 96, 96, key},
      {"keycap_pressed.png", 96, 96, {{0.5, 0.5, true}, {0.5, 0.05, false}}},  // sunk: its top edge moved down
      {"key_locked.png", 96, 96, {{0.5, 0.5, true}, {0.5, 0.05, false}}},
      {"dpad.png", 192, 192, {{0.5, 0.5, true}, {0.5, 0.1, true}, {0.1, 0.5, true}, {0.02, 0.02, false}}},
      {"button_o.png", 128, 128, round},
      {"button_o_pressed.png", 128, 128, round},
      {"button_x.png", 128, 128, round},
      {"button_x_pressed.png", 128, 128, round},
      {"button_small.png", 128, 64, pill},
      {"button_small_pressed.png", 128, 64, pill},
      {"btn_poweroff_normal.png", 128, 64, pill},  // stands in for Escape's pill without stretching
      {"btn_poweroff_pressed.png", 128, 64, pill},
      {"icons/adaptive_top.png", 512, 512, {{0.01, 0.01, true}, {0.5, 0.5, true}, {0.99, 0.99, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Image img = load(c.file);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    for (const auto& p : c.probes) {
      const auto a = img.pixel(static_cast<int>(p.x * img.width), static_cast<int>(p.y * img.height)).a;
      EXPECT_EQ(a, p.opaque ? 255 : 0) << "(" << p.x << ", " << p.y << ")";
    }
  }
}

// Released, pressed and locked caps must read apart at a glance, and the bytes of pressed pairs
// must differ where the finger is.
TEST(MainScreenArt, PressedAndLockedLooksDifferFromTheReleasedOnes) {
  const std::pair<const char*, const char*> pairs[] = {{"keycap.png", "keycap_pressed.png"},
                                                       {"keycap.png", "key_locked.png"},
                                                       {"keycap_pressed.png", "key_locked.png"},
                                                       {"button_o.png", "button_o_pressed.png"},
                                                       {"button_x.png", "button_x_pressed.png"},
                                                       {"button_small.png", "button_small_pressed.png"},
                                                       {"btn_poweroff_normal.png", "btn_poweroff_pressed.png"}};
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(std::string(a) + " / " + b);
    const Image x = load(a), y = load(b);
    const auto p = x.pixel(x.width * 3 / 10, x.height / 2), q = y.pixel(y.width * 3 / 10, y.height / 2);
    EXPECT_GT(std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b), 60);
  }
}

// The nine-patch keeps 16 texels at the sides and 20 at the top and bottom, and stretches the rest:
// every row of the middle band must be alike, and so must every column of the middle band.
TEST(MainScreenArt, KeyCapsStretchAsNinePatches) {
  for (const char* file : {"keycap.png", "keycap_pressed.png", "key_locked.png"}) {
    SCOPED_TRACE(file);
    const Image img = load(file);
    ASSERT_EQ(img.width, 96);
    for (int y = 20; y < img.height - 20; ++y)
      for (int x = 0; x < img.width; ++x) ASSERT_EQ(img.pixel(x, y), img.pixel(x, 20)) << x << ", " << y;
    for (int x = 16; x < img.width - 16; ++x)
      for (int y = 0; y < img.height; ++y) ASSERT_EQ(img.pixel(x, y), img.pixel(16, y)) << x << ", " << y;
  }
}

// The d-pad lights a direction by drawing one cell of a 3 x 3 cut of the lit picture over the
// same cell: only the four arm cells may hold anything, and what they hold must lie on the d-pad.
TEST(MainScreenArt, TheLitDpadHoldsOnlyItsFourArms) {
  const Image base = load("dpad.png"), lit = load("dpad_lit.png");
  ASSERT_EQ(lit.width, base.width);
  ASSERT_EQ(lit.height, base.height);
  ASSERT_EQ(base.width % 3, 0);
  const int cell = base.width / 3;
  const std::set<std::pair<int, int>> arms = {{1, 0}, {1, 2}, {0, 1}, {2, 1}};
  for (int cy = 0; cy < 3; ++cy) {
    for (int cx = 0; cx < 3; ++cx) {
      SCOPED_TRACE("cell " + std::to_string(cx) + ", " + std::to_string(cy));
      int lit_count = 0, off_pad = 0, changed = 0;
      for (int y = cy * cell; y < (cy + 1) * cell; ++y) {
        for (int x = cx * cell; x < (cx + 1) * cell; ++x) {
          const auto l = lit.pixel(x, y);
          if (!l.a) continue;
          ++lit_count;
          if (base.pixel(x, y).a != 255) ++off_pad;
          if (!(base.pixel(x, y) == l)) ++changed;
        }
      }
      if (arms.count({cx, cy})) {
        EXPECT_GT(lit_count, cell * cell / 2);
        EXPECT_GT(changed, lit_count / 2) << "a lit arm must look lit";
      } else {
        EXPECT_EQ(lit_count, 0);
      }
      EXPECT_EQ(off_pad, 0);
    }
  }
}

}  // namespace
