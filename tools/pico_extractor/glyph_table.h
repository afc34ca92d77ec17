#pragma once
// PICO-8's character set as UTF-8 text.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pico_extractor {

// Text of each code byte; 0 gives nothing.
extern const std::array<std::string_view, 256> PICO8_GLYPHS;

// Replaces every byte by its glyph; zero bytes vanish.
std::string pico8_to_utf8(std::span<const std::uint8_t> code);

}  // namespace pico_extractor
