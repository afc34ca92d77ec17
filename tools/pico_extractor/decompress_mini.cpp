#include "pico_extractor/decompress_mini.h"

#include <algorithm>

namespace pico_extractor {

namespace {

constexpr std::size_t MINI_HEADER_SIZE = 8;
constexpr std::size_t LEGACY_TAIL_WINDOW = 150;
constexpr std::string_view LEGACY_TAIL_START = "if(_update60)_update=function()_update60(";
constexpr std::string_view LEGACY_TAIL_END = ")_update60()end";
constexpr std::string_view LEGACY_TAIL_MIDDLE = ")(_abdenopstu";

}  // namespace

std::vector<std::uint8_t> decompress_mini(std::span<const std::uint8_t> code_area, std::ostream* diag) {
  if (code_area.size() >= 6 && diag) {
    *diag << "Decompressed Size target: " << ((code_area[4] << 8) | code_area[5]) << "\n";
  }
  std::vector<std::uint8_t> out;
  // Each pair of input bytes yields at most 17 output bytes.
  out.reserve(code_area.size() * 2);
  std::size_t pos = MINI_HEADER_SIZE;
  const std::size_t end = code_area.size();
  while (pos < end) {
    const std::uint8_t c = code_area[pos++];
    if (c == 0) {
      if (pos >= end) break;
      const std::uint8_t d = code_area[pos++];
      if (d == 0) break;
      out.push_back(d);
    } else if (c < 60) {
      out.push_back(static_cast<std::uint8_t>(MINI_TABLE[c - 1]));
    } else {
      if (pos >= end) break;
      const std::uint8_t d = code_area[pos++];
      const std::size_t count = static_cast<std::size_t>(d >> 4) + 2;
      const std::size_t offset = (static_cast<std::size_t>(c - 60) << 4) + (d & 15);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t size = out.size();
        out.push_back(offset == 0 || offset > size ? 0 : out[size - offset]);
      }
    }
  }
  return _clean_legacy_code(std::move(out));
}

std::vector<std::uint8_t> _clean_legacy_code(std::vector<std::uint8_t> code) {
  code.erase(std::find(code.begin(), code.end(), std::uint8_t{0}), code.end());

  const std::string_view text(reinterpret_cast<const char*>(code.data()), code.size());
  if (text.size() < LEGACY_TAIL_START.size() + LEGACY_TAIL_END.size()) return code;
  if (!text.ends_with(LEGACY_TAIL_END)) return code;
  const std::size_t end_at = text.size() - LEGACY_TAIL_END.size();
  const std::size_t window_start = text.size() > LEGACY_TAIL_WINDOW ? text.size() - LEGACY_TAIL_WINDOW : 0;

  // The middle must run from the end of the opening text to the closing text in allowed
  // characters only, so only the last disallowed character before the closing text matters.
  std::size_t middle_from = end_at;
  while (middle_from > window_start && LEGACY_TAIL_MIDDLE.find(text[middle_from - 1]) != std::string_view::npos) {
    --middle_from;
  }
  // Earliest start p in the window whose opening text ends inside [middle_from, end_at].
  for (std::size_t p = window_start; p + LEGACY_TAIL_START.size() <= end_at; ++p) {
    const std::size_t opening_end = p + LEGACY_TAIL_START.size();
    if (opening_end < middle_from) continue;
    if (text.compare(p, LEGACY_TAIL_START.size(), LEGACY_TAIL_START) == 0) {
      code.resize(p);
      break;
    }
  }
  return code;
}

}  // namespace pico_extractor
