// The bootstrap package as the app unpacks and checks it, and unzip-pico.sh on a console zip.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "link_harness.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace linktest;

namespace {

const std::vector<std::string> PACKAGE_EXECUTABLES = {
    "proot", "busybox", "bash", "pulseaudio", "prootlb/loader", "rootfs/usr/bin/busybox",
    "rootfs/home/pico/pico-8/pico8_64"};
const std::vector<std::string> PACKAGE_LINKS = {"rootfs/bin", "rootfs/usr/bin/tar"};

int run_in(const std::string& dir, const std::vector<std::string>& argv, std::string* output = nullptr) {
  const std::string log = dir + "/../run_log.txt";
  const pid_t pid = spawn(argv, {}, dir, log, log);
  const auto status = wait_exit(pid, 20000);
  if (output) *output = read_file(log);
  return status ? *status : -1;
}

// The app's integrity test: one chain of tests run by the system shell in the package dir.
int integrity_chain(const std::string& package_dir) {
  std::string chain;
  for (const auto& e : PACKAGE_EXECUTABLES) chain += "test -f " + shell_quote(e) + " && test -x " + shell_quote(e) + " && ";
  for (const auto& l : PACKAGE_LINKS) chain += "test -L " + shell_quote(l) + " && ";
  chain += "true";
  return run_in(package_dir, {"sh", "-c", chain});
}

}  // namespace

TEST(PackageArchive, HoldsOnlyThePackageFolderWithEveryEntryTheAppChecks) {
  std::string listing;
  const std::string dir = testsupport::make_temp_dir("list");
  ASSERT_EQ(run_in(dir, {"tar", "-tzf", TINDRAL_PACKAGE_DAT}, &listing), 0) << listing;
  std::istringstream lines(listing);
  std::string line;
  int entries = 0;
  while (std::getline(lines, line)) {
    ++entries;
    EXPECT_EQ(line.rfind("package/", 0), 0u) << line;
  }
  EXPECT_GT(entries, 10);

  const auto pkg = unpack_package(testsupport::make_temp_dir("data"));
  ASSERT_TRUE(pkg.ok) << pkg.tar_output;
  const std::string p = pkg.package_dir + "/";
  for (const auto& e : PACKAGE_EXECUTABLES) {
    if (e == "rootfs/home/pico/pico-8/pico8_64") continue;  // the user's console comes later
    EXPECT_TRUE(is_executable_file(p + e)) << e;
  }
  for (const auto& l : PACKAGE_LINKS) EXPECT_TRUE(is_symlink(p + l)) << l;
  EXPECT_EQ(read_file(p + "package_version"), "26");
  for (const auto* f : {"unzip-pico.sh", "start_pico_proot.sh", "pulse.pa.sles", "pulse.pa.stream"})
    EXPECT_TRUE(fs::is_regular_file(p + f)) << f;
  EXPECT_TRUE(fs::is_directory(p + "ptmp"));
  // The guest binds the host's /usr over rootfs/usr, so what the guest needs lives elsewhere.
  EXPECT_TRUE(is_executable_file(p + "rootfs/opt/tindral/lib/libtindralshim.so"));
  EXPECT_TRUE(is_executable_file(p + "rootfs/opt/tindral/bin/xdg-open"));
  // A console zip without an unzipped console counts as damaged.
  EXPECT_NE(integrity_chain(pkg.package_dir), 0);
}

