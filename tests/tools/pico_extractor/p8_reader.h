#pragma once
// A small reader of .p8 text carts for the tests: the code text and the memory image
// (sprites, map, flags, music, sound effects) that the sections describe.
#include <cstdint>
#include <string>
#include <vector>

namespace p8read {

constexpr std::size_t MEM_SIZE = 0x4300;

struct P8Cart {
  bool ok = false;
  std::string error;
  std::string code;                 // text of the __lua__ section without its closing line feed
  std::vector<std::uint8_t> mem;    // MEM_SIZE bytes; left-out lines keep the console's defaults
  std::vector<std::string> label;   // lines of the __label__ section
  std::vector<std::string> section_order;
};

P8Cart read_p8(const std::string& text);

}  // namespace p8read
