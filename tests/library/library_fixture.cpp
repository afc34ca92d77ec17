/*
 * Empties the app data and public folders before and after each library test and offers short file
 * helpers on top of the test support code.
 */
#include "library_fixture.h"

#include "platform/sys/paths.h"
#include "platform/sys/worker_pool.h"
#include "support/temp_home.h"

#include <filesystem>

namespace librarytest {

namespace {
void clear_folders() {
  // Must come before the deletions: a task still running could write into the folders after they
  // were emptied.
  platform::WorkerPool::shared().wait_idle();
  std::filesystem::remove_all(platform::paths::appdata_folder());
  std::filesystem::remove_all(platform::paths::public_folder());
}
}  // namespace

void LibraryTest::SetUp() { clear_folders(); }
void LibraryTest::TearDown() { clear_folders(); }

std::string LibraryTest::appdata() { return platform::paths::appdata_folder(); }
std::string LibraryTest::data_folder() { return platform::paths::public_folder() + "/data"; }
void LibraryTest::write(const std::string& path, const std::string& content) {
  testsupport::write_file(path, content);
}
std::string LibraryTest::read(const std::string& path) { return testsupport::read_file(path); }

}  // namespace librarytest
