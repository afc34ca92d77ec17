#pragma once
// The BBS cart lister's answer: a PNG sheet 8 cells wide, each cell 128 x 136 pixels holding a
// cart's 128 x 128 thumbnail and, in the green channel of the five pixel rows under it, the
// cart's metadata as text lines (post ids, title, author, file name, base name).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/cart_record.h"
#include "platform/media/image.h"

namespace library {

inline constexpr int SHEET_COLUMNS = 8;
inline constexpr int SHEET_CELL_WIDTH = 128;
inline constexpr int SHEET_CELL_HEIGHT = 136;
inline constexpr int SHEET_THUMBNAIL = 128;
inline constexpr int SHEET_LINES = 5;

// Line k of the cell at (row, column): the green values of its pixels from the left, up to 128,
// before the first 0, as UTF-8 text trimmed at both ends.
std::string sheet_line(const platform::media::Image& sheet, int row, int column, int k);
// The carts of a sheet, row by row and left to right; cells with an empty first line are skipped.
std::vector<CartRecord> decode_listing_sheet(const platform::media::Image& sheet);
// The same from the PNG bytes; a body that is not a PNG gives no carts (and a log line).
std::vector<CartRecord> decode_listing_sheet(std::span<const std::uint8_t> png);

}  // namespace library
