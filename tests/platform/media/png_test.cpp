/*
 * Checks PNG decoding, encoding and file access against pictures whose pixels are known in
 * advance. For the formats, one formula produces the raw samples and a second one the colour they
 * must decode to; craft turns the first into a file and the tests compare pixel by pixel with the
 * second. The damage tests start from a good noise picture and break one thing at a time, once as
 * RGBA and once with a palette. The encoder is judged by decoding its output again, so a decoder
 * fault can surface there too.
 */
#include "platform/media/png.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "png_craft.h"
#include "support/temp_home.h"

namespace {

using platform::media::Image;
using platform::media::Rgba;
using media_test::Bytes;
using media_test::CraftedPng;

// The formulas below rely on this size: at x = 8 the alpha 255 - 25 * x is 55 and 20 * x + y stays
// at or below 166. A picture wider than 11 would make that alpha negative and wrap it.
constexpr int W = 9;  // odd sizes: partial bytes at low bit depths, all seven interlace passes
constexpr int H = 7;

Rgba grey(int v, int a = 255) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
          static_cast<std::uint8_t>(a)};
}

// Red is i * 37 cut to a byte; as 37 is odd, 256 entries give 256 different reds and a wrong index
// cannot go unnoticed. Entry 7 is 259, stored as 3, then 178 and 38.
Bytes palette_bytes(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) {
    p.push_back(static_cast<std::uint8_t>(i * 37));
    p.push_back(static_cast<std::uint8_t>(255 - i * 11));
    p.push_back(static_cast<std::uint8_t>(i * 5 + 3));
  }
  return p;
}
// Repeats the arithmetic of palette_bytes for a single entry, so the two must change together.
Rgba palette_colour(int i, int a = 255) {
  return {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
          static_cast<std::uint8_t>(i * 5 + 3), static_cast<std::uint8_t>(a)};
}

// One PNG flavour. The first five fields, with plte, trns and extra, describe the file that goes
// in, and expect alone describes the picture that must come out.
struct FormatCase {
  const char* name;
  int color_type;
  int bit_depth;
  bool interlaced;
  // Raw value of channel c at the file's own bit depth, not scaled to 8 bits. For palette types it
  // is the index.
  std::function<std::uint16_t(int x, int y, int c)> sample;
  std::function<Rgba(int x, int y)> expect;
  Bytes plte;
  Bytes trns;
  std::vector<std::pair<std::string, Bytes>> extra;
};

// Makes the narrowing explicit, since brace initialisation of Rgba rejects a plain int that may
// not fit a byte.
std::uint8_t b(int v) { return static_cast<std::uint8_t>(v); }

