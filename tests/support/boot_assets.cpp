/*
 * Builds input for first-run tests by writing small files into temporary folders and packing them
 * with shell commands. Every command goes through sh(), which reports a failure to GoogleTest, so
 * the helpers belong inside a running test. The zip helpers return the path they were given, while
 * make_assets() stages a package folder, archives it and returns a new assets folder.
 */
#include "boot_assets.h"

#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "runtime/boot_flow.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace fs = platform::fs;
namespace proc = platform::process;

void sh(const std::string& cmd) {
  // A failed assertion leaves only this function; the calling helper carries on and still returns
  // its path.
  auto r = proc::run(cmd);
  ASSERT_EQ(r.exit_code, 0) << cmd << "\n" << r.err;
}

std::string make_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string dir = make_temp_dir("zipsrc");
  fs::make_dirs(fs::parent_dir(path));
  std::string names;
  for (const auto& [name, content] : files) {
    write_file(dir + "/" + name, content);
    names += " " + proc::shell_quote(name);
  }
  // The archiver runs inside the source folder so that entry names stay relative, which means
  // `path` must be absolute. The semicolon lets zips without a pico8_64 through, as chmod's
  // failure is then ignored.
  sh("cd " + proc::shell_quote(dir) + " && chmod +x pico-8/pico8_64 2>/dev/null; cmake -E tar cf " +
     proc::shell_quote(path) + " --format=zip" + names);
  return path;
}

std::string make_pico_zip(const std::string& path) {
  return make_zip(path, {{"pico-8/pico8_64", "#!/bin/sh\necho console\n"},
                         {"pico-8/pico8.dat", "data"},
                         {"pico-8/readme_raspi.txt", "readme"}});
}

std::string make_assets(const std::string& version, const std::string& unzip_script) {
  const std::string assets = make_temp_dir("assets");
  const std::string stage = make_temp_dir("stage");
  const std::string p = stage + "/package";
  fs::make_dirs(p + "/prootlb");
  fs::make_dirs(p + "/rootfs/usr/bin");
  fs::make_dirs(p + "/ptmp");
  for (const char* exe : {"proot", "bash", "pulseaudio", "prootlb/loader"}) write_file(p + "/" + exe, "#!/bin/sh\n");
  // Busybox is a real binary, unlike the stub scripts above, because the default unzip script runs
  // it.
  sh("cp /bin/busybox " + proc::shell_quote(p + "/busybox") + " && cp /bin/busybox " +
     proc::shell_quote(p + "/rootfs/usr/bin/busybox"));
  // The links have relative targets, so they still resolve wherever the package is unpacked.
  sh("cd " + proc::shell_quote(p) +
     " && chmod 755 proot bash pulseaudio prootlb/loader && ln -s usr/bin rootfs/bin && ln -s busybox rootfs/usr/bin/tar");
  write_file(p + "/package_version", version);
  write_file(p + "/unzip-pico.sh", unzip_script.empty()
                                       ? "mkdir -p rootfs/home/pico && ./busybox unzip -o -q ../pico8.zip -d rootfs/home/pico && "
                                         "chmod 755 rootfs/home/pico/pico-8/pico8_64\n"
                                       : unzip_script);
  write_file(p + "/pulse.pa.sles", "# sles\n");
  write_file(p + "/pulse.pa.stream", "# stream\n");
  sh("cd " + proc::shell_quote(stage) + " && tar czf " + proc::shell_quote(assets + "/package.dat") + " package");
  fs::make_dirs(assets + "/shaders");
  for (const auto& s : runtime::BootFlow::SHADER_FILES()) write_file(assets + "/shaders/" + s + ".glsl", "// " + s + "\n");
  // The real packaged bezel: what first-run setup exports.
  sh("cp " + proc::shell_quote(std::string(TINDRAL_BUILD_DIR) + "/assets/bezel.png") + " " +
     proc::shell_quote(assets + "/bezel.png"));
  if (fs::is_dir(std::string(TINDRAL_BUILD_DIR) + "/assets/fonts"))
    sh("ln -s " + proc::shell_quote(std::string(TINDRAL_BUILD_DIR) + "/assets/fonts") + " " +
       proc::shell_quote(assets + "/fonts"));
  return assets;
}

}  // namespace testsupport
