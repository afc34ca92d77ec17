/*
 * Drives the boot as a queue of small steps: start() queues the first, frame_step() runs them, and
 * each step's result tells the loop to go on, pause or give up. Answers to the permission panel
 * and a successfully imported zip lead to check_for_files(), which either asks for a zip or calls
 * run_setup() to queue the unpacking. Slow work goes through the single job_, polled frame by
 * frame. The setup steps share pico_zip_path and unzip_needed_ and read files that earlier steps
 * left on disk, so their order matters.
 */
#include "runtime/boot_flow.h"

#include "platform/android/bridge.h"
#include "platform/input/gamepads.h"
#include "platform/media/png.h"
#include "platform/media/zip.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace runtime {

namespace fs = platform::fs;
namespace proc = platform::process;
using platform::log;

// Set by check_for_files() before the setup steps are queued; the size check and the zip copy read
// it when their turn comes.
std::string BootFlow::pico_zip_path;

namespace {
std::string q(const std::string& v) { return proc::shell_quote(v); }
std::string appdata() { return PicoBootManager::APPDATA_FOLDER(); }
std::string pkg() { return PicoBootManager::PACKAGE_FOLDER(); }
std::string pub() { return PicoBootManager::PUBLIC_FOLDER(); }
std::string logs() { return pub() + "/logs"; }

// Text of whitespace alone gives "". Past that test a non-blank character exists, so
// find_last_not_of cannot fail.
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// `fmt` must take exactly one int. Results longer than 159 characters are cut to fit the buffer.
std::string printf_text(const char* fmt, int value) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// Compares the files on disk rather than the spelling of the paths, so links and differing paths
// to one file match. A missing file or any other error counts as not the same.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}
}  // namespace

// Paths relative to the package folder, tested by is_package_intact(). The PICO-8 binary is among
// them, so a package whose console was deleted counts as damaged and is unpacked again.
const std::vector<std::string>& BootFlow::PACKAGE_EXECUTABLES() {
  static const std::vector<std::string> v = {"proot", "busybox", "bash", "pulseaudio", "prootlb/loader",
                                             "rootfs/usr/bin/busybox", "rootfs/home/pico/pico-8/pico8_64"};
  return v;
}
const std::vector<std::string>& BootFlow::PACKAGE_LINKS() {
  static const std::vector<std::string> v = {"rootfs/bin", "rootfs/usr/bin/tar"};
  return v;
}
// Entry names a picked zip must contain, folder included; check_pico_zip() refuses it when one is
// absent.
const std::vector<std::string>& BootFlow::REQUIRED_FILES() {
  static const std::vector<std::string> v = {"pico-8/pico8_64", "pico-8/pico8.dat", "pico-8/readme_raspi.txt"};
  return v;
}
const std::vector<std::string>& BootFlow::SHADER_FILES() {
  static const std::vector<std::string> v = {"retro_v2",    "retro_v3",     "dot_matrix",  "lcd_gbc",
                                             "lcd_transparency", "crt_1tap", "crt_aperture", "crt_hyllian",
                                             "hue_shift",   "lcd3x",        "zfast_crt"};
  return v;
}

// --- storage access ---

bool BootFlow::storage_granted() {
  // Without a bridge nothing counts as granted. Otherwise either the all-files permission or read
  // and write together are enough: read alone gives false.
  auto* b = platform::android::bridge();
  if (!b) return false;
  auto granted = b->granted_permissions();
  auto has = [&](const char* p) { return std::find(granted.begin(), granted.end(), p) != granted.end(); };
  return has(platform::android::PERMISSION_MANAGE_EXTERNAL_STORAGE) ||
         (has(platform::android::PERMISSION_READ_EXTERNAL_STORAGE) &&
          has(platform::android::PERMISSION_WRITE_EXTERNAL_STORAGE));
}

// The marker written by on_deny_pressed() counts as access, so a user who declined can still go on
// with whatever the public folder lets the app read.
bool BootFlow::has_storage_access() { return storage_granted() || fs::exists(appdata() + "/" + DONT_ASK_FILE); }