std::vector<FormatCase> format_cases() {
  const Bytes trns4 = {0, 40, 128, 255, 7};  // shorter than the palette: the rest stay opaque
  // Low grey depths are stretched to the full range: 2-bit values times 85 and 4-bit values times
  // 17 both end at 255. The 16-bit samples are 257 * v, whose high and low bytes both equal v, so
  // dropping the low byte and proper rounding give the same answer.
  return {
      {"grey1", 0, 1, false, [](int x, int y, int) { return (x + y) % 2; },
       [](int x, int y) { return grey((x + y) % 2 * 255); }, {}, {}, {}},
      {"grey2_interlaced", 0, 2, true, [](int x, int y, int) { return (x + 2 * y) % 4; },
       [](int x, int y) { return grey((x + 2 * y) % 4 * 85); }, {}, {}, {}},
      {"grey4", 0, 4, false, [](int x, int y, int) { return (3 * x + y) % 16; },
       [](int x, int y) { return grey((3 * x + y) % 16 * 17); }, {}, {}, {}},
      {"grey8_trns", 0, 8, false, [](int x, int y, int) { return (30 * x + 5 * y) % 256; },
       [](int x, int y) {
         // The transparent grey is the 16-bit value in the tRNS bytes {0, 35}. At this picture
         // size only pixel (1, 1) has it, 30 + 5.
         const int v = (30 * x + 5 * y) % 256;
         return grey(v, v == 35 ? 0 : 255);
       },
       {}, {0, 35}, {}},
      {"grey16", 0, 16, false, [](int x, int y, int) { return 257 * (20 * x + y); },
       [](int x, int y) { return grey(20 * x + y); }, {}, {}, {}},
      {"grey_alpha8", 4, 8, false, [](int x, int y, int c) { return c == 0 ? 20 * x + y : 255 - 25 * x; },
       [](int x, int y) { return grey(20 * x + y, 255 - 25 * x); }, {}, {}, {}},
      {"rgb8_trns", 2, 8, false, [](int x, int y, int c) { return c == 0 ? 20 * x : c == 1 ? 30 * y : 7; },
       [](int x, int y) { return Rgba{b(20 * x), b(30 * y), 7, b(x == 1 && y == 1 ? 0 : 255)}; },
       {}, {0, 20, 0, 30, 0, 7}, {}},
      {"rgb8_gamma", 2, 8, false, [](int x, int y, int c) { return (x * 29 + y * 7 + c * 50) % 256; },
       [](int x, int y) {
         // The file carries a gAMA chunk, yet the samples are expected back unchanged: the decoder
         // must not apply gamma correction.
         return Rgba{b((x * 29 + y * 7) % 256), b((x * 29 + y * 7 + 50) % 256), b((x * 29 + y * 7 + 100) % 256), 255};
       },
       {}, {}, {{"gAMA", {0, 1, 0x86, 0xa0}}}},
      {"rgb16_interlaced", 2, 16, true, [](int x, int y, int c) { return 257 * ((x * 29 + y * 7 + c * 50) % 256); },
       [](int x, int y) {
         return Rgba{b((x * 29 + y * 7) % 256), b((x * 29 + y * 7 + 50) % 256), b((x * 29 + y * 7 + 100) % 256), 255};
       }, {}, {}, {}},
      {"rgba8_interlaced", 6, 8, true, [](int x, int y, int c) { return (x * 13 + y * 41 + c * 60) % 256; },
       [](int x, int y) {
         // Each channel is 60 above the one before, so swapped channels show. Pixel (2, 1) gives
         // 67, 127, 187, 247.
         const int v = x * 13 + y * 41;
         return Rgba{b(v % 256), b((v + 60) % 256), b((v + 120) % 256), b((v + 180) % 256)};
       }, {}, {}, {}},
      {"rgba16", 6, 16, false, [](int x, int y, int c) { return 257 * ((x * 13 + y * 41 + c * 60) % 256); },
       [](int x, int y) {
         const int v = x * 13 + y * 41;
         return Rgba{b(v % 256), b((v + 60) % 256), b((v + 120) % 256), b((v + 180) % 256)};
       }, {}, {}, {}},
      {"palette1", 3, 1, false, [](int x, int y, int) { return (x + y) % 2; },
       [](int x, int y) { return palette_colour((x + y) % 2); }, palette_bytes(2), {}, {}},
      {"palette4_trns", 3, 4, false, [](int x, int y, int) { return (x + 2 * y) % 12; },
       [trns4](int x, int y) {
         // trns4 covers indices 0 to 4, so index 4 has alpha 7 and index 5 is opaque. The lambda
         // holds its own copy because it outlives this function's local.
         const int i = (x + 2 * y) % 12;
         return palette_colour(i, i < 5 ? trns4[i] : 255);
       },
       palette_bytes(12), trns4, {}},
      {"palette8_interlaced", 3, 8, true, [](int x, int y, int) { return (17 * x + 31 * y) % 200; },
       [](int x, int y) { return palette_colour((17 * x + 31 * y) % 200); }, palette_bytes(200), {}, {}},
  };
}

Bytes craft(const FormatCase& c) {
  CraftedPng p;
  p.width = W;
  p.height = H;
  p.bit_depth = c.bit_depth;
  p.color_type = c.color_type;
  p.interlaced = c.interlaced;
  const int ch = media_test::channels_of(c.color_type);
  // Row, pixel, channel is the order in which put_row indexes the samples; another nesting would
  // scramble the picture.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int k = 0; k < ch; ++k) p.samples.push_back(c.sample(x, y, k));
  p.plte = c.plte;
  p.trns = c.trns;
  p.extra_chunks = c.extra;
  return media_test::craft_png(p);
}

TEST(PngDecode, EveryColourTypeAndDepthBecomesRgba8) {
  for (const auto& c : format_cases()) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto img = platform::media::decode_png(craft(c), &error);
    ASSERT_TRUE(img) << error;
    ASSERT_EQ(img->width, W);
    ASSERT_EQ(img->height, H);
    // The size is settled before the pixel loop, so a short buffer stops the test here instead of
    // being read past its end.
    ASSERT_EQ(img->pixels.size(), static_cast<std::size_t>(W * H * 4));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Rgba got = img->pixel(x, y), want = c.expect(x, y);
        ASSERT_EQ(got, want) << "at " << x << "," << y << ": got " << int(got.r) << " " << int(got.g) << " "
                             << int(got.b) << " " << int(got.a);
      }
  }
}

