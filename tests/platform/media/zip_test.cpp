/*
 * Tests ZipArchive against archives that libzip itself writes into temporary folders. The listing,
 * reading and damage tests share one fixture: items() says what goes in, make_zip() writes it, and
 * the tests compare what ZipArchive returns with the same list. The damage tests load the finished
 * file as bytes, change or cut it at a computed place, write it under a new name and open that
 * copy. The symbolic link test builds a small archive of its own, because it needs control over
 * the external attributes.
 */
#include "platform/media/zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <random>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

namespace {

using platform::media::ZipArchive;
using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The fixed seed gives the same bytes on each run. Values 0 to 15 carry 4 random bits per byte, so
// 200000 bytes deflate to roughly 100000, which leaves a long compressed stream to damage.
Bytes noise(std::size_t n) {
  std::mt19937 rng(3);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng() % 16);  // compressible, but not trivially
  return b;
}

struct Item {
  std::string name;
  Bytes content;  // ignored for folders
  bool folder = false;
  bool stored = false;  // no compression
};

const std::vector<Item>& items() {
  // Tests rely on these positions: items()[0] is the JSON layout and items()[4] is stored.txt, and
  // entry i of the archive is compared with items()[i]. Insert new entries at the end, or adjust
  // those indices.
  static const std::vector<Item> list = {
      {"layout_landscape.json", text("{\"bezel_size\": [800, 600]}"), false, false},
      {"images/", {}, true, false},
      {"images/big/noise.bin", noise(200000), false, false},
      {"empty folder/", {}, true, false},
      {"stored.txt", text(std::string(300, 'S') + "the stored entry" + std::string(300, 's')), false, true},
      {"zero.txt", {}, false, false},
      {"caf\xc3\xa9/m\xc3\xbcsli.png", text("not really a picture"), false, false},
  };
  return list;
}

