// The real program: arguments, diagnostic lines, files written and exit status.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cart_fixtures.h"
#include "p8_reader.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests start the built program, so it has to be built before they run.
const std::string TOOL = std::string(TINDRAL_BUILD_DIR) + "/bin/pico_extractor";

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// `as`: words put before the program (another user, a time limit).
ToolRun run_tool(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& as = "") {
  using platform::process::shell_quote;
  // `exec` puts the program in the shell's place, so the exit status is not the shell's own. `as`
  // stays unquoted because it is several words, and it must end with a space. The program does not
  // start if the folder cannot be entered.
  std::string command = "cd " + shell_quote(cwd) + " && exec " + as + shell_quote(exe);
  for (const std::string& a : args) command += " " + shell_quote(a);
  const auto result = platform::process::run(command);
  // Tells a command that could not be launched from a tool that ran and failed.
  EXPECT_TRUE(result.started);
  return {result.exit_code, result.out, result.err};
}

// The line feed at the end of the text adds no empty last line, while empty lines in between are
// kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string as_string(const Bytes& b) { return {b.begin(), b.end()}; }

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a path that itself contains the placeholder is
  // not replaced again. `from` must not be empty, or the loop would not end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

std::string hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < size; ++i) {
    s += DIGITS[data[i] >> 4];
    s += DIGITS[data[i] & 15];
  }
  return s;
}

// Hashes the same 32768 bytes as store_digest, in the lower-case digits the tool prints. `hidden`
// must be at least that long.
std::string sha1_hex(const Bytes& hidden) {
  std::uint8_t digest[20];
  unsigned int length = 0;
  EVP_Digest(hidden.data(), 32768, digest, &length, EVP_sha1(), nullptr);
  return hex(digest, 20);
}

// Expected lines must appear in this order (other lines may come between).
void expect_in_order(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  // `at` moves forward across all expected lines and never back. A line that has been matched is
  // used up, so expecting the same text twice needs two such lines in the output.
  std::size_t at = 0;
  for (const std::string& line : expected) {
    while (at < got.size() && got[at] != line) ++at;
    // The assertion leaves this helper alone; the calling test goes on with its other checks.
    ASSERT_LT(at, got.size()) << "missing or out of order: \"" << line << "\"";
    ++at;
  }
}

// ---- fixtures ----

Bytes plain_code(std::string_view text) { return cartfix::bytes_of(text); }

// A standard 160 x 205 cart. With `digest` false the stored digest stays all zero, a form the tool
// is expected to accept without a word about integrity.
Bytes cart(const Bytes& code_area, bool digest = true, const cartfix::BaseColour& base = {}) {
  Bytes hidden = cartfix::make_hidden(code_area);
  // The pattern must be in place before the digest is taken. Byte 100 becomes 700 cut to eight
  // bits, which is 188.
  for (std::size_t i = 0; i < 0x2000; ++i) hidden[i] = static_cast<std::uint8_t>(i * 7);  // some sprites
  if (digest) cartfix::store_digest(hidden);
  return cartfix::make_cart_png(hidden, 160, 205, base);
}

Bytes real_cart(const std::string& name) {
  const std::string data = testsupport::read_file(testsupport::shared_testdata("carts/" + name));
  return {data.begin(), data.end()};
}

// A 73-character ending that the tool is expected to strip from the code it writes.
const std::string TAIL = "if(_update60)_update=function()_update60()_update_buttons()_update60()end";

// ---- the edge cases of one cart, through the real program ----

struct EdgeCase {
  const char* name;
  // A function, so the picture is built when its case runs.
  std::function<Bytes()> png;
  std::vector<std::string> lines;  // "{P}" stands for the cart's path
  // Searched for as plain text anywhere in the output; "{P}" is not replaced here.
  std::vector<std::string> absent;
  // Runs last, once the output has been compared, and looks into the files written next to the
  // cart.
  std::function<void(const std::string& path)> check;
};

