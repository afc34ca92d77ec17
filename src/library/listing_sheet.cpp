/*
 * Reads cart records back out of a picture whose pixel values carry text. The overload taking PNG
 * bytes decodes them and passes the picture to the other one, which walks the cells, reads each
 * cell's lines through sheet_line and crops its thumbnail. No state is kept between calls.
 */
#include "library/listing_sheet.h"

#include "library/favourites_item.h"
#include "platform/media/png.h"
#include "platform/sys/log.h"

namespace library {

using platform::media::Image;

std::string sheet_line(const Image& sheet, int row, int column, int k) {
  const int x0 = SHEET_CELL_WIDTH * column;
  // Row 1, k 2 gives 136 + 128 + 2 = 266, the third text line under the second row of thumbnails.
  const int y = SHEET_CELL_HEIGHT * row + SHEET_THUMBNAIL + k;
  std::string bytes;
  for (int x = 0; x < SHEET_CELL_WIDTH; ++x) {
    const std::uint8_t g = sheet.pixel(x0 + x, y).g;  // outside the picture: 0
    if (g == 0) break;
    bytes.push_back(char(g));
  }
  return std::string(trim(bytes));
}

namespace {

// Split at every single space: consecutive spaces give empty fields.
std::vector<std::string> split_spaces(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    // The piece is stored before the end test, so even an empty line yields one field and
    // fields[0] can be read unchecked.
    fields.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return fields;
}

}  // namespace

std::vector<CartRecord> decode_listing_sheet(const Image& sheet) {
  std::vector<CartRecord> carts;
  if (!sheet.valid() || sheet.empty()) return carts;
  // The division drops an incomplete row at the bottom: a height of 300 gives 2 rows.
  const int rows = sheet.height / SHEET_CELL_HEIGHT;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < SHEET_COLUMNS; ++c) {
      const std::string first = sheet_line(sheet, r, c, 0);
      if (first.empty()) continue;
      const std::vector<std::string> fields = split_spaces(first);
      CartRecord cart;
      cart.cat_id = fields[0];
      cart.post_id = fields.size() > 1 ? fields[1] : std::string();
      // Fields are taken by position, so the empty ones split_spaces keeps count too.
      if (fields.size() > 5) cart.datetime = fields[5] + " " + (fields.size() > 6 ? fields[6] : std::string());
      cart.title = sheet_line(sheet, r, c, 1);
      cart.author = sheet_line(sheet, r, c, 2);
      cart.filename = sheet_line(sheet, r, c, 3);
      cart.basename = sheet_line(sheet, r, c, 4);
      cart.thumbnail = std::make_shared<const Image>(
          platform::media::crop(sheet, SHEET_CELL_WIDTH * c, SHEET_CELL_HEIGHT * r, SHEET_THUMBNAIL, SHEET_THUMBNAIL));
      carts.push_back(std::move(cart));
    }
  }
  return carts;
}

std::vector<CartRecord> decode_listing_sheet(std::span<const std::uint8_t> png) {
  std::string error;
  auto sheet = platform::media::decode_png(png, &error);
  if (!sheet) {
    platform::log("SploreImporter: the listing sheet is not a picture: " + error);
    return {};
  }
  return decode_listing_sheet(*sheet);
}

}  // namespace library
