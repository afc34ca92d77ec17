/*
 * Exercises the file helpers on real temporary folders: plain reads and writes, error texts,
 * atomic replacement, file kinds, path handling and setting damaged files aside. Many checks list
 * the folder afterwards, because a helper that works but leaves a stray file behind is also wrong.
 * Failing helpers give an empty or false result and fill the optional error string.
 */
#include "platform/sys/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include "platform/sys/clock.h"
#include "platform/sys/process.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace fs = platform::fs;

TEST(Files, WriteReadCopyRenameRemove) {
  const std::string dir = testsupport::make_temp_dir("files");
  const std::string a = dir + "/sub/deeper/a.txt";
  // Creates "sub" and "deeper" in one call, as neither exists yet.
  ASSERT_TRUE(fs::make_dirs(fs::parent_dir(a)));
  // The explicit length is needed: built from the literal alone, the string would stop at the zero
  // byte after 5 characters, not 11.
  ASSERT_TRUE(fs::write_text(a, std::string("hello\0world", 11)));
  auto text = fs::read_text(a);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, std::string("hello\0world", 11));  // binary-safe

  const std::string b = dir + "/b.bin";
  ASSERT_TRUE(fs::copy_file(a, b));
  auto bytes = fs::read_bytes(b);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 11u);
  EXPECT_TRUE(fs::copy_file(a, b)) << "copy replaces an existing file";

  ASSERT_TRUE(fs::rename(b, dir + "/c.bin"));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::is_file(dir + "/c.bin"));
  EXPECT_TRUE(fs::mtime(dir + "/c.bin").has_value());

  auto entries = fs::list(dir);
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  // Folders get a trailing slash so one comparison covers names and kinds. The names are then
  // sorted, as the listing order is not relied on.
  for (auto& e : *entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"c.bin", "sub/"}));

  EXPECT_TRUE(fs::remove_all(dir + "/sub"));
  EXPECT_FALSE(fs::exists(dir + "/sub"));
  EXPECT_TRUE(fs::remove_all(dir + "/never-there")) << "removing what is not there succeeds";
}

TEST(Files, FailuresGiveLowerCaseErrorText) {
  std::string err;
  EXPECT_FALSE(fs::read_text("/nonexistent/x", &err));
  EXPECT_EQ(err, "no such file or directory");
  // Emptied so that the next check sees text from this failure and not what the read left behind.
  err.clear();
  EXPECT_FALSE(fs::list("/nonexistent/dir", &err));
  EXPECT_FALSE(err.empty());
  const std::string dir = testsupport::make_temp_dir("files");
  EXPECT_FALSE(fs::read_bytes(dir, &err)) << "a folder is not a file";
  testsupport::write_file(dir + "/plain", "x");
  // A plain file in the middle of the path cannot become a folder.
  EXPECT_FALSE(fs::make_dirs(dir + "/plain/sub", &err));
  EXPECT_FALSE(fs::copy_file(dir + "/missing", dir + "/to", &err));
  // A copy whose source is missing must not leave an empty target.
  EXPECT_FALSE(fs::exists(dir + "/to"));
}

TEST(Files, AtomicWriteReplacesWholeOrKeepsOld) {
  const std::string dir = testsupport::make_temp_dir("atomic");
  const std::string p = dir + "/settings.cfg";
  // The first write creates the file and the second replaces it, so both paths are covered.
  ASSERT_TRUE(fs::write_atomic(p, "old"));
  ASSERT_TRUE(fs::write_atomic(p, "new content"));
  EXPECT_EQ(*fs::read_text(p), "new content");
  // A target whose folder is gone cannot be written; nothing half-written appears anywhere.
  std::string err;
  EXPECT_FALSE(fs::write_atomic(dir + "/missing/settings.cfg", "x", &err));
  EXPECT_FALSE(err.empty());
  auto entries = fs::list(dir);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1u) << "no temporary file left behind";
}

