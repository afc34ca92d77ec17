/*
 * Checks which picture files a control's normal and pressed textures are taken from. Each table
 * row writes small marked PNGs into the public folder or the theme T, selects a theme and calls
 * get_custom_textures(); describe() turns both results into text, so one string comparison tells
 * which file won. The pressed file is looked for under the name of the normal file that was
 * picked. A second test compares the complete log of a lookup, so the wording and order of those
 * lines count too.
 */
#include "display/custom_control_textures.h"

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "theme_fixture.h"

namespace {

using display::ThemeManager;
using display_test::png;
using display_test::ThemeFixture;

// "WxH#mark" of a texture made by png(), or "none".
std::string describe(const platform::gfx::TexturePtr& t) {
  if (!t) return "none";
  // The mark is the first byte of the pixel data and tells apart files of equal size: png(30, 30,
  // 5) reads as 30x30#5.
  return std::to_string(t->width()) + "x" + std::to_string(t->height()) + "#" + std::to_string(t->pixels()[0]);
}

struct File {
  // Only the exact word theme selects the theme folder, and that is T's whatever theme the case
  // sets; any other word means the public folder.
  std::string where;  // "public" or "theme"
  std::string name;
  std::string content;
};

struct TextureCase {
  const char* name;
  const char* theme;
  std::vector<File> files;
  const char* control;
  bool landscape;
  const char* normal;
  const char* pressed;
};

TEST_F(ThemeFixture, ControlImagesComeFromTheOrientationsFileThenTheGenericOne) {
  // The truncated picture keeps 30 bytes, which end inside the PNG header: the signature takes 8
  // and the IHDR chunk 25.
  const std::vector<TextureCase> cases = {
      {"X.png in the public folder, portrait", "Default", {{"public", "X.png", png(64, 48, 1)}}, "X", false, "64x48#1", "none"},
      {"X.png in the public folder, landscape", "Default", {{"public", "X.png", png(64, 48, 1)}}, "X", true, "64x48#1", "none"},
      {"generic with its pressed image", "T",
       {{"public", "O.png", png(8, 8, 1)}, {"public", "O_pressed.png", png(8, 8, 2)}},
       "O", false, "8x8#1", "8x8#2"},
      {"orientation file first", "T",
       {{"theme", "menu_landscape.png", png(10, 5, 3)}, {"public", "menu.png", png(5, 5, 4)}},
       "menu", true, "10x5#3", "none"},
      {"the other orientation takes the generic file", "T",
       {{"theme", "menu_landscape.png", png(10, 5, 3)}, {"public", "menu.png", png(5, 5, 4)}},
       "menu", false, "5x5#4", "none"},
      {"orientation pair from the theme, gaps filled by the public folder", "T",
       {{"theme", "dpad_portrait.png", png(30, 30, 5)}, {"public", "dpad_portrait_pressed.png", png(30, 30, 6)}},
       "dpad", false, "30x30#5", "30x30#6"},
      {"a generic pressed image does not pair with an orientation file", "T",
       {{"theme", "escape_portrait.png", png(6, 6, 7)}, {"theme", "escape_pressed.png", png(6, 6, 8)}},
       "escape", false, "6x6#7", "none"},
      {"an undecodable orientation file gives none and no fallback", "T",
       {{"theme", "X_portrait.png", png(6, 6).substr(0, 30)}, {"theme", "X.png", png(6, 6, 9)}},
       "X", false, "none", "none"},
      {"an undecodable pressed image gives none in its place", "T",
       {{"theme", "X.png", png(6, 6, 9)}, {"theme", "X_pressed.png", "garbage"}},
       "X", true, "6x6#9", "none"},
      {"names are exact", "T", {{"public", "x.png", png(6, 6)}, {"public", "X_Portrait.png", png(6, 6)}}, "X", false, "none", "none"},
      {"nothing", "T", {}, "O", true, "none", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied first, so that a public picture of an earlier case cannot answer for this one.
    platform::fs::remove_all(public_dir());
    for (const auto& f : c.files)
      testsupport::write_file((f.where == "theme" ? themes() + "/T/" : public_dir() + "/") + f.name, f.content);
    ThemeManager::set_theme(c.theme);
    const auto [normal, pressed] = display::get_custom_textures(c.control, c.landscape);
    EXPECT_EQ(describe(normal), c.normal);
    EXPECT_EQ(describe(pressed), c.pressed);
    if (normal) {
      EXPECT_EQ(normal->filter(), platform::gfx::Filter::Linear);
    }
  }
}

TEST_F(ThemeFixture, AnOrientationFileIsAnnouncedInTheLog) {
  testsupport::write_file(themes() + "/T/X_landscape.png", png(4, 4));
  testsupport::write_file(themes() + "/T/X_landscape_pressed.png", png(4, 4));
  ThemeManager::set_theme("T");
  // The capture starts after set_theme(), so the exact comparison sees the lookup's lines alone.
  platform::LogCapture log;
  display::get_custom_textures("X", true);
  const std::vector<std::string> want = {"CustomControlTextures: Checking " + themes() + "/T/X_landscape.png", "  -> Found!",
                                         "  -> Found pressed variant too!"};
  EXPECT_EQ(log.lines(), want);
  log.clear();
  display::get_custom_textures("X", false);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"CustomControlTextures: Checking "}) << "no portrait file: empty path";
}

}  // namespace