// Returns the full path of the zip to install, or "" without access, without a readable folder or
// without a match. A missing public folder is created, then listed once more.
std::string BootFlow::get_pico_zip() {
  if (!has_storage_access()) return "";
  auto entries = fs::list(pub());
  if (!entries) {
    fs::make_dirs(pub());
    entries = fs::list(pub());
    if (!entries) return "";
  }
  std::vector<std::string> names;
  for (const auto& e : *entries)
    if (e.is_file && e.name.find("pico-8") != std::string::npos && e.name.find("raspi.zip") != std::string::npos)
      names.push_back(e.name);
  if (names.empty()) return "";
  // Names are compared as text and the last one wins: "pico-8_0.2.5g_raspi.zip" is chosen over
  // "pico-8_0.2.5c_raspi.zip".
  std::sort(names.begin(), names.end());
  return pub() + "/" + names.back();
}

// --- the flow ---

void BootFlow::progress(const std::string& text) {
  // Whole lines go to the log ("extracting...done"), as they read on the panel.
  for (char c : text) {
    if (c == '\n') {
      log("Setup: " + progress_line_);
      progress_line_.clear();
    } else {
      progress_line_ += c;
    }
  }
  // The panel gets each piece at once, while the log waits for the newline that completes the
  // line.
  view_.append_progress(text);
}

// A second call does nothing. The decision is queued, so no panel changes until the first
// frame_step().
void BootFlow::start() {
  if (started_) return;
  started_ = true;
  then([this] {
    const bool granted = storage_granted();
    const std::string marker = appdata() + "/" + DONT_ASK_FILE;
    // An earlier refusal is forgotten when it led to no zip, so the permission panel shows again.
    // The marker has to be there while get_pico_zip() runs, since that is what lets it past its
    // own access check; it is removed afterwards.
    if (!granted && fs::exists(marker) && get_pico_zip().empty()) fs::remove(marker);
    if (has_storage_access()) {
      check_for_files();
    } else {
      view_.show_panel(BootPanel::PERMISSION);
    }
    return Step::NEXT;
  });
}

void BootFlow::frame_step() {
  while (!steps_.empty()) {
    // The step leaves the queue before it runs, because it may queue more steps itself: the first
    // one can reach run_setup() through check_for_files().
    auto step = std::move(steps_.front());
    steps_.pop_front();
    Step r = step();
    if (r == Step::WAIT) {
      // Back to the front, so later steps cannot overtake the one that is waiting.
      steps_.push_front(std::move(step));
      return;
    }
    if (r == Step::YIELD) return;
    if (r == Step::STOP) {
      // The remaining steps depend on the failed one and are dropped. finished_ stays false, so a
      // newly picked file can still queue a fresh setup.
      steps_.clear();
      return;
    }
  }
}

void BootFlow::on_grant_pressed() {
  if (auto* b = platform::android::bridge()) b->request_storage_permissions();
  // Must be set before the check below, since on_focus_gained() ignores calls while it is false.
  waiting_for_permission_ = true;
  // On the desktop the answer is immediate and no focus change follows.
  if (storage_granted()) on_focus_gained();
}

void BootFlow::on_focus_gained() {
  if (!waiting_for_permission_) return;
  // Cleared so that later focus changes do not start the check again. The flow goes on whether or
  // not the permission was given; without access no zip is found and the zip panel shows.
  waiting_for_permission_ = false;
  check_for_files();
}

void BootFlow::on_deny_pressed() {
  fs::make_dirs(appdata());
  // The file is empty because has_storage_access() tests only that it exists.
  fs::write_text(appdata() + "/" + DONT_ASK_FILE, "");
  check_for_files();
}

void BootFlow::on_open_picker_pressed() {
  if (!view_.open_file_picker("application/zip")) view_.set_zip_status("no singleton");
}

void BootFlow::on_file_picked(const std::string& path) {
  // A file arriving after the switch to the main screen is ignored, and so is an empty path.
  if (finished_ || path.empty()) return;
  check_pico_zip(path);
}

