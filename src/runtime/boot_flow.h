#pragma once
// The first screen's logic: storage access, finding or importing the user's PICO-8 zip,
// unpacking the bootstrap package and PICO-8, placing shaders, the default bezel, the
// sound-server template and controller mappings, then the switch to the main screen. The screen
// itself (three panels) is a BootView; this class decides what it shows.
#include "platform/sys/background_job.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

enum class BootPanel { NONE, PERMISSION, ZIP_SELECTION, PROGRESS };

class BootView {
 public:
  virtual ~BootView() = default;
  virtual void show_panel(BootPanel panel) = 0;             // at most one panel shows
  virtual void set_zip_status(const std::string& text) = 0;  // the zip panel's status line
  virtual void append_progress(const std::string& text) = 0;
  // Opens the system's file picker for a MIME type; false when no picker is available.
  virtual bool open_file_picker(const std::string& mime_type) = 0;
  virtual void switch_to_main_screen() = 0;
};

class BootFlow {
 public:
  static constexpr const char* BOOTSTRAP_PACKAGE_VERSION = "26";
  static constexpr const char* DONT_ASK_FILE = "dont-ask-for-storage";
  static constexpr const char* DEFAULT_BEZEL_MARKER = "default_bezel_exported";
  static const std::vector<std::string>& PACKAGE_EXECUTABLES();
  static const std::vector<std::string>& PACKAGE_LINKS();
  static const std::vector<std::string>& REQUIRED_FILES();
  static const std::vector<std::string>& SHADER_FILES();  // base names
  static constexpr const char* SHADER_EXTENSION = ".glsl";
  // A PICO-8 Raspberry Pi zip unpacks to a few MB; one claiming more than this is no such zip.
  static constexpr std::uint64_t MAX_UNPACKED_ZIP_BYTES = 256ull << 20;

  explicit BootFlow(BootView& view) : view_(view) {}

  // Development builds unpack everything at every start.
  bool debug_build = false;

  void start();
  // Once per displayed frame.
  void frame_step();
  // The app regained focus (after the permission request).
  void on_focus_gained();
  // The panels' buttons.
  void on_grant_pressed();
  void on_deny_pressed();
  void on_open_picker_pressed();
  // A file came back from the picker (or was dropped on the window).
  void on_file_picked(const std::string& path);

  bool finished() const { return finished_; }
  // True while setup steps remain (some may be waiting for work off the UI thread).
  bool busy() const { return !steps_.empty(); }
  static std::string pico_zip_path;

  // --- the pieces, for tests and the options menu ---
  static bool has_storage_access();
  static bool storage_granted();
  static std::string get_pico_zip();
  // Validates and imports a picked zip; returns the status line it ends with.
  std::string check_pico_zip(const std::string& path);
  static bool is_package_intact();
  static bool package_needs_unpacking(bool debug_build);
  static void copy_shaders();
  // Puts the packaged bezel into the public folder when none is there: on the starts that set
  // PICO-8 up, and on one other start for homes that never had one (a marker remembers it).
  static void export_default_bezel(bool setting_up);
  static void select_sound_template();
  static int load_controller_mappings();
  // Why the zip cannot be unpacked into the data directory (its entries would take more than
  // the free space there, with the copy of the zip itself, or more than any PICO-8 zip holds),
  // as the text of the FAILED status; nullopt when it fits.
  static std::optional<std::string> unpack_size_problem(const std::string& zip_path);

 private:
  // NEXT: go on at once; YIELD: go on next frame; WAIT: run this step again next frame; STOP.
  enum class Step { NEXT, YIELD, WAIT, STOP };
  void check_for_files();
  void run_setup();
  // A step whose work runs off the UI thread: `start` starts it, the flow waits frame by frame
  // for its outcome, then `finish` decides how to go on.
  void then_in_background(std::function<platform::BackgroundJob()> start,
                          std::function<Step(const platform::BackgroundJob::Outcome&)> finish);
  // Appends to the progress panel and writes the same text to the diagnostic log.
  void progress(const std::string& text);
  void then(std::function<Step()> step) { steps_.push_back(std::move(step)); }
  BootView& view_;
  std::deque<std::function<Step()>> steps_;
  platform::BackgroundJob job_;  // the setup step running off the UI thread, if any
  bool started_ = false;
  bool waiting_for_permission_ = false;
  bool finished_ = false;
  bool unzip_needed_ = false;
  std::string progress_line_;
};

}  // namespace runtime
