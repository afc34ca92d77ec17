/*
 * Gives a test process one temporary root and hands out numbered folders below it, with helpers to
 * read and write whole files.
 */
#include "temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
std::string make_root() {
  std::string tmpl = (fs::temp_directory_path() / "tindral-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}
}  // namespace

const std::string& temp_root() {
  // Made on the first call, then the same for the whole process.
  static const std::string root = make_root();
  return root;
}

std::string make_temp_dir(const std::string& hint) {
  static std::atomic<int> counter{0};
  // The counter keeps equal hints apart: dir-0, then dir-1.
  fs::path p = fs::path(temp_root()) / "work" / (hint + "-" + std::to_string(counter++));
  fs::create_directories(p);
  return p.string();
}

std::string shared_testdata(const std::string& relative) {
  return std::string(TINDRAL_SHARED_TESTDATA) + "/" + relative;
}

void write_file(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  // A failed assertion leaves just this function; the caller runs on.
  ASSERT_TRUE(out.good()) << path;
  out << content;
}

// A missing file reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testsupport
