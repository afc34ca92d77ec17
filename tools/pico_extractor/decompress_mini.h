#pragma once
// The old ":c:" code compression of early PICO-8 versions.
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace pico_extractor {

// Byte values 1..59 stand for these characters; 0 gives nothing.
constexpr std::string_view MINI_TABLE =
    "\n 0123456789abcdefghijklmnopqrstuvwxyz!#%(){}[]<>+=/*:;.,~_";
static_assert(MINI_TABLE.size() == 59);

// Decodes a whole ":c:" code area (header included) and cleans the result. Prints the declared
// size to `diag` when given. Stops where the input ends; never reads outside it.
std::vector<std::uint8_t> decompress_mini(std::span<const std::uint8_t> code_area, std::ostream* diag = nullptr);

// Cuts the code at its first zero byte and drops the update tail that old versions appended.
std::vector<std::uint8_t> _clean_legacy_code(std::vector<std::uint8_t> code);

}  // namespace pico_extractor