TEST(PngDecode, IndexedGivesRawIndicesAndFullPalette) {
  for (const auto& c : format_cases()) {
    // Only colour type 3 has indices to return; the refusal of others has its own test.
    if (c.color_type != 3) continue;
    SCOPED_TRACE(c.name);
    auto img = platform::media::decode_png_indexed(craft(c));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, W);
    ASSERT_EQ(img->height, H);
    ASSERT_EQ(img->indices.size(), static_cast<std::size_t>(W * H));
    // The palette is filled up to 256 entries so that an index byte cannot point outside it, while
    // palette_size keeps the number of PLTE triples.
    ASSERT_EQ(img->palette.size(), 256u);
    EXPECT_EQ(img->palette_size, static_cast<int>(c.plte.size() / 3));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int i = img->indices[static_cast<std::size_t>(y * W + x)];
        // Indices are not stretched the way grey values are: a 4-bit index 11 stays 11.
        ASSERT_EQ(i, c.sample(x, y, 0)) << x << "," << y;
        ASSERT_EQ(img->palette[static_cast<std::size_t>(i)], c.expect(x, y));
      }
    // The largest palette in the table has 200 entries, so 255 is padding in each case and has to
    // be opaque black.
    EXPECT_EQ(img->palette[255], (Rgba{0, 0, 0, 255}));
  }
}

TEST(PngDecode, IndexedRefusesPicturesWithoutPalette) {
  platform::LogCapture log;
  std::string error;
  // Takes the first row of the table, a grey picture; a palette row put in front of it would
  // defeat this test.
  EXPECT_FALSE(platform::media::decode_png_indexed(craft(format_cases()[0]), &error));
  EXPECT_EQ(error, "not a palette png");
  EXPECT_TRUE(log.contains("PNG: cannot decode"));
}

TEST(PngDecode, ListingSheetIndicesMatchItsColours) {
  const std::string path = testsupport::shared_testdata("listing/splore_mphelp_top.pip.png");
  // Loads one file through both decoders and holds them against each other: looking up a pixel's
  // index in the palette must give the colour the RGBA decoder reports.
  auto indexed = platform::media::load_png_indexed(path);
  auto rgba = platform::media::load_png(path);
  ASSERT_TRUE(indexed);
  ASSERT_TRUE(rgba);
  ASSERT_EQ(indexed->width, 1024);
  ASSERT_EQ(indexed->height, 544);
  ASSERT_EQ(rgba->width, 1024);
  ASSERT_EQ(rgba->height, 544);
  ASSERT_GT(indexed->palette_size, 1);
  int distinct_green = 0;
  std::vector<bool> seen(256);
  for (int y = 0; y < 544; ++y)
    for (int x = 0; x < 1024; ++x) {
      const int i = indexed->indices[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)];
      // Stricter than the 256 entries of the table: a stored picture must not use the padding
      // behind its real colours.
      ASSERT_LT(i, indexed->palette_size);
      const Rgba c = rgba->pixel(x, y);
      ASSERT_EQ(indexed->palette[static_cast<std::size_t>(i)], c) << x << "," << y;
      // Counts each green level once. The comma joins both updates under the one if.
      if (!seen[c.g]) ++distinct_green, seen[c.g] = true;
    }
  EXPECT_GT(distinct_green, 16);  // thumbnails and text strips, not a blank sheet
}

TEST(PngDecode, RealCartPicture) {
  auto img = platform::media::load_png(testsupport::shared_testdata("carts/pglira_jojo.p8.png"));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 160);
  EXPECT_EQ(img->height, 205);
}

Bytes noise_png(int w, int h, int color_type = 6) {
  CraftedPng p;
  p.width = w;
  p.height = h;
  p.color_type = color_type;
  if (color_type == 3) p.plte = palette_bytes(256);
  // The fixed seed makes the file identical on each run, so the damage offsets keep hitting the
  // same bytes. Noise also compresses badly, which keeps IDAT long enough to be cut and flipped in
  // the middle.
  std::mt19937 rng(7);
  for (int i = 0; i < w * h * media_test::channels_of(color_type); ++i)
    p.samples.push_back(static_cast<std::uint16_t>(rng() % 256));
  return media_test::craft_png(p);
}

