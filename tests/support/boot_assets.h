#pragma once
// Fixtures for the first-run flow: zips made with cmake's own archiver, and a small assets
// folder with a bootstrap package of the real layout.
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Runs a shell command and fails the test when it does not exit 0.
void sh(const std::string& cmd);
// A zip of `files` (name -> content); folders on the way to `path` are made.
std::string make_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files);
// A zip with the three files a PICO-8 Raspberry Pi zip must hold.
std::string make_pico_zip(const std::string& path);
// An assets folder: package.dat (the real layout, `version` in package_version, an unzip script
// that unpacks ../pico8.zip with busybox unless `unzip_script` replaces it), the shaders, the
// default bezel and the build's fonts.
std::string make_assets(const std::string& version = "26", const std::string& unzip_script = "");

}  // namespace testsupport
