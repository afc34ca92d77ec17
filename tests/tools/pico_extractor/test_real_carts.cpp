// Carts saved by PICO-8 itself, most with the .p8 text cart saved for the same cart: the converted
// cart must carry the same code and the same memory image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

#include "p8_reader.h"
#include "pico_extractor/cli.h"
#include "pico_extractor/decompress_mini.h"
#include "pico_extractor/png_cart.h"
#include "support/temp_home.h"

namespace {

using pico_extractor::CodeFormat;

struct RealCart {
  const char* png;
  CodeFormat format;
  const char* p8;        // the text cart saved for the same cart, or nullptr
  const char* included;  // the #included code file of that text cart, or nullptr
  bool same_label;       // the text cart's label is the one drawn into the picture
};

// Labels differ where the picture shows PICO-8's grey placeholder or the label was captured again
// after the picture was saved.
const RealCart REAL_CARTS[] = {
    {"frozax_hello.p8.png", CodeFormat::PXA, "frozax_hello.p8", nullptr, false},
    {"frozax_rockformetal-0.p8.png", CodeFormat::MINI, nullptr, nullptr, false},
    {"icg_agility.p8.png", CodeFormat::MINI, nullptr, nullptr, false},
    {"icg_snake.p8.png", CodeFormat::MINI, "icg_snake.p8", nullptr, true},
    {"icg_sneakystealy_v1.0.p8.png", CodeFormat::PXA, "icg_sneakystealy_v1.0.p8", nullptr, true},
    {"icg_vvoe_v1.1.p8.png", CodeFormat::MINI, "icg_vvoe_v1.1.p8", nullptr, true},
    {"liq_gruber-sfx-1.p8.png", CodeFormat::RAW, "liq_gruber-sfx-1.p8", nullptr, false},
    {"liq_gruber-update3.p8.png", CodeFormat::MINI, "liq_gruber-update3.p8", nullptr, false},
    {"liq_heartbyte.p8.png", CodeFormat::PXA, nullptr, nullptr, false},
    {"mmm_hex-hacker.p8.png", CodeFormat::PXA, "mmm_hex-hacker.p8", nullptr, true},
    {"mmm_hot-dog-lizard.p8.png", CodeFormat::PXA, "mmm_hot-dog-lizard.p8", nullptr, true},
    {"mmm_paybac-man.p8.png", CodeFormat::PXA, "mmm_paybac-man.p8", nullptr, true},
    {"mp_collision.p8.png", CodeFormat::MINI, nullptr, nullptr, false},
    {"pglira_game-of-life.p8.png", CodeFormat::PXA, "pglira_game-of-life.p8", "pglira_game-of-life.lua", false},
    {"pglira_jakobs-train.p8.png", CodeFormat::PXA, "pglira_jakobs-train.p8", "pglira_jakobs-train.lua", false},
    {"pglira_jojo.p8.png", CodeFormat::PXA, "pglira_jojo.p8", "pglira_jojo.lua", false},
    {"pglira_labyrinth.p8.png", CodeFormat::PXA, "pglira_labyrinth.p8", "pglira_labyrinth.lua", false},
    {"pglira_lala.p8.png", CodeFormat::PXA, "pglira_lala.p8", "pglira_lala.lua", false},
    {"picotool_empty.p8.png", CodeFormat::RAW, "picotool_empty.p8", nullptr, false},
    {"picotool_onechar.p8.png", CodeFormat::RAW, nullptr, nullptr, false},
    {"picotool_test_cart.p8.png", CodeFormat::RAW, "picotool_test_cart.p8", nullptr, false},
    {"picotool_test_gol.p8.png", CodeFormat::MINI, "picotool_test_gol.p8", nullptr, false},
};

void PrintTo(const RealCart& cart, std::ostream* os) { *os << cart.png; }

const char* detection_line(CodeFormat format) {
  switch (format) {
    case CodeFormat::MINI: return "Detected Compressed Code (:c:)\n";
    case CodeFormat::PXA: return "Detected PXA Compressed Code (\\0pxa)\n";
    case CodeFormat::RAW: return "Detected Raw Code\n";
  }
  return "";
}

std::string carts(const std::string& name) { return testsupport::shared_testdata("carts/" + name); }

class RealCartTest : public ::testing::TestWithParam<RealCart> {};

TEST_P(RealCartTest, ConvertsToTheSameCart) {
  const RealCart& cart = GetParam();
  const std::string path = carts(cart.png);
  pico_extractor::MemorySink sink;
  std::ostringstream diag;
  ASSERT_TRUE(pico_extractor::convert_file(path, diag, sink)) << diag.str();
  EXPECT_NE(diag.str().find(detection_line(cart.format)), std::string::npos) << diag.str();

  const std::string& bin = sink.files[path + ".bin"];
  const std::string& ram = sink.files[path + ".ram.bin"];
  const std::string& lua = sink.files[path + ".lua"];
  ASSERT_EQ(bin.size(), 160u * 205u);
  ASSERT_EQ(ram, bin.substr(0, 0x4300));

  // Our own text cart reads back to the same memory image and code.
  const p8read::P8Cart ours = p8read::read_p8(sink.files[path + ".p8"]);
  ASSERT_TRUE(ours.ok) << ours.error;
  EXPECT_EQ(ours.code, lua);
  for (std::size_t i = 0; i < ours.mem.size(); ++i) {
    ASSERT_EQ(static_cast<int>(ours.mem[i]), static_cast<std::uint8_t>(ram[i])) << "our .p8 differs at memory byte " << i;
  }

  if (cart.format == CodeFormat::MINI) {
    // PICO-8 stores the decoded size in the header; every cart here decodes to exactly that.
    const auto* code = reinterpret_cast<const std::uint8_t*>(bin.data()) + 0x4300;
    const auto decoded = pico_extractor::decompress_mini({code, 0x8000 - 0x4300});
    EXPECT_EQ(decoded.size(), static_cast<std::size_t>((code[4] << 8) | code[5]));
  }

  if (!cart.p8) return;
  const p8read::P8Cart source = p8read::read_p8(testsupport::read_file(carts(cart.p8)));
  ASSERT_TRUE(source.ok) << source.error;
  for (std::size_t i = 0; i < source.mem.size(); ++i) {
    ASSERT_EQ(static_cast<int>(source.mem[i]), static_cast<std::uint8_t>(ram[i]))
        << "first difference at memory byte " << i;
  }
  if (cart.included) {
    // The picture holds the flattened code: the included file, then the lines after the include.
    const std::string included = testsupport::read_file(carts(cart.included));
    ASSERT_FALSE(included.empty());
    ASSERT_TRUE(lua.starts_with(included));
    EXPECT_EQ(lua.find_first_not_of('\n', included.size()), std::string::npos);
  } else {
    EXPECT_EQ(lua, source.code);
  }
  if (cart.same_label) {
    EXPECT_EQ(ours.label, source.label);
  }
}

TEST(RealCarts, TableNamesEveryCartPicture) {
  for (const auto& entry : std::filesystem::directory_iterator(carts(""))) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".png")) continue;
    EXPECT_TRUE(std::any_of(std::begin(REAL_CARTS), std::end(REAL_CARTS), [&](const RealCart& c) { return name == c.png; }))
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Carts, RealCartTest, ::testing::ValuesIn(REAL_CARTS), [](const auto& info) {
  std::string name = info.param.png;
  name = name.substr(0, name.find(".p8.png"));
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
