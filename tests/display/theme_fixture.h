#pragma once
// Each test gets its own data directory and public folder (through the XDG variables), an empty
// settings store and an empty layout cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display/theme_manager.h"
#include "platform/media/png.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"
#include "support/zip_writer.h"

namespace display_test {

struct ThemeFixture : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    runtime::PicoBootManager::reset_for_tests();
    display::ThemeManager::reset_for_tests();
  }
  void TearDown() override {
    runtime::PicoBootManager::reset_for_tests();
    display::ThemeManager::reset_for_tests();
  }

  std::string public_dir() const { return docs + "/pico8"; }
  std::string themes() const { return public_dir() + "/themes"; }
  std::string theme_file(const std::string& theme, const std::string& name) const {
    return themes() + "/" + theme + "/" + name;
  }
};

// An encoded w x h PNG; pixel (0, 0) holds `mark` in its red channel, so tests can tell files apart.
inline std::string png(int w, int h, std::uint8_t mark = 0) {
  platform::media::Image img(w, h);
  img.set_pixel(0, 0, {mark, 0, 0, 255});
  auto bytes = platform::media::encode_png(img);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

inline std::string layout_with_bezel(int w, int h) {
  return "{\"bezel_size\": [" + std::to_string(w) + ", " + std::to_string(h) + "], \"controls\": {}}";
}

}  // namespace display_test