void BootFlow::check_for_files() {
  view_.show_panel(BootPanel::NONE);
  const std::string zip = get_pico_zip();
  if (!zip.empty()) {
    pico_zip_path = zip;
    run_setup();
    return;
  }
  view_.show_panel(BootPanel::ZIP_SELECTION);
  view_.set_zip_status("pico8 zip not found");
}

// Checks the zip before touching the public folder, copies it there, then lets check_for_files()
// search that folder anew. Each failure goes both to the panel and to the caller, and leaves the
// flow where it was.
std::string BootFlow::check_pico_zip(const std::string& path) {
  auto fail = [&](const std::string& status) {
    view_.set_zip_status(status);
    return status;
  };
  std::string error;
  auto zip = platform::media::ZipArchive::open(path, &error);
  if (!zip) return fail("error reading: " + lower(error));
  const std::string zip_name = fs::file_name(path);
  for (const auto& f : REQUIRED_FILES())
    if (!zip->contains(f)) return fail(zip_name + ": not a pico-8 raspberry pi file");
  view_.set_zip_status("yep that's a pico pi file");
  // The stored name must hold both "pico-8" and "raspi.zip", or get_pico_zip() would not find the
  // copy. A file picked as "download.zip" is therefore stored as
  // "pico-8_unknown_version_raspi.zip".
  const std::string target_name = zip_name.find("pico-8") != std::string::npos &&
                                          zip_name.find("raspi.zip") != std::string::npos
                                      ? zip_name
                                      : "pico-8_unknown_version_raspi.zip";
  fs::make_dirs(pub());
  const std::string target = pub() + "/" + target_name;
  // The picked file may already be the one in the public folder: removing it first would lose it.
  if (!same_file(path, target)) {
    if (fs::exists(target) && !fs::remove(target, &error)) return fail("error removing existing file: " + lower(error));
    if (!fs::copy_file(path, target, &error)) return fail("error copying: " + lower(error));
  }
  check_for_files();
  return "yep that's a pico pi file";
}

// Builds one shell command of the form cd folder && [ -f proot ] && [ -x proot ] and so on, ending
// with the -L link tests. The first failing test gives a nonzero exit code; a shell that does not
// start also counts as damage.
bool BootFlow::is_package_intact() {
  std::string chain = "cd " + q(pkg());
  for (const auto& e : PACKAGE_EXECUTABLES()) chain += " && [ -f " + q(e) + " ] && [ -x " + q(e) + " ]";
  for (const auto& l : PACKAGE_LINKS()) chain += " && [ -L " + q(l) + " ]";
  auto r = proc::run(chain);
  return r.started && r.exit_code == 0;
}

bool BootFlow::package_needs_unpacking(bool debug_build) {
  if (debug_build) return true;
  auto version = fs::read_text(pkg() + "/package_version");
  // Trimmed so that a newline at the end of the file does not matter: "26\n" equals "26". Any
  // other version, older or newer, leads to unpacking.
  if (!version || trim(*version) != BOOTSTRAP_PACKAGE_VERSION) return true;
  if (!is_package_intact()) {
    log("package is damaged, unpacking it again");
    return true;
  }
  return false;
}

// Queues two steps, one that starts the job and one that polls it. Both use job_, so only one job
// may be in flight; the queue's order ensures that, as the next start waits behind this poll.
void BootFlow::then_in_background(std::function<platform::BackgroundJob()> start,
                                  std::function<Step(const platform::BackgroundJob::Outcome&)> finish) {
  then([this, start = std::move(start)] {
    job_ = start();
    return Step::NEXT;
  });
  then([this, finish = std::move(finish)] {
    auto outcome = job_.poll();
    if (outcome) return finish(*outcome);
    // `start` had nothing to start: nothing to wait for.
    if (!job_.active()) return finish(platform::BackgroundJob::Outcome{true, 0, ""});
    return Step::WAIT;
  });
}

namespace {
// The paths are captured by value because the task outlives this call. An empty result means
// success, so a failed copy without a message must still return some text.
platform::BackgroundJob copy_in_background(const std::string& from, const std::string& to) {
  return platform::BackgroundJob::task([from, to] {
    std::string error;
    return fs::copy_file(from, to, &error) ? std::string() : (error.empty() ? std::string("copy failed") : error);
  });
}
}  // namespace

