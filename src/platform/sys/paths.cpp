/*
 * Works out folder paths from environment variables and the running executable's link in /proc,
 * caching nothing, so a changed variable shows at the next call.
 */
#include "platform/sys/paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace platform::paths {

namespace {
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string home() {
  std::string h = env_or_empty("HOME");
  return h.empty() ? std::string("/tmp") : h;
}

// Stops at one character so that the root survives: "/data//" becomes "/data", while "//" becomes
// "/".
std::string strip_trailing_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// XDG base variables must be absolute to count.
std::string xdg_or(const char* name, const std::string& fallback) {
  std::string v = env_or_empty(name);
  if (v.empty() || v[0] != '/') return fallback;
  return strip_trailing_slash(v);
}
}  // namespace

std::string appdata_folder() { return xdg_or("XDG_DATA_HOME", home() + "/.local/share") + "/tindral"; }

std::string public_folder() { return xdg_or("XDG_DOCUMENTS_DIR", home() + "/Documents") + "/pico8"; }

std::string bin_path() { return "/bin"; }

std::string executable_dir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link the current directory stands in, and a failure there gives an empty
  // string.
  if (ec) return std::filesystem::current_path(ec).string();
  return p.parent_path().string();
}

std::string assets_folder() {
  std::string v = env_or_empty("TINDRAL_ASSETS");
  if (!v.empty()) return strip_trailing_slash(v);
  // The weak form accepts a folder that does not exist and folds the "..": a program in
  // /opt/app/bin gives /opt/app/assets.
  return std::filesystem::weakly_canonical(std::filesystem::path(executable_dir()) / ".." / "assets").string();
}

}  // namespace platform::paths