TEST(PackageArchive, LinksAndProgramsWorkFromTheUnpackedFolder) {
  const auto pkg = unpack_package(testsupport::make_temp_dir("data"));
  ASSERT_TRUE(pkg.ok) << pkg.tar_output;
  const std::string p = pkg.package_dir;
  EXPECT_EQ(fs::read_symlink(p + "/rootfs/bin"), "usr/bin");
  EXPECT_EQ(fs::read_symlink(p + "/rootfs/usr/bin/tar"), "busybox");

  // rootfs/usr/bin/tar is busybox's tar: it packs and lists a file.
  testsupport::write_file(p + "/ptmp/x.txt", "x");
  std::string out;
  ASSERT_EQ(run_in(p, {p + "/rootfs/usr/bin/tar", "-cf", "ptmp/x.tar", "-C", "ptmp", "x.txt"}, &out), 0) << out;
  ASSERT_EQ(run_in(p, {"tar", "-tf", "ptmp/x.tar"}, &out), 0) << out;
  EXPECT_EQ(out, "x.txt\n");

  // The wrappers start the host's programs.
  ASSERT_EQ(run_in(p, {"./bash", "-c", "echo $BASH_VERSION"}, &out), 0) << out;
  EXPECT_FALSE(out.empty() || out == "\n") << out;
  ASSERT_EQ(run_in(p, {"./pulseaudio", "--version"}, &out), 0) << out;
  EXPECT_NE(out.find("pulseaudio"), std::string::npos) << out;

  // The loader taken out of proot is a static executable; proot runs a program with it.
  const std::string loader = read_file(p + "/prootlb/loader");
  ASSERT_GT(loader.size(), 64u);
  EXPECT_EQ(loader.compare(0, 4, "\x7f" "ELF"), 0);
  EXPECT_EQ(loader[16], 2);  // ET_EXEC
  const std::string log = p + "/ptmp/proot_log.txt";
  const pid_t pid = spawn({p + "/proot", "-r", "/", "/bin/echo", "through proot"},
                          {"PROOT_LOADER=" + p + "/prootlb/loader", "PROOT_TMP_DIR=" + p + "/ptmp"}, p, log, log);
  EXPECT_EQ(wait_exit(pid, 10000), 0);
  EXPECT_EQ(read_file(log), "through proot\n");

  // The shim offers the hooks a console can look up.
  void* shim = dlopen((p + "/rootfs/opt/tindral/lib/libtindralshim.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(shim, nullptr) << dlerror();
  for (const char* hook : {"tindral_shim_set_navstate", "tindral_shim_set_master_state", "tindral_shim_set_volume"})
    EXPECT_NE(dlsym(shim, hook), nullptr) << hook;
  dlclose(shim);
}

TEST(UnzipPico, UnpacksTheConsoleZipSoThePackagePassesTheIntegrityTest) {
  const auto pkg = unpack_package(testsupport::make_temp_dir("data"));
  ASSERT_TRUE(pkg.ok) << pkg.tar_output;
  ASSERT_EQ(install_demo_console(pkg), 0) << read_file(pkg.data_dir + "/zip_log.txt");
  const std::string dir = pkg.package_dir + "/rootfs/home/pico/pico-8/";
  EXPECT_TRUE(is_executable_file(dir + "pico8_64"));
  EXPECT_TRUE(fs::is_regular_file(dir + "pico8.dat"));
  EXPECT_TRUE(fs::is_regular_file(dir + "readme_raspi.txt"));
  EXPECT_EQ(integrity_chain(pkg.package_dir), 0);
}

// A failing unzip must leave no console behind, also not one from an earlier unzip.
TEST(UnzipPico, FailsWithoutAUsableZipAndLeavesNoConsole) {
  enum class Zip { MISSING, NOT_A_ZIP, WITHOUT_CONSOLE };
  const struct {
    const char* name;
    Zip zip;
  } cases[] = {{"missing", Zip::MISSING}, {"not a zip", Zip::NOT_A_ZIP}, {"without pico8_64", Zip::WITHOUT_CONSOLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pkg = unpack_package(testsupport::make_temp_dir("data"));
    ASSERT_TRUE(pkg.ok) << pkg.tar_output;
    ASSERT_EQ(install_demo_console(pkg), 0);
    const std::string zip = pkg.data_dir + "/pico8.zip";
    fs::remove(zip);
    if (c.zip == Zip::NOT_A_ZIP) testsupport::write_file(zip, "this is no zip archive");
    if (c.zip == Zip::WITHOUT_CONSOLE) {
      const std::string stage = testsupport::make_temp_dir("stage");
      testsupport::write_file(stage + "/pico-8/pico8.dat", "data");
      testsupport::write_file(stage + "/pico-8/readme_raspi.txt", "readme");
      ASSERT_EQ(run_in(stage, {TINDRAL_CMAKE_COMMAND, "-E", "tar", "cf", zip, "--format=zip", "pico-8"}), 0);
    }
    std::string out;
    EXPECT_NE(run_in(pkg.package_dir, {"sh", "unzip-pico.sh"}, &out), 0) << out;
    EXPECT_FALSE(fs::exists(pkg.package_dir + "/rootfs/home/pico/pico-8/pico8_64"));
  }
}

#ifdef TINDRAL_DEMO_ARM64_ZIP
namespace {

// ELF type and machine of a file: {e_type, e_machine}, or {-1, -1} for a file that is not a
// little-endian 64-bit ELF file.
std::pair<int, int> elf_kind(const std::string& path) {
  const std::string head = read_file(path).substr(0, 20);
  if (head.size() < 20 || head.compare(0, 4, "\x7f" "ELF") != 0 || head[4] != 2 || head[5] != 1) return {-1, -1};
  auto u16 = [&](int at) { return int(uint8_t(head[at])) | int(uint8_t(head[at + 1])) << 8; };
  return {u16(16), u16(18)};
}

constexpr int ET_DYN_ = 3;
constexpr int EM_X86_64_ = 62;
constexpr int EM_AARCH64_ = 183;

}  // namespace

// What the aarch64 road adds: qemu, the aarch64 shim, and a guest root of nothing but aarch64
// shared libraries (no documentation, locales, headers or data), every link leading into it.
TEST(PackageArchive, CarriesTheAarch64RoadAndOnlyLibrariesForIt) {
  const auto pkg = unpack_package(testsupport::make_temp_dir("data"));
  ASSERT_TRUE(pkg.ok) << pkg.tar_output;
  const std::string p = pkg.package_dir + "/";
  ASSERT_TRUE(is_executable_file(p + "qemu-aarch64-static"));
  EXPECT_EQ(elf_kind(p + "qemu-aarch64-static").second, EM_X86_64_);
  EXPECT_EQ(elf_kind(p + "rootfs/opt/tindral/lib/aarch64-linux-gnu/libtindralshim.so"),
            std::make_pair(ET_DYN_, EM_AARCH64_));
  // The guest's /bin/sh is the package's own busybox, which proot runs natively.
  EXPECT_EQ(fs::read_symlink(p + "rootfs/usr/bin/sh"), "busybox");
  EXPECT_TRUE(fs::exists(p + "rootfs/usr/lib/aarch64-linux-gnu/libSDL2-2.0.so.0"));

  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(p + "rootfs/usr")) top.insert(e.path().filename());
  EXPECT_EQ(top, (std::set<std::string>{"bin", "lib"})) << "no share/, include/ or other folders";

  uintmax_t bytes = fs::file_size(p + "qemu-aarch64-static");
  int libraries = 0;
  for (const auto& e : fs::recursive_directory_iterator(p + "rootfs/usr/lib")) {
    const std::string path = e.path();
    if (e.is_symlink()) {
      EXPECT_TRUE(fs::exists(e.path())) << path << " leads nowhere";
      EXPECT_EQ(fs::canonical(e.path()).string().rfind(p + "rootfs/usr/lib/", 0), 0u) << path << " leads out of the root";
      continue;
    }
    if (e.is_directory()) continue;
    EXPECT_EQ(elf_kind(path), std::make_pair(ET_DYN_, EM_AARCH64_)) << path << " is not an aarch64 shared library";
    bytes += e.file_size();
    ++libraries;
  }
  EXPECT_TRUE(fs::exists(p + "rootfs/usr/lib/ld-linux-aarch64.so.1"));
  EXPECT_GT(libraries, 40);
  std::cout << "the aarch64 road unpacked: " << libraries << " libraries and qemu, " << bytes / 1024 << " KiB\n";
  RecordProperty("arm64_road_kib", int(bytes / 1024));
}
#endif