// Each case must end with status 0, print nothing on the error stream and leave all four output
// files; the table lists what else is particular to it.
std::vector<EdgeCase> edge_cases() {
  return {
      {"standard_picture",
       [] { return cart(plain_code("print(1)")); },
       {"Processing: {P}", "Image Size: 160 x 205 (32800 pixels)", "Integrity check passed (SHA1 match).",
        "Saved raw data to: {P}.bin", "Saved RAM (GFX/SFX) to: {P}.ram.bin", "Code Section Header (hex): 7072696e74283129",
        "Detected Raw Code", "Saved Lua Code (UTF-8) to: {P}.lua", "Saved complete P8 cart to: {P}.p8"},
       {},
       [](const std::string& p) {
         const std::string bin = testsupport::read_file(p + ".bin");
         // Asserted first, since the next line indexes into the data.
         ASSERT_EQ(bin.size(), 32800u);
         EXPECT_EQ(static_cast<std::uint8_t>(bin[100]), static_cast<std::uint8_t>(100 * 7));
         // The RAM file is the part in front of the code area: 0x4300 is 17152.
         EXPECT_EQ(testsupport::read_file(p + ".ram.bin"), bin.substr(0, 17152));
         EXPECT_EQ(testsupport::read_file(p + ".lua"), "print(1)");
         // The text cart is read back with the tests' own reader, so its sections must describe
         // the same memory as the hidden bytes, not merely look right.
         const auto p8 = p8read::read_p8(testsupport::read_file(p + ".p8"));
         ASSERT_TRUE(p8.ok) << p8.error;
         EXPECT_EQ(p8.code, "print(1)");
         EXPECT_EQ(as_string(p8.mem), bin.substr(0, 17152));
       }},
      {"all_zero_digest",
       [] { return cart(plain_code("print(1)"), false); },
       {"Image Size: 160 x 205 (32800 pixels)", "Saved raw data to: {P}.bin", "Saved RAM (GFX/SFX) to: {P}.ram.bin",
        "Saved Lua Code (UTF-8) to: {P}.lua", "Saved complete P8 cart to: {P}.p8"},
       {"Integrity check passed (SHA1 match).", "Error: Cartridge integrity check failed (SHA1 mismatch)!"},
       [](const std::string& p) { EXPECT_EQ(testsupport::read_file(p + ".lua"), "print(1)"); }},
      {"zero_padded_plain_code",
       [] { return cart(plain_code(std::string("x=1\n\0\0y=2\n", 10))); },
       {"Detected Raw Code"},
       {},
       [](const std::string& p) { EXPECT_EQ(testsupport::read_file(p + ".lua"), "x=1\ny=2\n"); }},
      {"old_format_update_tail",
       [] { return cart(cartfix::mini_code_area("x=1\n" + TAIL)); },
       {"Code Section Header (hex): 3a633a00004d0000", "Detected Compressed Code (:c:)", "Decompressed Size target: 77"},
       {},
       [](const std::string& p) {
         // The header's 0x4d, 77, counts the 4 characters of "x=1\n" and the 73 of the ending; the
         // written file holds just the 4.
         EXPECT_EQ(testsupport::read_file(p + ".lua"), "x=1\n");
         EXPECT_EQ(p8read::read_p8(testsupport::read_file(p + ".p8")).code, "x=1\n");
       }},
      {"all_zero_memory_image",
       [] { return cartfix::make_cart_png(cartfix::make_hidden(plain_code("cls()")), 160, 205); },
       {"Detected Raw Code", "Saved complete P8 cart to: {P}.p8"},
       {},
       [](const std::string& p) {
         // Zeros are not the defaults for sound and music (effects have speed 1 or 16, channels
         // are off), so those two sections must be written in full. The empty sprite, flag and map
         // sections and the black label are left out.
         std::string expected = "pico-8 cartridge // http://www.pico-8.com\nversion 43\n\n__lua__\ncls()\n__sfx__\n";
         // A row is 8 header digits and 32 notes of 5 digits, 168 in all.
         for (int i = 0; i < 64; ++i) expected += "00000000" + std::string(160, '0') + "\n";
         expected += "__music__\n";
         for (int i = 0; i < 64; ++i) expected += "00 00000000\n";
         EXPECT_EQ(testsupport::read_file(p + ".p8"), expected);
       }},
      {"label_pixel_by_distance",
       [] {
         // Pixel (16, 24) is the top left corner of the label. Its hidden byte is 0x70, so the
         // colour in the file becomes 255, 108, 36: the tool has to pick the nearest palette
         // colour, as an exact comparison would find none.
         return cart(plain_code(""), true, [](int x, int y) {
           return x == 16 && y == 24 ? cartfix::Rgba{255, 110, 38, 255} : cartfix::Rgba{0, 0, 0, 255};
         });
       },
       {"Saved complete P8 cart to: {P}.p8"},
       {},
       [](const std::string& p) {
         const auto p8 = p8read::read_p8(testsupport::read_file(p + ".p8"));
         // Stops this check before label[0] and label[1] are read from a label that is too short.
         ASSERT_EQ(p8.label.size(), 128u);
         EXPECT_EQ(p8.label[0], "p" + std::string(127, '0'));
         EXPECT_EQ(p8.label[1], std::string(128, '0'));
       }},
  };
}

