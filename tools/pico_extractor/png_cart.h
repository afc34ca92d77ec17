#pragma once
// The cart picture: PNG decoding to 8-bit RGBA, the bytes hidden in the two lowest bits of each
// channel, the cart layout and its SHA-1 digest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pico_extractor {

// Memory image areas.
constexpr std::size_t K_MEM_SPRITES_ADDR = 0;
constexpr std::size_t K_MEM_MAP_ADDR = 8192;
constexpr std::size_t K_MEM_FLAG_ADDR = 12288;
constexpr std::size_t K_MEM_MUSIC_ADDR = 12544;
constexpr std::size_t K_MEM_SFX_ADDR = 12800;

// Cart layout of the hidden bytes.
constexpr std::size_t CART_SIZE = 32768;
constexpr std::size_t MEM_IMAGE_SIZE = 0x4300;
constexpr std::size_t CODE_ADDR = 0x4300;
constexpr std::size_t CODE_SIZE = CART_SIZE - CODE_ADDR;
constexpr std::size_t DIGEST_ADDR = 32774;
constexpr std::size_t DIGEST_SIZE = 20;
constexpr std::size_t DIGEST_END = DIGEST_ADDR + DIGEST_SIZE;

// A cart picture is 160 x 205. Pictures of more pixels than this are refused from their header,
// before anything is decoded, so a hostile header cannot make us allocate gigabytes.
constexpr std::size_t DEFAULT_MAX_PIXELS = std::size_t{1} << 24;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top

  std::size_t pixel_count() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
};

// Decodes a PNG of any colour type and depth into 8-bit RGBA (16-bit channels keep their high byte,
// no gamma conversion). Returns false for anything that is not a complete, valid PNG; `too_large`
// (when given) is then set when the header alone ruled it out, claiming more than `max_pixels` or
// more pixel data than the file's compressed bytes can hold, and `out` then holds the claimed
// width and height (and no pixels).
bool decode_png(std::span<const std::uint8_t> data, Picture& out, std::size_t max_pixels = DEFAULT_MAX_PIXELS,
                bool* too_large = nullptr);

// One byte per pixel in reading order: blue, green, red, alpha bit pairs from the lowest up.
std::vector<std::uint8_t> extract_hidden_bytes(const Picture& picture);

enum class DigestState { ABSENT, MATCH, MISMATCH };

struct DigestCheck {
  DigestState state = DigestState::ABSENT;
  std::array<std::uint8_t, DIGEST_SIZE> calculated{};
  std::array<std::uint8_t, DIGEST_SIZE> stored{};
};

// Compares the stored digest (when the bytes reach that far and it is not all zero) with the
// SHA-1 of the cart proper.
DigestCheck check_digest(std::span<const std::uint8_t> hidden);

std::array<std::uint8_t, DIGEST_SIZE> sha1(std::span<const std::uint8_t> data);

std::string to_hex(std::span<const std::uint8_t> bytes);

enum class CodeFormat { MINI, PXA, RAW };

// Tells the code area's format from its first four bytes.
CodeFormat detect_code_format(std::span<const std::uint8_t> code_area);

}  // namespace pico_extractor