// Adds up the sizes the zip declares for its entries, without unpacking anything. The fixed limit
// is tested first, then the free space.
std::optional<std::string> BootFlow::unpack_size_problem(const std::string& zip_path) {
  std::string error;
  auto zip = platform::media::ZipArchive::open(zip_path, &error);
  if (!zip) return std::nullopt;  // the unzip itself says what is wrong with it
  std::uint64_t total = 0;
  // Each entry is capped at one byte over the limit, so huge declared sizes cannot wrap the sum
  // around to a small number. An entry claiming 2^64-1 bytes counts as 268435457, which is already
  // too much.
  for (const auto& e : zip->entries()) total += std::min<std::uint64_t>(e.size, MAX_UNPACKED_ZIP_BYTES + 1);
  // Rounds up to whole units of 2^20 bytes: 1 byte gives 1, and 1048577 bytes give 2.
  auto mb = [](std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
  if (total > MAX_UNPACKED_ZIP_BYTES)
    return "the zip unpacks to more than " + mb(MAX_UNPACKED_ZIP_BYTES) +
           " MB, far more than a PICO-8 zip holds; remove it from Documents/pico8";
  // The folder has to exist before its free space can be asked for.
  fs::make_dirs(appdata());
  // The zip is first copied into the same folder, so that copy needs room beside the unpacked
  // files. A zip of 5 MB unpacking to 20 MB needs 25 MB.
  const std::uint64_t needed = total + fs::file_size(zip_path).value_or(0);
  const auto free_bytes = fs::available_bytes(appdata());
  // When the free space is unknown the zip is let through, and a full disk shows up as a failed
  // copy or unzip.
  if (free_bytes && needed > *free_bytes)
    return "the zip needs " + mb(needed) + " MB, only " + mb(*free_bytes) + " MB are free";
  return std::nullopt;
}

// Creates the folders and tests the package at once, but only queues the rest; frame_step()
// carries it out.
void BootFlow::run_setup() {
  view_.show_panel(BootPanel::PROGRESS);
  if (!has_storage_access()) progress("warning: all files access is disabled\n");
  // The tar and unzip commands write their output here, so the folder must exist before they
  // start.
  fs::make_dirs(logs());
  fs::make_dirs(pub() + "/data/carts/.placeholder");

  // tar, unzip and the copies of large files run off the UI thread: the panel keeps drawing.
  if (package_needs_unpacking(debug_build)) {
    then([this] {
      // The flow waits frame by frame for the work below: the line shows meanwhile.
      progress("cleaning up old package...\n");
      return Step::NEXT;
    });
    then_in_background(
        [] {
          return platform::BackgroundJob::task([dir = pkg()] {
            std::string error;
            return fs::remove_all(dir, &error) ? std::string() : error;
          });
        },
        [this](const platform::BackgroundJob::Outcome& o) {
          // Not fatal: the new package is then extracted over whatever is left.
          if (!o.ok) log("Setup: cannot remove the old package: " + o.error);
          progress("extracting bootstrap package...");
          return Step::NEXT;
        });
    then_in_background(
        [] {
          // Runs after the old package is gone and before anything is written to this folder,
          // which may not exist on a first start.
          fs::make_dirs(appdata());
          return copy_in_background(platform::paths::assets_folder() + "/package.dat", appdata() + "/package.tar.gz");
        },
        [this](const platform::BackgroundJob::Outcome& o) {
          if (o.ok) return Step::NEXT;
          progress("FAILED (disk full or permission error)\n");
          return Step::STOP;
        });
    then_in_background(
        [] {
          // With --no-same-owner tar leaves the files to the user running it instead of restoring
          // the owners recorded in the archive.
          return platform::BackgroundJob::command(q(PicoBootManager::BIN_PATH() + "/tar") + " --no-same-owner -xzf " +
                                                      q(appdata() + "/package.tar.gz") + " -C " + q(appdata()),
                                                  logs() + "/tar_out.txt", logs() + "/tar_err.txt");
        },
        [this](const platform::BackgroundJob::Outcome& o) {
          if (o.exit_code != 0) {
            progress(printf_text("FAILED (exit code %d). Check logs/tar_err.txt\n", o.exit_code));
            return Step::STOP;
          }
          progress("done\n");
          return Step::NEXT;
        });
  }

  // Decided when this step runs, not when it is queued, because a package unpacked just before has
  // replaced the folder in which the console is looked for.
  then([this] {
    const std::string console = pkg() + "/rootfs/home/pico/pico-8/pico8_64";
    // A console refused at the last start for its processor is unzipped again: the zip may be new.
    unzip_needed_ = debug_build || !fs::exists(console) || fs::exists(pkg() + "/" + RunPicoCmd::UNSUPPORTED_CONSOLE_FILE);
    if (!unzip_needed_) return Step::NEXT;
    progress("extracting pico-8 zip...");
    return Step::NEXT;
  });
  then([this] {
    if (!unzip_needed_) return Step::NEXT;
    // Refused before anything is written: a zip bomb would fill the disk and freeze nothing less.
    if (auto problem = unpack_size_problem(pico_zip_path)) {
      progress("FAILED (" + *problem + ")\n");
      return Step::STOP;
    }
    return Step::NEXT;
  });
  then_in_background(
      [this] {
        // An empty job is not active, so the polling step finishes at once with a successful
        // outcome instead of waiting.
        if (!unzip_needed_) return platform::BackgroundJob();
        return copy_in_background(pico_zip_path, appdata() + "/pico8.zip");
      },
      [this](const platform::BackgroundJob::Outcome& o) {
        if (!unzip_needed_ || o.ok) return Step::NEXT;
        progress("FAILED (copy failed: " + o.error + ")\n");
        return Step::STOP;
      });
  then_in_background(
      [this] {
        if (!unzip_needed_) return platform::BackgroundJob();
        fs::set_mode(pkg() + "/unzip-pico.sh", 0755);
        fs::set_mode(pkg() + "/busybox", 0755);
        // The script is named relative to the package folder, hence the cd. It is handed to the
        // app's own sh rather than run directly.
        return platform::BackgroundJob::command(
            "cd " + q(pkg()) + " && " + q(PicoBootManager::BIN_PATH() + "/sh") + " unzip-pico.sh",
            logs() + "/zip_out.txt", logs() + "/zip_err.txt");
      },
      [this](const platform::BackgroundJob::Outcome& o) {
        if (!unzip_needed_) return Step::NEXT;
        const std::string console = pkg() + "/rootfs/home/pico/pico-8/pico8_64";
        if (o.exit_code != 0) {
          progress(printf_text("FAILED (exit code %d). Check logs/zip_err.txt\n", o.exit_code));
          // A partly written console would make the next start believe PICO-8 is installed and
          // skip the unzip.
          if (fs::exists(console)) fs::remove(console);
          return Step::STOP;
        }
        // An exit code of 0 does not prove that the zip held the console, so the file itself is
        // checked.
        if (!fs::exists(console)) {
          progress("FAILED (pico8_64 not found after unzip)\n");
          return Step::STOP;
        }
        progress("done\n");
        // Ends the frame here, so that "done" can be drawn before the shaders and the bezel are
        // written on this thread.
        return Step::YIELD;
      });
  then([this] {
    if (unzip_needed_) copy_shaders();
    // Also on other starts, for homes set up before the app carried a default bezel.
    export_default_bezel(unzip_needed_);
    return Step::NEXT;
  });

  // Runs on each start that gets this far, unpacked or not. The sound template comes from the
  // package folder, so this must follow the unpacking. finished_ is set before the switch so that
  // on_file_picked() ignores files from then on.
  then([this] {
    select_sound_template();
    load_controller_mappings();
    finished_ = true;
    view_.switch_to_main_screen();
    return Step::NEXT;
  });
}

// Overwrites the base shaders and leaves the custom ones alone. For "crt_1tap" it writes
// crt_1tap.glsl, whose heading tells the user to name a copy crt_1tap.custom.glsl. A shader that
// cannot be read or written is logged and the others still follow.
void BootFlow::copy_shaders() {
  const std::string folder = pub() + "/shaders";
  fs::make_dirs(folder);
  const std::string source = platform::paths::assets_folder() + "/shaders";
  for (const auto& base : SHADER_FILES()) {
    auto text = fs::read_text(source + "/" + base + SHADER_EXTENSION);
    if (!text) {
      log("Shader not packaged: " + base);
      continue;
    }
    const std::string custom = base + ".custom" + SHADER_EXTENSION;
    std::string header =
        "/*\n"
        " * This file is rewritten every time the app is updated: changes made here will be lost.\n"
        " * To change this shader, copy this file, rename the copy to " + custom + "\n"
        " * and edit the copy. Custom files are loaded first, so they survive updates.\n"
        " */\n\n";
    if (!fs::write_text(folder + "/" + base + SHADER_EXTENSION, header + *text)) log("Cannot write shader " + base);
  }
  const std::string readme = folder + "/README.txt";
  // Written once only, so a README the user has edited is kept.
  if (!fs::exists(readme)) {
    fs::write_text(readme,
                   "Custom shaders\n"
                   "==============\n\n"
                   "The shader files in this folder are replaced whenever the app is updated.\n\n"
                   "To make your own version of a shader:\n"
                   "1. Copy the shader file, for example crt_aperture.glsl.\n"
                   "2. Rename the copy with the .custom suffix: crt_aperture.custom.glsl.\n"
                   "3. Edit the copy with a text editor.\n\n"
                   "A change takes effect the next time you switch to that shader.\n"
                   "When a custom file is present it is used; otherwise the base shader is used.\n"
                   "Delete the custom file to get the default back.\n\n"
                   "The files are in /sdcard/Documents/pico8/shaders/ (on the desktop: " + folder + "/).\n");
  }
}

void BootFlow::export_default_bezel(bool setting_up) {
  const std::string target = pub() + "/bezel.png";
  // A bezel the user deleted stays deleted until PICO-8 is set up anew.
  const std::string marker = appdata() + "/" + DEFAULT_BEZEL_MARKER;
  if (fs::exists(target) || (!setting_up && fs::exists(marker))) return;
  std::string error;
  auto image = platform::media::load_png(platform::paths::assets_folder() + "/bezel.png", &error);
  if (!image) {
    log("Default bezel not packaged: " + error);
    return;
  }
  if (!platform::media::save_png(*image, target, &error)) {
    log("Cannot export the default bezel: " + error);
    return;
  }
  // Written after the image is saved, so a failed export is tried again at the next start.
  fs::write_text(marker, "");
}

// Copies the template for the chosen backend over pulse.pa, so a backend named "x" takes
// pulse.pa.x. If that template is missing, the present pulse.pa stays as it is.
void BootFlow::select_sound_template() {
  const std::string backend = PicoBootManager::get_audio_backend();
  const std::string from = pkg() + "/pulse.pa." + backend;
  if (!fs::exists(from)) {
    log("Audio backend template not found: " + from);
    return;
  }
  if (!fs::copy_file(from, pkg() + "/pulse.pa")) log("Cannot copy " + from);
}

// Returns how many lines were accepted, or 0 when the user has no such file. Blank lines, lines
// starting with '#' and lines without a comma are skipped.
int BootFlow::load_controller_mappings() {
  auto text = fs::read_text(pub() + "/pico8_sdl_controllers.txt");
  if (!text) return 0;
  int added = 0;
  std::size_t pos = 0;
  while (pos <= text->size()) {
    std::size_t end = text->find('\n', pos);
    // The last line may lack a newline. It then ends at the end of the text, and pos moves one
    // past the size, which stops the loop.
    if (end == std::string::npos) end = text->size();
    // Trimming also removes the carriage return of files saved with Windows line endings.
    const std::string line = trim(text->substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#' || line.find(',') == std::string::npos) continue;
    if (platform::input::Gamepads::add_mapping(line) >= 0) ++added;
  }
  return added;
}

}  // namespace runtime