TEST(ToolEdgeCases, OneCartEach) {
  for (const EdgeCase& c : edge_cases()) {
    SCOPED_TRACE(c.name);
    const std::string dir = testsupport::make_temp_dir(c.name);
    // The path is absolute, so the tool's messages repeat it exactly as the expected lines have
    // it.
    const std::string path = dir + "/cart.p8.png";
    testsupport::write_file(path, as_string(c.png()));
    const ToolRun run = run_tool(TOOL, {path}, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    const auto got = lines_of(run.out);
    std::vector<std::string> expected;
    for (const std::string& l : c.lines) expected.push_back(replace_all(l, "{P}", path));
    // Runs before the file checks, so a failure here shows which step the tool did not reach.
    expect_in_order(got, expected);
    for (const std::string& l : c.absent) EXPECT_EQ(run.out.find(l), std::string::npos) << l;
    for (const char* suffix : {".bin", ".ram.bin", ".lua", ".p8"}) EXPECT_TRUE(fs::exists(path + suffix)) << suffix;
    // An assertion that fails inside the check ends that check alone; the following cases still
    // run.
    c.check(path);
  }
}

// ---- broken input: several files per run, exit status, what is written ----

struct BrokenCase {
  const char* name;
  std::function<std::map<std::string, Bytes>()> files;  // file name -> content, in the run's folder
  // A folder with the name of an output file makes saving that file fail, even for root, whom file
  // permissions would not stop.
  std::vector<std::string> dirs;                         // folders created in the run's folder
  std::vector<std::string> args;                         // "{D}" stands for the folder
  int status;
  std::vector<std::string> lines;
  // Must be regular files afterwards, so a folder from `dirs` does not count as written.
  std::vector<std::string> written;
  // Nothing at all may exist under these names.
  std::vector<std::string> not_written;
  std::vector<std::string> absent = {};  // text that must not appear in the output
};

Bytes bad_digest_cart() {
  Bytes hidden = cartfix::make_hidden(plain_code("print(2)"));
  cartfix::store_digest(hidden);
  // Flipped after the digest was stored, so the picture is intact but its content no longer
  // matches.
  hidden[100] ^= 1;
  return cartfix::make_cart_png(hidden);
}

// The digest the tool should compute: the flip comes before the hashing here.
std::string bad_digest_calculated() {
  Bytes hidden = cartfix::make_hidden(plain_code("print(2)"));
  hidden[100] ^= 1;
  return sha1_hex(hidden);
}

// The digest held in the picture, taken from the bytes before the flip.
std::string bad_digest_stored() { return sha1_hex(cartfix::make_hidden(plain_code("print(2)"))); }

Bytes corrupt_pxa_cart() {
  // Index 400 lies outside the 256-entry table. The first literal takes 10 bits and the second 14,
  // 3 bytes together; with the 8-byte header that is the "Comp Len: 11" expected below. One byte
  // has been produced when the error comes.
  return cart(cartfix::PxaBuilder().literal('a').literal_index(400).code_area(10));
}

std::vector<BrokenCase> broken_cases() {
  const std::string all_four[] = {".bin", ".ram.bin", ".lua", ".p8"};
  // Names the four files a fully handled cart leaves, for use as either written or not written.
  auto outputs = [&](const std::string& name) {
    std::vector<std::string> v;
    for (const auto& s : all_four) v.push_back(name + s);
    return v;
  };
  std::vector<BrokenCase> cases;
  // An unreadable picture sets status 1, yet the run still reaches its closing line.
  cases.push_back({"not_a_png", [] { return std::map<std::string, Bytes>{{"junk.png", plain_code("not a picture\n")}}; },
                   {}, {"{D}/junk.png"}, 1,
                   {"Processing: {D}/junk.png", "Error: Failed to load image.", "--- Extraction Complete ---"},
                   {}, outputs("junk.png")});
  cases.push_back({"truncated_png",
                   [] {
                     Bytes png = real_cart("frozax_hello.p8.png");
                     // Half of a real cart: the signature and header are intact, the pixel data
                     // breaks off.
                     png.resize(png.size() / 2);
                     return std::map<std::string, Bytes>{{"cut.p8.png", png}};
                   },
                   {}, {"{D}/cut.p8.png"}, 1, {"Processing: {D}/cut.p8.png", "Error: Failed to load image."},
                   {}, outputs("cut.p8.png")});
  cases.push_back({"png_without_its_end",
                   [] {
                     Bytes png = real_cart("frozax_hello.p8.png");
                     // Four bytes each of length, type and checksum, with no data between. The
                     // pixels are all present, and the picture must still be refused.
                     png.resize(png.size() - 12);  // the IEND chunk
                     return std::map<std::string, Bytes>{{"cut.p8.png", png}};
                   },
                   {}, {"{D}/cut.p8.png"}, 1, {"Error: Failed to load image."}, {}, outputs("cut.p8.png")});
  // With 10000 hidden bytes there is no code area to read. That is no error: the raw data is saved
  // and the status is 0.
  cases.push_back({"small_picture_gives_only_bin",
                   [] { return std::map<std::string, Bytes>{{"small.png", cartfix::make_cart_png(Bytes(10000, 0x5a), 100, 100)}}; },
                   {}, {"{D}/small.png"}, 0,
                   {"Image Size: 100 x 100 (10000 pixels)", "Saved raw data to: {D}/small.png.bin", "--- Extraction Complete ---"},
                   {"small.png.bin"}, {"small.png.ram.bin", "small.png.lua", "small.png.p8"}});
  // 32767 pixels, one below the 32768 that make a cart; together with the next case this pins down
  // the limit from both sides.
  cases.push_back({"one_pixel_short_of_a_cart",
                   [] { return std::map<std::string, Bytes>{{"short.png", cartfix::make_cart_png(Bytes(32767, 1), 32767, 1)}}; },
                   {}, {"{D}/short.png"}, 0, {"Image Size: 32767 x 1 (32767 pixels)", "Saved raw data to: {D}/short.png.bin"},
                   {"short.png.bin"}, {"short.png.ram.bin", "short.png.lua", "short.png.p8"}});
  cases.push_back({"smallest_cart_picture_without_label_area",
                   [] {
                     // Filled by hand, because make_hidden returns 32800 bytes and this picture
                     // has room for 32768. There is no place for a digest at 32774, and 128 rows
                     // cannot hold a label that starts at row 24 and is 128 high.
                     Bytes hidden(32768, 0);
                     const std::string code = "?\"hi\"";
                     std::copy(code.begin(), code.end(), hidden.begin() + 0x4300);
                     return std::map<std::string, Bytes>{{"wide.png", cartfix::make_cart_png(hidden, 256, 128)}};
                   },
                   {}, {"{D}/wide.png"}, 0,
                   {"Image Size: 256 x 128 (32768 pixels)", "Detected Raw Code", "Saved complete P8 cart to: {D}/wide.png.p8"},
                   outputs("wide.png"), {}});
  // The bad cart comes first, so the test shows that the run goes on to the good one, while the
  // exit status still reports the failure.
  cases.push_back({"digest_mismatch_skips_only_that_file",
                   [] {
                     return std::map<std::string, Bytes>{{"bad.p8.png", bad_digest_cart()},
                                                         {"good.p8.png", cart(plain_code("print(3)"))}};
                   },
                   {}, {"{D}/bad.p8.png", "{D}/good.p8.png"}, 1,
                   {"Processing: {D}/bad.p8.png", "Error: Cartridge integrity check failed (SHA1 mismatch)!",
                    "Calculated: " + bad_digest_calculated(), "Stored:     " + bad_digest_stored(),
                    "Processing: {D}/good.p8.png", "Integrity check passed (SHA1 match).",
                    "Saved complete P8 cart to: {D}/good.p8.png.p8"},
                   outputs("good.p8.png"), outputs("bad.p8.png")});
  // A missing file also leaves status 1 without stopping the files after it.
  cases.push_back({"missing_file_then_a_good_one",
                   [] { return std::map<std::string, Bytes>{{"good.p8.png", cart(plain_code("x"))}}; },
                   {}, {"{D}/gone.p8.png", "{D}/good.p8.png"}, 1,
                   {"Processing: {D}/gone.p8.png", "Error: File not found: {D}/gone.p8.png", "Processing: {D}/good.p8.png",
                    "Saved complete P8 cart to: {D}/good.p8.png.p8"},
                   outputs("good.p8.png"), {}});
  // Unlike a digest mismatch, broken code does not hold back the outputs: all four are written,
  // and status 1 tells of the error.
  cases.push_back({"corrupt_pxa_literal",
                   [] { return std::map<std::string, Bytes>{{"pxa.p8.png", corrupt_pxa_cart()}}; },
                   {}, {"{D}/pxa.p8.png"}, 1,
                   {"Detected PXA Compressed Code (\\0pxa)", "PXA Header: Raw Len: 10, Comp Len: 11",
                    "Error: Corrupt PXA code: literal index out of range at output byte 1",
                    "Saved Lua Code (UTF-8) to: {D}/pxa.p8.png.lua", "Saved complete P8 cart to: {D}/pxa.p8.png.p8"},
                   outputs("pxa.p8.png"), {}});
  // The folder blocks the first output; the three others must still be saved.
  cases.push_back({"bin_cannot_be_saved",
                   [] { return std::map<std::string, Bytes>{{"c.p8.png", cart(plain_code("x"))}}; },
                   {"c.p8.png.bin"}, {"{D}/c.p8.png"}, 1,
                   {"Error: Could not save to {D}/c.p8.png.bin", "Saved RAM (GFX/SFX) to: {D}/c.p8.png.ram.bin",
                    "Saved complete P8 cart to: {D}/c.p8.png.p8"},
                   {"c.p8.png.ram.bin", "c.p8.png.lua", "c.p8.png.p8"}, {}});
  // Here the failure shows in the exit status, and the output must not mention the .lua path at
  // all, so not as saved either.
  cases.push_back({"lua_cannot_be_saved",
                   [] { return std::map<std::string, Bytes>{{"c.p8.png", cart(plain_code("x"))}}; },
                   {"c.p8.png.lua"}, {"{D}/c.p8.png"}, 1,
                   {"Detected Raw Code", "Saved complete P8 cart to: {D}/c.p8.png.p8"},
                   {"c.p8.png.bin", "c.p8.png.ram.bin", "c.p8.png.p8"}, {}, {".lua"}});
  return cases;
}

TEST(ToolBrokenInput, Table) {
  for (const BrokenCase& c : broken_cases()) {
    SCOPED_TRACE(c.name);
    const std::string dir = testsupport::make_temp_dir(c.name);
    // Inputs and blocking folders must all be in place before the tool starts.
    for (const auto& [name, bytes] : c.files()) testsupport::write_file(dir + "/" + name, as_string(bytes));
    for (const std::string& d : c.dirs) fs::create_directories(dir + "/" + d);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(replace_all(a, "{D}", dir));
    const ToolRun run = run_tool(TOOL, args, dir);
    EXPECT_EQ(run.status, c.status) << run.out;
    std::vector<std::string> expected;
    for (const std::string& l : c.lines) expected.push_back(replace_all(l, "{D}", dir));
    expect_in_order(lines_of(run.out), expected);
    for (const std::string& f : c.written) EXPECT_TRUE(fs::is_regular_file(dir + "/" + f)) << f;
    // A plain existence test, so an empty or partly written file fails it as well.
    for (const std::string& f : c.not_written) EXPECT_FALSE(fs::exists(dir + "/" + f)) << f;
    for (const std::string& text : c.absent) EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  }
}

// ---- hostile input ----

// A PNG of 74 bytes whose header claims a picture of width x height (8-bit RGBA), followed by a
// few bytes of data: what a hostile file looks like.
Bytes png_header_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, const Bytes& data) {
    // The checksum covers type and data but not the length, so these two are joined first.
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    // PNG numbers have their highest byte first.
    for (int b = 3; b >= 0; --b) png.push_back(static_cast<std::uint8_t>(n >> (8 * b)));
    png.insert(png.end(), body.begin(), body.end());
    // A correct checksum matters: with a wrong one the file could be refused for that, and the
    // claimed size would not be tested.
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int b = 3; b >= 0; --b) png.push_back(static_cast<std::uint8_t>(crc >> (8 * b)));
  };
  Bytes ihdr;
  for (std::uint32_t v : {width, height})
    for (int b = 3; b >= 0; --b) ihdr.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9c, 0xed, 0xc1, 0x01, 0x0d, 0x00, 0x00, 0x00, 0xc2, 0xa0, 0xf7, 0x4f, 0x6d, 0x0e, 0x37, 0xa0});
  chunk("IEND", {});
  return png;
}

