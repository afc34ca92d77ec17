/*
 * Turns a list of items into a zip through libzip, reporting failures as test failures.
 */
#include "zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "platform/sys/files.h"

namespace testsupport {

void write_zip(const std::string& path, const std::vector<ZipItem>& items) {
  platform::fs::make_dirs(platform::fs::parent_dir(path));
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr) << path << ": libzip error " << err;
  for (const auto& it : items) {
    if (!it.name.empty() && it.name.back() == '/') {
      // zip_dir_add appends the slash itself, so "a/" is passed as "a".
      const std::string bare = it.name.substr(0, it.name.size() - 1);
      EXPECT_GE(zip_dir_add(z, bare.c_str(), ZIP_FL_ENC_UTF_8), 0) << it.name;
      continue;
    }
    // libzip reads the bytes only at zip_close; `items` outlives that.
    zip_source_t* src = zip_source_buffer(z, it.content.data(), it.content.size(), 0);
    const zip_int64_t index = zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << it.name;
    // A refused entry has index -1, which must not be cast and used.
    if (index >= 0 && it.stored) {
      EXPECT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    }
    if (index >= 0 && it.symlink) {
      // The upper 16 bits hold the Unix mode; 0120000 marks a symbolic link, 0777 its permissions.
      EXPECT_EQ(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
    }
  }
  if (zip_close(z) != 0) {
    ADD_FAILURE() << path << ": " << zip_strerror(z);
    // A failed zip_close leaves the archive open, so it is freed here.
    zip_discard(z);
  }
}

}  // namespace testsupport