TEST(Files, AtomicWriteKeepsModeAndToleratesConcurrentWriters) {
  const std::string dir = testsupport::make_temp_dir("atomic2");
  const std::string p = dir + "/favourites.txt";
  ASSERT_TRUE(fs::write_atomic(p, "x"));
  // A replacement made as a new file would come with its own default mode; the second write must
  // carry 0600 over. stat prints the mode in octal, hence "600".
  ASSERT_TRUE(fs::set_mode(p, 0600));
  ASSERT_TRUE(fs::write_atomic(p, "y"));
  auto r = platform::process::run("stat -c %a " + platform::process::shell_quote(p));
  EXPECT_EQ(r.out, "600\n");
  std::vector<std::thread> writers;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      // Each thread writes 1000 copies of its own letter, 'a' to 'd', so a mixture of two writers
      // would be visible. A success adds 1, and 4 threads with 50 writes each make the 200
      // expected below.
      for (int i = 0; i < 50; ++i) ok += fs::write_atomic(p, std::string(1000, static_cast<char>('a' + t)));
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(ok.load(), 200);
  auto text = *fs::read_text(p);
  EXPECT_EQ(text.size(), 1000u);
  // Which writer came last is open, so the content is compared with its own first letter: finding
  // no other letter means it came from a single write.
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << "one writer's whole content";
  EXPECT_EQ(fs::list(dir)->size(), 1u) << "no temporary left";
}

TEST(Files, KindsAndModes) {
  const std::string dir = testsupport::make_temp_dir("kinds");
  const std::string f = dir + "/tool";
  testsupport::write_file(f, "#!/bin/sh\n");
  EXPECT_FALSE(fs::is_executable(f));
  ASSERT_TRUE(fs::set_mode(f, 0755));
  EXPECT_TRUE(fs::is_executable(f));
  // Folders normally carry execute bits too, where they allow entry, so the mode alone cannot
  // decide this.
  EXPECT_FALSE(fs::is_executable(dir)) << "a folder is not an executable file";
  EXPECT_FALSE(fs::is_symlink(f));
  EXPECT_TRUE(fs::is_dir(dir));
  EXPECT_FALSE(fs::is_fifo(f));
}

TEST(Files, PathHelpers) {
  struct Case {
    std::string path, name, parent;
  } cases[] = {
      {"/a/b/c.p8", "c.p8", "/a/b"}, {"/a/b/", "b", "/a"}, {"c.p8", "c.p8", "."},
      {"/c.p8", "c.p8", "/"},         {"/a b/c d", "c d", "/a b"},
  };
  // A trailing slash is ignored, so "/a/b/" gives "b" and "/a". A bare name has the parent ".",
  // and a file directly under the root has "/".
  for (const auto& c : cases) {
    EXPECT_EQ(fs::file_name(c.path), c.name) << c.path;
    EXPECT_EQ(fs::parent_dir(c.path), c.parent) << c.path;
  }
  // Exactly one slash joins the parts, however many sides bring their own. An empty first part
  // adds none, since "/b" would turn a relative path into an absolute one.
  EXPECT_EQ(fs::join("/a/", "/b"), "/a/b");
  EXPECT_EQ(fs::join("/a", "b"), "/a/b");
  EXPECT_EQ(fs::join("", "b"), "b");
}

TEST(Files, DamagedFilesAreKeptAsideWithoutReplacingAnEarlierOne) {
  // A clock that stands still puts all three files in the same second, where names built from the
  // time alone would collide.
  platform::ManualClock clock;
  clock.set_unix_seconds(1700000000);  // 2023-11-14 22:13:20 UTC
  platform::set_clock(&clock);
  const std::string dir = testsupport::make_temp_dir("aside");
  const std::string file = dir + "/settings.cfg";
  std::vector<std::string> asides;
  for (const char* content : {"first damage", "second damage, same second", "third"}) {
    testsupport::write_file(file, content);
    auto aside = fs::keep_aside(file);
    ASSERT_TRUE(aside) << content;
    asides.push_back(*aside);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testsupport::read_file(*aside), content);
  }
  platform::set_clock(nullptr);
  // The first name has no number and later ones count from 2, so the second damaged file gets "-2"
  // and the third "-3".
  EXPECT_EQ(asides, (std::vector<std::string>{file + ".bad-20231114-221320", file + ".bad-20231114-221320-2",
                                              file + ".bad-20231114-221320-3"}));
  EXPECT_EQ(testsupport::read_file(asides[0]), "first damage") << "never overwritten";
  std::string error;
  EXPECT_FALSE(fs::keep_aside(dir + "/missing", &error));
  EXPECT_FALSE(error.empty());
}
