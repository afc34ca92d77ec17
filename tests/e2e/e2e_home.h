#pragma once
// A fresh home for one end-to-end test: data directory and public folder in temporary folders,
// seeded with the demo console's zip, and the packaged assets of this build.
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <cstdlib>
#include <string>

namespace e2e {

struct Home {
  std::string root, data, docs, pub, pkg;
  Home() {
    root = testsupport::make_temp_dir("e2e-home");
    data = root + "/.local/share";
    docs = root + "/Documents";
    pub = docs + "/pico8";
    pkg = data + "/tindral/package";
    platform::fs::make_dirs(pub);
    platform::fs::copy_file(TINDRAL_BUILD_DIR "/assets/pico-8_demo_raspi.zip", pub + "/pico-8_demo_raspi.zip");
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
  // Processes still running whose command line names this home's package directory.
  std::vector<int> leftovers() const { return platform::process::find_by_command_line(pkg); }
  void kill_leftovers() const {
    for (int pid : leftovers()) platform::process::signal_pid(pid, platform::process::sig_kill());
  }
};

}  // namespace e2e
