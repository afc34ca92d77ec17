#pragma once
// PicoBootManager: the app's settings store and storage locations (static, used without an
// instance), and the first screen of the app that prepares PICO-8 and its environment.
#include "platform/sys/settings_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

using SettingValue = platform::settings::Value;

struct SettingKey {
  const char* section;
  const char* key;
  SettingValue fallback;  // the default when the key is absent (null: absent by default)
};

class PicoBootManager {
 public:
  // --- storage locations ---
  static std::string APPDATA_FOLDER();  // private data directory, no trailing "/"
  static std::string PUBLIC_FOLDER();   // shared with PICO-8, seen there as /home/public
  static std::string BIN_PATH();        // the system's sh, tar, chmod, mkdir
  static std::string PACKAGE_FOLDER();  // APPDATA_FOLDER + "/package"
  static constexpr const char* SETTINGS_FILE = "settings.cfg";
  // A settings file larger than this is taken as damaged (real ones hold a few kilobytes).
  static constexpr std::uint64_t MAX_SETTINGS_FILE_BYTES = 4u << 20;

  // --- settings store (UI thread) ---
  static void load_config();
  static SettingValue get_setting(std::string_view section, std::string_view key, const SettingValue& fallback);
  // The default from the key table (null when the key has none).
  static SettingValue get_setting(std::string_view section, std::string_view key);
  static void set_setting(std::string_view section, std::string_view key, const SettingValue& value);
  static bool save_config();
  // True when the store holds any key of that section.
  static bool has_section(std::string_view section);

  static std::string get_audio_backend();
  static bool is_audio_backend_forced();

  // Turns what a system folder or file chooser returns into a file path.
  static std::string sanitize_uri(std::string_view text);

  // Every key the app stores, with its default.
  static const std::vector<SettingKey>& setting_keys();

  // Forgets the loaded store so the next use reads the file again (tests).
  static void reset_for_tests();
};

}  // namespace runtime