// Files no cart is: each is refused with a message that says why, none is read whole or waited
// on, and the tool ends normally.
TEST(ToolHostileInput, Table) {
  // Root reads files whatever their permissions, so the unreadable file needs a run as another
  // user, and switching to one takes root.
  const bool root = platform::process::run("id -u").out == "0\n";
  // The time limit turns a tool that waits on a pipe or reads a device without end into a failed
  // status. The user and group change together, and root's extra groups are dropped.
  const std::string as_nobody = "timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const struct {
    const char* name;
    std::function<void(const std::string& dir)> make;
    // Relative to the case's folder, which is also the current one, so messages repeat the name as
    // given.
    std::string arg;
    int status;
    std::string message;
    bool as_another_user = false;
  } cases[] = {
      {"a folder named like a cart", [](const std::string& d) { fs::create_directories(d + "/x.png"); }, "x.png", 1,
       "Error: Not a regular file: x.png"},
      {"a device", [](const std::string& d) { fs::create_symlink("/dev/zero", d + "/zero.png"); }, "zero.png", 1,
       "Error: Not a regular file: zero.png"},
      {"a named pipe", [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/pipe.png").c_str(), 0600), 0); },
       "pipe.png", 1, "Error: Not a regular file: pipe.png"},
      {"a 3 GB sparse file",
       [](const std::string& d) {
         testsupport::write_file(d + "/big.png", "");
         // Lengthening an empty file leaves a hole, so hardly any disk space is used. 3 << 30 is
         // 3221225472, too large for an int, hence the ull.
         fs::resize_file(d + "/big.png", 3ull << 30);
       },
       "big.png", 1, "Error: File too large: big.png (3221225472 bytes; a cart is far smaller)"},
      {"a header claiming 8000 x 8000",
       [](const std::string& d) { testsupport::write_file(d + "/huge.png", as_string(png_header_claiming(8000, 8000))); },
       "huge.png", 1, "Error: Image too large: its header claims 8000 x 8000 pixels."},
      {"a header claiming more than its bytes can hold",
       [](const std::string& d) { testsupport::write_file(d + "/liar.png", as_string(png_header_claiming(4000, 4000))); },
       "liar.png", 1, "Error: Image too large: its header claims 4000 x 4000 pixels."},
      {"not a PNG at all", [](const std::string& d) { testsupport::write_file(d + "/notes.png", "just text"); },
       "notes.png", 1, "Error: Failed to load image."},
      {"a missing file", [](const std::string&) {}, "gone.p8.png", 1, "Error: File not found: gone.p8.png"},
      {"an unreadable file",
       [](const std::string& d) {
         testsupport::write_file(d + "/secret.png", as_string(cart(plain_code("x"))));
         // No access for anyone; the owner here is root, while the tool runs as the other user.
         fs::permissions(d + "/secret.png", fs::perms::none);
       },
       "secret.png", 1, "Error: Cannot read secret.png: permission denied", true},
      {"an upper-case extension",
       [](const std::string& d) { testsupport::write_file(d + "/CART.P8.PNG", as_string(cart(plain_code("x")))); },
       "CART.P8.PNG", 0, "Saved complete P8 cart to: CART.P8.PNG.p8"},
  };
  // Another user must be able to reach the files, as on a shared machine.
  for (fs::path p = testsupport::temp_root(); root && p != p.root_path() && p != "/tmp"; p = p.parent_path())
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // The table mixes refusals with one cart that must succeed, so a tool that refused everything
  // would fail too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_another_user && !root) {
      // Printed, so that a run without root shows which case was left out.
      std::cout << "skipped \"" << c.name << "\": needs root to run the tool as another user\n";
      continue;
    }
    const std::string dir = testsupport::make_temp_dir("hostile");
    // Another user must be able to enter this folder, whatever mode it was created with.
    fs::permissions(dir, fs::perms::all);
    c.make(dir);
    // Each case runs under the 20 second limit, with or without the change of user.
    const ToolRun run = run_tool(TOOL, {c.arg}, dir, c.as_another_user ? as_nobody : "timeout 20 ");
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    // The line feeds on both sides make the message match as a whole line, not as a part of a
    // longer one.
    EXPECT_NE(run.out.find("\n" + c.message + "\n"), std::string::npos) << run.out;
    // The closing line proves that the tool came to its regular end and was not cut short.
    EXPECT_TRUE(run.out.ends_with("--- Extraction Complete ---\n")) << run.out << run.err;
  }
}