// Recomputes the checksum of a chunk whose body was altered, so that the decoder gets past the CRC
// check and meets the damage itself. chunk_at is the offset of the length field, and that length
// must still be right: the rebuilt chunk has the same 12 + len bytes and is copied over the old
// one.
Bytes with_fixed_crc(Bytes png, long chunk_at) {
  const std::uint32_t len = (std::uint32_t{png[chunk_at]} << 24) | (std::uint32_t{png[chunk_at + 1]} << 16) |
                            (std::uint32_t{png[chunk_at + 2]} << 8) | png[chunk_at + 3];
  const Bytes body(png.begin() + chunk_at + 8, png.begin() + chunk_at + 8 + len);
  const std::string type(png.begin() + chunk_at + 4, png.begin() + chunk_at + 8);
  const Bytes fixed = media_test::chunk(type, body);
  std::copy(fixed.begin(), fixed.end(), png.begin() + chunk_at);
  return png;
}

// Both decoders on a damaged RGBA picture and a damaged palette picture.
class BrokenPng : public testing::TestWithParam<int> {};

// Shows first that the undamaged picture decodes, so that a later refusal can only come from the
// damage.
TEST_P(BrokenPng, GivesNothingAndALogLine) {
  const bool palette = GetParam() == 3;
  const Bytes good = noise_png(64, 48, GetParam());
  ASSERT_TRUE(platform::media::decode_png(good));
  ASSERT_EQ(platform::media::decode_png_indexed(good).has_value(), palette);
  const long ihdr = media_test::find_chunk(good, "IHDR");
  const long idat = media_test::find_chunk(good, "IDAT");
  const long iend = media_test::find_chunk(good, "IEND");
  ASSERT_GT(idat, 0);
  // Holds because craft_png writes a single IDAT directly in front of IEND; the 12 bytes are the
  // chunk's own length, type and CRC.
  const long idat_len = iend - idat - 12;
  auto cut = [&](long n) { return Bytes(good.begin(), good.begin() + n); };
  // XOR with a non-zero constant always changes the byte, whatever it was.
  auto flip = [&](long at) {
    Bytes b = good;
    b[static_cast<std::size_t>(at)] ^= 0x5a;
    return b;
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  // craft_png leaves out an empty PLTE, so this file has correct framing and lacks nothing but its
  // palette.
  CraftedPng no_plte;
  no_plte.width = 2;
  no_plte.height = 2;
  no_plte.color_type = 3;
  no_plte.samples = {0, 0, 0, 0};
  Bytes bad_depth = good;
  // The first 8 steps over the chunk's length and type, the second over width and height. No PNG
  // colour type allows a depth of 3, so the row also works in the palette run.
  bad_depth[static_cast<std::size_t>(ihdr + 8 + 8)] = 3;  // RGBA at 3 bits per sample
  bad_depth = with_fixed_crc(bad_depth, ihdr);

  // The offsets each pick a target: cut(33) ends right after the IHDR chunk (8 + 25 bytes), ihdr +
  // 8 + 13 is the first byte of its CRC, and iend - 1 the last byte of the IDAT CRC. idat_len - 2
  // falls in the 4-byte checksum that closes the zlib stream. The size rows need only a header,
  // though 12000 x 12000 would take 576 MB as RGBA.
  const struct {
    const char* name;
    Bytes data;
    const char* reason;  // fragment of the error, or "" for any
  } cases[] = {
      {"empty", {}, "not a png"},
      {"text", text("hello, this is not a picture at all"), "not a png"},
      {"gif", text("GIF89a\x01\x02\x03"), "not a png"},
      {"cut in signature", cut(5), "not a png"},
      {"signature only", cut(8), ""},
      {"cut in IHDR", cut(20), ""},
      {"cut after IHDR", cut(33), ""},
      {"cut in IDAT", cut(idat + 8 + idat_len / 2), ""},
      {"cut before IEND", cut(iend), ""},
      {"last byte missing", cut(static_cast<long>(good.size()) - 1), ""},
      {"IHDR CRC", flip(ihdr + 8 + 13), ""},
      {"IDAT CRC", flip(iend - 1), ""},
      {"IDAT zlib header", with_fixed_crc(flip(idat + 8), idat), ""},
      {"IDAT data", with_fixed_crc(flip(idat + 8 + idat_len / 2), idat), ""},
      {"IDAT checksum", with_fixed_crc(flip(idat + 8 + idat_len - 2), idat), ""},
      {"IHDR bit depth", bad_depth, ""},
      {"palette without PLTE", media_test::craft_png(no_plte), ""},
      {"zero width", media_test::ihdr_only(0, 10), ""},
      {"too wide", media_test::ihdr_only(20000, 1), "too large"},
      {"too many pixels", media_test::ihdr_only(12000, 12000), "too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(platform::media::decode_png(c.data, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(log.contains("PNG: cannot decode")) << error;
    EXPECT_FALSE(platform::media::decode_png_indexed(c.data, &error));
    // In the RGBA run the indexed decoder may refuse for want of a palette, so its reason is
    // compared only here. ihdr_only writes colour type 6, which means the size limit has to be
    // reported before the missing palette.
    if (palette) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

// The parameter is the PNG colour type itself, and the lambda turns it into a readable test name.
INSTANTIATE_TEST_SUITE_P(ColourTypes, BrokenPng, testing::Values(6, 3),
                         [](const auto& info) { return info.param == 3 ? "Palette" : "Rgba"; });

TEST(PngDecode, UnreadableFiles) {
  platform::LogCapture log;
  const std::string dir = testsupport::make_temp_dir("png");
  std::string error;
  EXPECT_FALSE(platform::media::load_png(dir + "/missing.png", &error));
  EXPECT_EQ(error, "no such file or directory");
  // Only some error is required here, not a particular text.
  EXPECT_FALSE(platform::media::load_png(dir, &error));  // a folder
  EXPECT_FALSE(error.empty());
  const Bytes good = noise_png(8, 8);
  const std::string half = dir + "/half.png";
  // Half a file still starts with a valid signature, so it is the decoder that fails, and the log
  // has to name the path.
  ASSERT_TRUE(platform::fs::write_bytes(half, std::span(good).first(good.size() / 2)));
  EXPECT_FALSE(platform::media::load_png(half, &error));
  EXPECT_TRUE(log.contains(half));
}

Image random_image(int w, int h, unsigned seed) {
  Image img(w, h);
  std::mt19937 rng(seed);
  // Alpha is random as well, so any premultiplying on the way would lose colour bits and break the
  // exact comparison.
  for (auto& v : img.pixels) v = static_cast<std::uint8_t>(rng());
  // Fully transparent pixels keep their colour: straight alpha is stored as is.
  img.set_pixel(0, 0, {200, 100, 50, 0});
  return img;
}

TEST(PngEncode, RoundTripIsExact) {
  // A single pixel, odd sides, and a wide flat picture; the seed comes from the size, 37023 for
  // 37x23.
  for (auto [w, h] : {std::pair{1, 1}, {37, 23}, {300, 2}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Image img = random_image(w, h, static_cast<unsigned>(w * 1000 + h));
    auto png = platform::media::encode_png(img);
    ASSERT_TRUE(png);
    auto back = platform::media::decode_png(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels, img.pixels);
  }
}

TEST(PngEncode, SaveReplacesFileAndFailureKeepsOldOne) {
  const std::string dir = testsupport::make_temp_dir("png");
  const std::string path = dir + "/bezel.png";
  // The two sizes differ, so reading back the second picture proves that nothing of the first is
  // left in the file.
  const Image first = random_image(16, 9, 1), second = random_image(5, 5, 2);
  ASSERT_TRUE(platform::media::save_png(first, path));
  ASSERT_TRUE(platform::media::save_png(second, path));
  auto back = platform::media::load_png(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, second.pixels);

  platform::LogCapture log;
  std::string error;
  Image broken = second;
  // A 5x5 picture needs 100 bytes. Encoding has to refuse before the target is touched, which the
  // reload further down confirms.
  broken.pixels.resize(7);  // does not match its size
  EXPECT_FALSE(platform::media::save_png(broken, path, &error));
  EXPECT_FALSE(platform::media::save_png(Image(), path, &error));
  EXPECT_EQ(error, "invalid image");
  EXPECT_TRUE(log.contains("PNG: cannot encode"));
  back = platform::media::load_png(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, second.pixels);

  // Here the picture is valid and the folder is missing, so the message must be that of the file
  // system and not the encoder's.
  EXPECT_FALSE(platform::media::save_png(second, dir + "/no/such/folder/x.png", &error));
  EXPECT_EQ(error, "no such file or directory");
}

}  // namespace
