#pragma once
// Zips written entry by entry with libzip, also with entries no archiver writes on its own: names
// that climb out with "..", absolute names, symbolic links.
#include <string>
#include <vector>

namespace testsupport {

struct ZipItem {
  std::string name;     // stored as given; a name ending in "/" is a folder entry
  std::string content;  // for a link: its target
  bool symlink = false;
  bool stored = false;  // no compression, so the content can be found (and damaged) in the file
};

// Writes the archive at `path` (parents made) in the order given; fails the test on error.
void write_zip(const std::string& path, const std::vector<ZipItem>& items);

}  // namespace testsupport
