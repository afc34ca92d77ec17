#pragma once
// Every test process runs in its own temporary home: HOME and the XDG folders point into a fresh
// directory, so the app's data directory and public folder are private to the test.
#include <string>

namespace testsupport {

// Root of this process's temporary home (created before any test runs, removed at exit).
const std::string& temp_root();

// A fresh empty folder under the temporary root, unique per call.
std::string make_temp_dir(const std::string& hint = "dir");

// Path of a file in ../shared/testdata.
std::string shared_testdata(const std::string& relative);

// Writes a whole file, creating parent folders; fails the test on error.
void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

}  // namespace testsupport