// Writes the archive with libzip itself, in the order of items().
std::string make_zip(const std::string& dir) {
  const std::string path = dir + "/theme.zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr) << err;
  if (!z) return path;
  for (const auto& it : items()) {
    if (it.folder) {
      // zip_dir_add supplies the closing slash again, so "images/" goes in as "images" and is
      // listed as "images/".
      std::string bare = it.name.substr(0, it.name.size() - 1);
      EXPECT_GE(zip_dir_add(z, bare.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    // The final 0 leaves ownership with the caller. libzip does not copy the buffer and reads it
    // as late as zip_close, so the content must live until then; the static list in items() does.
    zip_source_t* src = zip_source_buffer(z, it.content.data(), it.content.size(), 0);
    const zip_int64_t index = zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << it.name;
    // Storing keeps the text verbatim in the file, which lets the damage test find "the stored
    // entry" by a plain byte search.
    if (it.stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // libzip writes the archive here, so there is no finished file at path before this call
  // succeeds.
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

TEST(Zip, ListsEntriesInArchiveOrder) {
  const std::string path = make_zip(testsupport::make_temp_dir("zip"));
  std::string error;
  auto zip = ZipArchive::open(path, &error);
  ASSERT_TRUE(zip) << error;
  EXPECT_EQ(zip->path(), path);
  ASSERT_EQ(zip->entries().size(), items().size());
  for (std::size_t i = 0; i < items().size(); ++i) {
    SCOPED_TRACE(items()[i].name);
    const auto& e = zip->entries()[i];
    EXPECT_EQ(e.name, items()[i].name);
    EXPECT_EQ(e.is_dir, items()[i].folder);
    EXPECT_EQ(e.size, items()[i].content.size());
    EXPECT_EQ(zip->find(e.name), static_cast<int>(i));
  }
  EXPECT_FALSE(zip->contains("images"));  // folder names keep their "/"
  EXPECT_FALSE(zip->contains("noise.bin"));
  EXPECT_EQ(zip->find("missing"), -1);
}

TEST(Zip, ReadsEntriesByNameAndIndex) {
  const std::string path = make_zip(testsupport::make_temp_dir("zip"));
  auto opened = ZipArchive::open(path);
  ASSERT_TRUE(opened);
  const ZipArchive zip = std::move(*opened);  // moves keep the archive usable
  for (std::size_t i = 0; i < items().size(); ++i) {
    const auto& it = items()[i];
    if (it.folder) continue;
    SCOPED_TRACE(it.name);
    auto by_name = zip.read(it.name);
    ASSERT_TRUE(by_name);
    EXPECT_EQ(*by_name, it.content);
    auto by_index = zip.read(static_cast<int>(i));
    ASSERT_TRUE(by_index);
    EXPECT_EQ(*by_index, it.content);
  }
  // Capture starts after the successful reads, so the expected count of 4 covers just the refused
  // ones: a folder, an unknown name, and the indices on either side of the valid range.
  platform::LogCapture log;
  std::string error;
  EXPECT_FALSE(zip.read("images/", &error));
  EXPECT_EQ(error, "is a folder");
  EXPECT_FALSE(zip.read("images/big", &error));
  EXPECT_EQ(error, "no such entry");
  EXPECT_FALSE(zip.read(-1, &error));
  EXPECT_FALSE(zip.read(static_cast<int>(items().size()), &error));
  EXPECT_EQ(error, "no such entry");
  EXPECT_EQ(log.count("Zip: "), 4);
}

// A file that cannot be read gives an empty vector. Callers notice through their own checks: the
// size test, the marker search or the search for the directory record then fails.
Bytes file_bytes(const std::string& path) {
  auto b = platform::fs::read_bytes(path);
  return b ? *b : Bytes();
}

TEST(Zip, BrokenArchivesDoNotOpen) {
  const std::string dir = testsupport::make_temp_dir("zip");
  const Bytes good = file_bytes(make_zip(dir));
  ASSERT_GT(good.size(), 1000u);
  // The central directory and its end record come last in a zip file. Half a file therefore has no
  // directory, and cutting 10 bytes breaks the end record, which takes at least 22.
  const struct {
    const char* name;
    Bytes content;
    const char* reason;  // expected error, or "" for any
  } cases[] = {
      {"empty", {}, ""},
      {"text", text("this is not an archive, just words\n"), "not a zip archive"},
      {"png", text("\x89PNG\r\n\x1a\n...."), "not a zip archive"},
      {"first half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), "not a zip archive"},
      {"end record cut", Bytes(good.begin(), good.end() - 10), "not a zip archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".zip";
    ASSERT_TRUE(platform::fs::write_bytes(path, c.content));
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(ZipArchive::open(path, &error));
    EXPECT_FALSE(error.empty());
    if (*c.reason) {
      EXPECT_EQ(error, c.reason);
    }
    EXPECT_TRUE(log.contains("Zip: cannot open " + path));
  }
  std::string error;
  EXPECT_FALSE(ZipArchive::open(dir + "/missing.zip", &error));
  EXPECT_EQ(error, "no such file");
  EXPECT_FALSE(ZipArchive::open(dir, &error));
  EXPECT_FALSE(error.empty());
  // The message for a folder may vary, but it has to be in lower case like the fixed ones compared
  // above.
  EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char ch) { return std::isupper(static_cast<unsigned char>(ch)); }));
}

// The directory is whole but an entry's data is damaged: that entry fails (checksum or
// decompression), the others still read.
TEST(Zip, DamagedEntryFailsAndTheOthersStillRead) {
  const std::string dir = testsupport::make_temp_dir("zip");
  const std::string path = make_zip(dir);
  Bytes bytes = file_bytes(path);
  const Bytes marker = text("the stored entry");
  const auto stored_at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  ASSERT_NE(stored_at, bytes.end());
  stored_at[4] ^= 0x20;  // "the Stored entry": same length, wrong CRC

  // The deflated noise sits between the local header of its name and the next entry.
  const Bytes noise_name = text("images/big/noise.bin");
  // The first match is the local header, since the central directory repeats the name only after
  // all entry data.
  const auto noise_at = std::search(bytes.begin(), bytes.end(), noise_name.begin(), noise_name.end());
  ASSERT_NE(noise_at, bytes.end());
  // The name is 20 bytes long, so this flips a byte 5020 past its start: beyond the header and
  // well inside the deflated data. Whether decompression or the checksum notices first is left
  // open, hence no fixed error text below.
  noise_at[static_cast<long>(noise_name.size()) + 5000] ^= 0xff;

  const std::string damaged = dir + "/damaged.zip";
  ASSERT_TRUE(platform::fs::write_bytes(damaged, bytes));
  auto zip = ZipArchive::open(damaged);
  ASSERT_TRUE(zip);
  platform::LogCapture log;
  std::string error;
  EXPECT_FALSE(zip->read("stored.txt", &error));
  EXPECT_EQ(error, "crc error");
  EXPECT_FALSE(zip->read("images/big/noise.bin", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(log.count("Zip: cannot read"), 2);
  auto layout = zip->read("layout_landscape.json");
  ASSERT_TRUE(layout);
  EXPECT_EQ(*layout, items()[0].content);
}

}  // namespace

namespace {

// Sizes in the central directory are outside input too: a forged one must neither allocate
// what it claims nor let a longer or shorter entry pass.
TEST(Zip, ForgedEntrySizesAreRefused) {
  const std::string dir = testsupport::make_temp_dir("zip");
  const Bytes good = file_bytes(make_zip(dir));
  const Bytes name = text("stored.txt");
  // The central directory record of stored.txt: its signature lies 46 bytes before the name.
  long record = -1;
  // The name also occurs in the local header, where the signature ends in 03 04 and sits 30 bytes
  // before it. Checking for 50 4b 01 02 at 46 bytes before the name picks the directory record
  // alone.
  for (auto it = good.begin(); (it = std::search(it, good.end(), name.begin(), name.end())) != good.end(); ++it) {
    const long at = static_cast<long>(it - good.begin()) - 46;
    if (at >= 0 && good[at] == 0x50 && good[at + 1] == 0x4b && good[at + 2] == 0x01 && good[at + 3] == 0x02) record = at;
  }
  ASSERT_GE(record, 0);
  // 300 + 16 + 300 = 616 bytes, so the "smaller" case claims 615.
  const std::size_t real = items()[4].content.size();
  const struct {
    const char* name;
    std::uint32_t size;
  } cases[] = {{"huge", 0xfffffff0u}, {"larger", static_cast<std::uint32_t>(100u << 20)}, {"smaller", static_cast<std::uint32_t>(real - 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes forged = good;
    // The uncompressed size is a little-endian 32-bit field at offset 24 of the record. 615 is
    // 0x0267 and is written as 67 02 00 00.
    for (int i = 0; i < 4; ++i) forged[static_cast<std::size_t>(record + 24 + i)] = static_cast<std::uint8_t>(c.size >> (8 * i));
    const std::string path = dir + "/" + c.name + ".zip";
    ASSERT_TRUE(platform::fs::write_bytes(path, forged));
    auto zip = ZipArchive::open(path);
    // Opening must still succeed: the forged size is to be refused when the entry is read, leaving
    // the other entries usable.
    ASSERT_TRUE(zip);
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(zip->read("stored.txt", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(log.contains("Zip: cannot read stored.txt")) << error;
    EXPECT_TRUE(zip->read("layout_landscape.json"));
  }
}

}  // namespace

namespace {

// Links are told apart by the Unix mode in the external attributes; files from other systems
// carry none.
TEST(Zip, SymbolicLinkEntriesAreMarked) {
  const std::string path = testsupport::make_temp_dir("zip") + "/links.zip";
  const struct {
    const char* name;
    std::string content;
    zip_uint8_t opsys;
    zip_uint32_t mode;  // 0: leave libzip's default
    bool link;
  } cases[] = {
      {"link.png", "/etc/passwd", ZIP_OPSYS_UNIX, 0120777, true},
      {"plain.png", "pixels", ZIP_OPSYS_UNIX, 0100644, false},
      {"script.sh", "#!/bin/sh", ZIP_OPSYS_UNIX, 0100755, false},
      {"dos.png", "pixels", ZIP_OPSYS_DOS, 0, false},
      {"default.png", "pixels", ZIP_OPSYS_DEFAULT, 0, false},
  };
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& c : cases) {
    // The buffers belong to cases, which outlives zip_close; libzip needs them until that call.
    zip_source_t* src = zip_source_buffer(z, c.content.data(), c.content.size(), 0);
    const zip_int64_t i = zip_file_add(z, c.name, src, 0);
    ASSERT_GE(i, 0);
    // The DOS entry has mode 0 but still goes through here, to record its system with empty
    // attributes. default.png is skipped and keeps whatever libzip sets.
    if (c.mode || c.opsys != ZIP_OPSYS_DEFAULT) {
      // The Unix mode fills the upper 16 bits: 0120777 is 0xA1FF and becomes 0xA1FF0000. The file
      // type bits in it tell a link from a regular file.
      ASSERT_EQ(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, c.opsys, c.mode << 16), 0);
    }
  }
  ASSERT_EQ(zip_close(z), 0);
  auto zip = ZipArchive::open(path);
  ASSERT_TRUE(zip);
  ASSERT_EQ(zip->entries().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(zip->entries()[i].is_symlink, cases[i].link);
    EXPECT_FALSE(zip->entries()[i].is_dir);
  }
  // A link's content is its target path as text. Reading the entry returns that text and does not
  // follow it.
  auto target = zip->read("link.png");
  ASSERT_TRUE(target);
  EXPECT_EQ(std::string(target->begin(), target->end()), "/etc/passwd");
}

}  // namespace
