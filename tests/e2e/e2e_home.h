#pragma once
// A fresh home for one end-to-end test: data directory and public folder in temporary folders,
// seeded with a demo console's zip (by default the one built for this machine), and the packaged
// assets of this build.
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Home {
  std::string root, data, docs, pub, pkg;
  explicit Home(const std::string& zip = TINDRAL_BUILD_DIR "/assets/pico-8_demo_raspi.zip") {
    root = testsupport::make_temp_dir("e2e-home");
    data = root + "/.local/share";
    docs = root + "/Documents";
    pub = docs + "/pico8";
    pkg = data + "/tindral/package";
    platform::fs::make_dirs(pub);
    platform::fs::copy_file(zip, pub + "/" + platform::fs::file_name(zip));
    // The first-use help of the keyboard's game keys would cover the console in every fresh home
    // (Splore is a game screen); it has tests of its own.
    platform::fs::make_dirs(data + "/tindral");
    platform::fs::write_text(data + "/tindral/settings.cfg", "[physkb]\nshow_help = false\n");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
  }
  // Environment assignments for a child process that should live in this home.
  std::string env() const {
    namespace proc = platform::process;
    return "HOME=" + proc::shell_quote(root) + " XDG_DATA_HOME=" + proc::shell_quote(data) +
           " XDG_DOCUMENTS_DIR=" + proc::shell_quote(docs) + " ";
  }
  // Whether the package's qemu runs (the console is emulated).
  bool qemu_runs() const { return !platform::process::find_by_command_line(pkg + "/qemu-aarch64-static").empty(); }
  // Live processes of a console environment started from this home: the launcher marks them in
  // their environment (the console inside proot included), and they inherit this home's data
  // directory. `marker`: only those of one start.
  std::vector<int> leftovers(const std::string& marker = "") const {
    std::vector<int> out;
    const std::string self = std::filesystem::read_symlink("/proc/self").string();
    for (const auto& e : platform::fs::list("/proc").value_or(std::vector<platform::fs::DirEntry>{})) {
      if (e.name.find_first_not_of("0123456789") != std::string::npos || e.name == self) continue;
      const std::string stat = platform::fs::read_text("/proc/" + e.name + "/stat").value_or("");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
      std::string env = platform::fs::read_text("/proc/" + e.name + "/environ").value_or("");
      std::replace(env.begin(), env.end(), '\0', '\n');
      env = "\n" + env;
      if (env.find("\nXDG_DATA_HOME=" + data + "\n") == std::string::npos) continue;
      if (env.find("\nTINDRAL_ENVIRONMENT=" + marker) == std::string::npos) continue;
      out.push_back(std::stoi(e.name));
    }
    return out;
  }
  void kill_leftovers() const {
    for (int pid : leftovers()) platform::process::signal_pid(pid, platform::process::sig_kill());
  }
};

// The demo console zips an end-to-end test runs with: the one built for this machine, and the one
// built for aarch64 (run here through qemu) when the package carries that road.
struct DemoZip {
  const char* name;
  std::string path;
  bool emulated;
};
inline std::vector<DemoZip> demo_zips() {
  std::vector<DemoZip> z = {{"native", TINDRAL_BUILD_DIR "/assets/pico-8_demo_raspi.zip", false}};
#ifdef TINDRAL_DEMO_ARM64_ZIP
  z.push_back({"aarch64", TINDRAL_DEMO_ARM64_ZIP, true});
#endif
  return z;
}
inline std::string demo_zip_name(const ::testing::TestParamInfo<DemoZip>& info) { return info.param.name; }

}  // namespace e2e
