// Test entry: a private temporary home per process, SIGPIPE ignored like in the app.
#include "temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::signal(SIGPIPE, SIG_IGN);
  const std::string root = testsupport::temp_root();
  const std::string home = root + "/home";
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  std::filesystem::create_directories(root + "/run");
  // No test reaches the sound server of the machine's own session.
  unsetenv("PULSE_SERVER");
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("TINDRAL_KEEP_TEST_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return rc;
}