// ---- arguments ----

TEST(ToolArguments, NoCartPrintsUsage) {
  const std::string dir = testsupport::make_temp_dir("usage");
  // A usable cart lies in the folder, so in the third list it is `--script` that keeps it from
  // being taken.
  testsupport::write_file(dir + "/a.png", as_string(cart(plain_code("x"))));
  const std::vector<std::vector<std::string>> argument_lists = {
      {}, {"notes.txt", "--verbose"}, {"--script", "a.png"}};
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0]);
    const ToolRun run = run_tool(TOOL, args, dir);
    // Status 2 sets wrong usage apart from the 1 of a cart that failed.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("Usage: pico_extractor")) << run.err;
  }
  // Confirms that the value of `--script` was not processed as a cart.
  EXPECT_FALSE(fs::exists(dir + "/a.png.bin"));
}

TEST(ToolArguments, ScriptValueIsSkippedAndOtherArgumentsIgnored) {
  const std::string dir = testsupport::make_temp_dir("script");
  testsupport::write_file(dir + "/a.png", as_string(cart(plain_code("a"))));
  testsupport::write_file(dir + "/b.png", as_string(cart(plain_code("b"))));
  // Of the five arguments just b.png counts. readme.txt does not exist, and no error may come of
  // it, since it is not taken as a cart.
  const ToolRun run = run_tool(TOOL, {"--script", "a.png", "--verbose", "b.png", "readme.txt"}, dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(lines_of(run.out)[1], "Processing 1 file(s) from arguments:");
  EXPECT_EQ(lines_of(run.out)[2], "  - b.png");
  EXPECT_FALSE(fs::exists(dir + "/a.png.bin"));
  EXPECT_EQ(testsupport::read_file(dir + "/b.png.lua"), "b");
}

class ToolPaths : public ::testing::Test {
 protected:
  // Each test gets new folders, so carts and outputs of one test cannot be found by another.
  void SetUp() override {
    // A copy of the program in a folder of its own, so its base folder is ours to fill.
    tool_dir = testsupport::make_temp_dir("toolbin");
    tool = tool_dir + "/pico_extractor";
    // The copy keeps the permission to execute, so it can be started from its new place.
    fs::copy_file(TOOL, tool);
    // Kept apart from the tool's folder, so a test can tell which of the two a path was resolved
    // against.
    work_dir = testsupport::make_temp_dir("cwd");
  }
  std::string tool_dir, tool, work_dir;
};

TEST_F(ToolPaths, RelativePathFromTheCurrentFolderFirst) {
  testsupport::write_file(work_dir + "/c.p8.png", as_string(cart(plain_code("here"))));
  // The same name in both places with different code: the text in the .lua file tells which cart
  // was used.
  testsupport::write_file(tool_dir + "/c.p8.png", as_string(cart(plain_code("there"))));
  const ToolRun run = run_tool(tool, {"c.p8.png"}, work_dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(testsupport::read_file(work_dir + "/c.p8.png.lua"), "here");
  // The cart in the tool's folder must not be touched when the current folder has one.
  EXPECT_FALSE(fs::exists(tool_dir + "/c.p8.png.lua"));
}

TEST_F(ToolPaths, RelativePathFallsBackToTheToolsFolder) {
  testsupport::write_file(tool_dir + "/sub/c.p8.png", as_string(cart(plain_code("there"))));
  const ToolRun run = run_tool(tool, {"sub/c.p8.png"}, work_dir);
  EXPECT_EQ(run.status, 0) << run.out;
  // Once the fallback applies, the message shows the full path, and the outputs land next to the
  // cart found there, not in the current folder.
  EXPECT_NE(run.out.find("Processing: " + tool_dir + "/sub/c.p8.png\n"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::read_file(tool_dir + "/sub/c.p8.png.lua"), "there");
}

TEST_F(ToolPaths, MissingRelativePathIsReportedAsGiven) {
  const ToolRun run = run_tool(tool, {"nowhere.p8.png"}, work_dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error: File not found: nowhere.p8.png\n"), std::string::npos) << run.out;
  // After both places were tried, the message keeps to the path the user typed.
  EXPECT_EQ(run.out.find(tool_dir), std::string::npos) << "a folder the user never named";
}

// ---- the whole output of real carts, line by line ----

TEST(ToolOutput, ExactLinesForRealCarts) {
  const std::string dir = testsupport::make_temp_dir("exact");
  for (const char* name : {"frozax_hello.p8.png", "picotool_test_gol.p8.png"}) {
    // Outputs are written beside each cart, so copies are used and the shared test data stays
    // unchanged.
    fs::copy_file(testsupport::shared_testdata(std::string("carts/") + name), dir + "/" + name);
  }
  // Relative names keep the temporary folder out of the output, which makes a fixed list possible.
  const ToolRun run = run_tool(TOOL, {"frozax_hello.p8.png", "picotool_test_gol.p8.png"}, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The numbers follow from the header bytes: 0518 is 1304 and 025f is 607 for the first cart,
  // 04c2 is 1218 for the second. The second cart has no integrity line.
  const std::vector<std::string> expected = {
      "--- Starting PICO-8 PNG Extraction ---",
      "Processing 2 file(s) from arguments:",
      "  - frozax_hello.p8.png",
      "  - picotool_test_gol.p8.png",
      "Processing: frozax_hello.p8.png",
      "Image Size: 160 x 205 (32800 pixels)",
      "Integrity check passed (SHA1 match).",
      "Saved raw data to: frozax_hello.p8.png.bin",
      "Saved RAM (GFX/SFX) to: frozax_hello.p8.png.ram.bin",
      "Code Section Header (hex): 007078610518025f",
      "Detected PXA Compressed Code (\\0pxa)",
      "PXA Header: Raw Len: 1304, Comp Len: 607",
      "Saved Lua Code (UTF-8) to: frozax_hello.p8.png.lua",
      "Saved complete P8 cart to: frozax_hello.p8.png.p8",
      "Processing: picotool_test_gol.p8.png",
      "Image Size: 160 x 205 (32800 pixels)",
      "Saved raw data to: picotool_test_gol.p8.png.bin",
      "Saved RAM (GFX/SFX) to: picotool_test_gol.p8.png.ram.bin",
      "Code Section Header (hex): 3a633a0004c20000",
      "Detected Compressed Code (:c:)",
      "Decompressed Size target: 1218",
      "Saved Lua Code (UTF-8) to: picotool_test_gol.p8.png.lua",
      "Saved complete P8 cart to: picotool_test_gol.p8.png.p8",
      "--- Extraction Complete ---",
  };
  // Compares the complete list, so an extra line fails as well, which expect_in_order would let
  // pass.
  EXPECT_EQ(lines_of(run.out), expected);
  // The decoded text must have exactly the raw length that the header announced.
  EXPECT_EQ(testsupport::read_file(dir + "/frozax_hello.p8.png.lua").size(), 1304u);
}

}  // namespace
