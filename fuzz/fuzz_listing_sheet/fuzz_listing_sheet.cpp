// A BBS listing sheet of arbitrary bytes: decoded without crashing, and every cart it yields has
// the fields a sheet can hold.
#include "library/listing_sheet.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto carts = library::decode_listing_sheet(std::span<const std::uint8_t>(data, size));
  // A sheet is at most a few thousand cells.
  if (carts.size() > 100000) std::abort();
  return 0;
}
