/*
 * Checks the settings store by writing values, dropping the in-memory state and comparing what the
 * file gives back. A test that derives from the fixture gets its own temporary data directory
 * through XDG_DATA_HOME, and restart() is the step that makes the next read go to disk. The
 * environment variable and the store behind PicoBootManager's static calls are shared by the whole
 * process, so these tests must not run side by side in threads. The last two tests need no
 * fixture, as they only compare returned text for URIs and percent escapes.
 */
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/uri_text.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

using runtime::PicoBootManager;
using runtime::SettingValue;
namespace settings = platform::settings;

namespace {
// GoogleTest builds a new fixture object for each test, so the data directory is new as well and
// no settings.cfg carries over from one test to the next.
struct SettingsFixture : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  void SetUp() override {
    // The variable is set before the reset, so that a load after it already sees this test's
    // directory.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    PicoBootManager::reset_for_tests();
  }
  // The store is static and would outlive the fixture, so its values are dropped here too.
  // XDG_DATA_HOME stays set until the next SetUp replaces it.
  void TearDown() override { PicoBootManager::reset_for_tests(); }
  std::string file() const { return data + "/tindral/settings.cfg"; }
  // A fresh start of the app: the store is read from the file again.
  void restart() { PicoBootManager::reset_for_tests(); }
};
}  // namespace

TEST_F(SettingsFixture, MissingFileAnswersDefaultsAndFirstSetCreatesIt) {
  // Loading happens on the first read, not in SetUp, so the capture has to exist before the first
  // get_setting or the message checked below would be missed.
  platform::LogCapture log;
  // The fallback is false, so a true answer can only come from the built-in defaults.
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "start_with_splore").as_bool(false));
  EXPECT_DOUBLE_EQ(PicoBootManager::get_setting("settings", "trackpad_sensitivity").as_float(), 0.5);
  EXPECT_EQ(PicoBootManager::get_setting("settings", "audio_backend").as_string(), "sles");
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "bg_color").is_null()) << "absent by default";
  // A key with no stored value and no default yields the caller's third argument, here 42.
  EXPECT_EQ(PicoBootManager::get_setting("settings", "nope", 42).as_int(), 42);
  EXPECT_TRUE(log.contains("PicoBootManager: settings.cfg not found or invalid, using defaults."));
  // This check has to stay ahead of the set_setting below, which creates the file.
  EXPECT_FALSE(platform::fs::exists(file())) << "reading never writes";
  PicoBootManager::set_setting("settings", "haptic_enabled", true);
  EXPECT_TRUE(platform::fs::is_file(file()));
}

TEST_F(SettingsFixture, EveryValueTypeRoundTripsThroughTheFile) {
  // Vectors sit two dictionaries deep, and "scale" is a vector in one entry and a plain float in
  // the other. The second key holds spaces and double quotes, which need escaping in the file.
  settings::Dict layout = {
      {"Keyboard Btn", settings::Dict{{"pos", settings::Vec2{12.5f, -3}}, {"scale", settings::Vec2{1.25f, 1.25f}}}},
      {"D-Pad \"main\"", settings::Dict{{"pos", settings::Vec2{0, 0}}, {"scale", 2.0}}},
  };
  // Edge values per type: 1 << 40 is 1099511627776 and does not fit in 32 bits, 1.0 could be
  // mistaken for an integer once written as text, and the string mixes quotes, brackets, an equals
  // sign and a line break, which could be taken for file syntax.
  const std::pair<const char*, SettingValue> values[] = {
      {"b", true},
      {"i", std::int64_t{-7}},
      {"big", std::int64_t{1} << 40},
      {"f", 0.125},
      {"whole_float", 1.0},
      {"s", "a \"quoted\" = [text] ünï\n"},
      {"c", settings::Color{0.0078f, 0.0157f, 0.0235f, 1}},
      {"v", settings::Vec2{-1.5f, 2}},
      {"l", settings::List{"xbox 360 controller", "8bitdo", SettingValue(3)}},
      {"empty_list", settings::List{}},
      {"d", settings::Dict{{"x360 pad", 0}, {"other", 2}}},
      {"empty_dict", settings::Dict{}},
      {"nested", layout},
  };
  for (const auto& [k, v] : values) PicoBootManager::set_setting("settings", k, v);
  restart();
  for (const auto& [k, v] : values) {
    // The fallback is a null value, which equals nothing in the table, so a key lost from the file
    // fails the comparison instead of passing unnoticed.
    SettingValue got = PicoBootManager::get_setting("settings", k, SettingValue());
    EXPECT_TRUE(got == v) << k << " in:\n" << testsupport::read_file(file());
  }
  // Types are kept: a whole float stays a float, an integer stays an integer.
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "whole_float", 0).is<double>());
  // The fallback here is a float, yet the stored integer must come back as an integer: the
  // default's type does not convert what is in the file.
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "i", 0.0).is<std::int64_t>());
}

TEST_F(SettingsFixture, StringsThatAreNotUtf8RoundTripByteForByte) {
  // Folder paths from old filesystems (Latin-1 names), broken sequences, and a lone NUL: all
  // must come back exactly, also where the text needs escapes in the file (a quote, a tab);
  // valid UTF-8 stays readable text in the file.
  const std::pair<const char*, std::string> values[] = {
      {"latin1", "/media/usb/Jeux r\xe9tro"},
      {"latin1_quoted", "/media/usb/l'\xe9t\xe9"},
      {"latin1_tab", "\xe9\tz"},
      {"cut_sequence", "caf\xc3"},
      {"overlong", "\xc0\xaf"},
      {"surrogate", "\xed\xa0\x80"},
      {"with_nul", std::string("a\0b", 3)},
      {"valid", "/home/me/Spiele/\xc3\x9c" "ber's"},
  };
  // The values are std::string, so "a\0b" goes in with its full length of 3. As a plain C string
  // it would end at the NUL and become "a".
  for (const auto& [k, v] : values) PicoBootManager::set_setting("settings", k, v);
  // Inside lists and dictionaries too.
  const settings::List list{std::string("\xff\xfe'"), "ok"};
  const settings::Dict dict{{"pad", std::string("n\xe4me\n")}};
  PicoBootManager::set_setting("settings", "list", list);
  PicoBootManager::set_setting("settings", "dict", dict);
  restart();
  for (const auto& [k, v] : values) {
    // The file text is printed on failure because the escaped form is what has to be looked at.
    // The type check after it makes sure the bytes did not come back as some other kind of value.
    EXPECT_EQ(PicoBootManager::get_setting("settings", k).as_string("?"), v) << k << " in:\n" << testsupport::read_file(file());
    EXPECT_TRUE(PicoBootManager::get_setting("settings", k).is<std::string>()) << k;
  }
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "list") == SettingValue(list));
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "dict") == SettingValue(dict));
  const std::string text = testsupport::read_file(file());
  // Looks at the raw file rather than the parsed value, since an escaped form would also round
  // trip. The literal is split after \x9c because the following b and e are hex digits and would
  // be read as part of the escape.
  EXPECT_NE(text.find("/home/me/Spiele/\xc3\x9c" "ber's"), std::string::npos) << "valid UTF-8 is stored as it is:\n" << text;
}

// Dictionary keys come from device and control names: a tab, a line break or a single quote in
// one must not leave a file that no longer reads (every other setting would be lost with it).
TEST_F(SettingsFixture, KeysWithTabsLineBreaksOrQuotesRoundTrip) {
  const std::string keys[] = {"8BitDo's pad", "tab\there", "two\nlines", "all\t'\n\"", "plain", "__key_zz"};
  settings::Dict roles;
  // Each key gets its own index as value, 0 for "8BitDo's pad" up to 5 for "__key_zz", so two keys
  // that were swapped or merged would show up.
  for (int i = 0; i < int(std::size(keys)); ++i) roles[keys[i]] = i;
  const settings::Dict nested{{"it's", settings::Dict{{"a\tb", settings::Vec2{1, 2}}}}};
  PicoBootManager::set_setting("settings", "controller_roles", roles);
  PicoBootManager::set_setting("settings", "nested", nested);
  // An ordinary setting beside the awkward keys: if one of them broke the syntax, this value would
  // be lost too.
  PicoBootManager::set_setting("settings", "after", "still here");
  restart();
  // Created after restart() and before the first read, so it covers the load. The message for an
  // unreadable or absent file contains "invalid", so its absence below shows the file was parsed.
  platform::LogCapture log;
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "controller_roles") == SettingValue(roles))
      << testsupport::read_file(file());
  EXPECT_TRUE(PicoBootManager::get_setting("settings", "nested") == SettingValue(nested));
  EXPECT_EQ(PicoBootManager::get_setting("settings", "after").as_string(), "still here");
  EXPECT_FALSE(log.contains("invalid"));
}

TEST_F(SettingsFixture, UpdatesSectionSurvivesOtherWrites) {
  PicoBootManager::set_setting("updates", "last_check", 1700000000.0);
  PicoBootManager::set_setting("physkb", "bindings", settings::Dict{{"pause", 4097}});
  // The last write goes to a different section from the first two. Saving it must carry "updates"
  // and "physkb" along, since all three share one file.
  PicoBootManager::set_setting("settings", "shader_type", 3);
  restart();
  EXPECT_DOUBLE_EQ(PicoBootManager::get_setting("updates", "last_check").as_float(), 1700000000.0);
  EXPECT_EQ(PicoBootManager::get_setting("physkb", "bindings").as_dict().at("pause").as_int(), 4097);
  EXPECT_TRUE(PicoBootManager::has_section("updates"));
  EXPECT_FALSE(PicoBootManager::has_section("nothing"));
}

namespace {
// The files a damaged settings.cfg was kept aside as, oldest name first.
std::vector<std::string> kept_aside(const std::string& file) {
  std::vector<std::string> names;
  // rfind with position 0 can only match at the start, which makes it a prefix test. A directory
  // that cannot be listed gives an empty result, not a failure.
  for (const auto& e : platform::fs::list(platform::fs::parent_dir(file)).value_or(std::vector<platform::fs::DirEntry>{}))
    if (e.name.rfind("settings.cfg.bad-", 0) == 0) names.push_back(platform::fs::parent_dir(file) + "/" + e.name);
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// A damaged file, however it is damaged, is kept aside under a name of its own (an earlier one is
// never replaced), logged, and the defaults are used.
TEST_F(SettingsFixture, DamagedFilesAreKeptAsideAndDefaultsAreUsed) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
  } cases[] = {
      {"not a settings file", [](const std::string& f) { testsupport::write_file(f, "[settings]\nhaptic_enabled = tru\n[[["); },
       "line 2"},
      {"a colour of the wrong shape",
       [](const std::string& f) { testsupport::write_file(f, "[settings]\nbg_color = { __type = \"color\", rgba = [1, 2] }\n"); },
       "bad value in section settings"},
      {"tens of megabytes",
       [](const std::string& f) {
         testsupport::write_file(f, "[settings]\nhaptic_enabled = false\n");
         // 40u << 20 is 41943040, the byte count quoted in the expected message. The text before
         // the padding is valid, so only the size can be the reason for refusing it.
         std::filesystem::resize_file(f, 40u << 20);
       },
       "41943040 bytes, far more than any settings file"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    // The values cached by the previous round are dropped before the file is damaged, otherwise
    // the reads below would never look at it.
    restart();
    c.make(file());
    platform::LogCapture log;
    EXPECT_FALSE(PicoBootManager::get_setting("settings", "haptic_enabled").as_bool(true));
    EXPECT_TRUE(PicoBootManager::get_setting("settings", "bg_color").is_null());
    const auto aside = kept_aside(file());
    // Kept files pile up over the rounds: one after the first, two after the second, three after
    // the third. A lower count means that a name was reused.
    ASSERT_EQ(aside.size(), i + 1) << "an earlier damaged file was replaced";
    EXPECT_TRUE(log.contains("could not be read ("));
    EXPECT_TRUE(log.contains(c.why));
    EXPECT_TRUE(log.contains("kept as " + file() + ".bad-"));
    // The damaged file is moved away, not copied, so the set_setting below starts a new one.
    EXPECT_FALSE(platform::fs::exists(file()));
    PicoBootManager::set_setting("settings", "haptic_enabled", true);
    restart();
    EXPECT_TRUE(PicoBootManager::get_setting("settings", "haptic_enabled").as_bool(false)) << "the new file is used";
    // Only the good file goes; the kept ones stay for the count in the next round.
    platform::fs::remove(file());
  }
  // Every kept file holds what the user had, byte for byte.
  const auto aside = kept_aside(file());
  ASSERT_EQ(aside.size(), 3u);
  std::vector<std::string> contents;
  // Ten characters are exactly the length of "[settings]", the opening line in all three cases.
  // This keeps the 40 MiB file out of the comparison and of any failure output.
  for (const auto& a : aside) contents.push_back(testsupport::read_file(a).substr(0, 10));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"[settings]", "[settings]", "[settings]"}));
}

TEST_F(SettingsFixture, AudioBackendIsForcedUnderAdoptedStorage) {
  PicoBootManager::set_setting("settings", "audio_backend", "sles");
  EXPECT_FALSE(PicoBootManager::is_audio_backend_forced());
  EXPECT_EQ(PicoBootManager::get_audio_backend(), "sles");
  PicoBootManager::set_setting("settings", "audio_backend", "stream");
  EXPECT_EQ(PicoBootManager::get_audio_backend(), "stream");
  PicoBootManager::set_setting("settings", "audio_backend", "sles");

  // Only the path matters here. The setting was last saved as "sles", but a data directory under
  // /mnt/expand makes the answer "stream" whatever is stored. The restart drops what was loaded
  // from the fixture's directory.
  setenv("XDG_DATA_HOME", "/mnt/expand/1234-abcd/user/0", 1);
  restart();
  platform::LogCapture log;
  EXPECT_TRUE(PicoBootManager::is_audio_backend_forced());
  EXPECT_EQ(PicoBootManager::get_audio_backend(), "stream");
  EXPECT_TRUE(log.contains("PicoBootManager: Audio Backend FORCED to 'stream'"));
}

TEST(SanitizeUri, DocumentProviderUrisBecomePaths) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"content://com.android.externalstorage.documents/tree/primary%3APICO-8%2Fcarts", "/storage/emulated/0/PICO-8/carts"},
      {"content://com.android.externalstorage.documents/tree/1A2B-3C4D%3Acarts", "/storage/1A2B-3C4D/carts"},
      {"/storage/emulated/0/x", "/storage/emulated/0/x"},
      {"", ""},
      {"content://com.android.externalstorage.documents/document/primary%3ADownload%2Fpico-8_0.2.6b_raspi.zip",
       "/storage/emulated/0/Download/pico-8_0.2.6b_raspi.zip"},
      {"content://com.android.externalstorage.documents/tree/1A2B-3C4D%3AGames%2FPICO%20carts",
       "/storage/1A2B-3C4D/Games/PICO carts"},
      // A file manager that wraps a file URI, encoded twice.
      {"content://com.example.files/root/file%253A%252F%252F%252Fsdcard%252Fcarts%252Fa.p8", "/sdcard/carts/a.p8"},
      {"content://com.example.files/other/thing", "content://com.example.files/other/thing"},
  };
  for (const auto& c : cases) EXPECT_EQ(PicoBootManager::sanitize_uri(c.uri), c.path) << c.uri;
}

// A percent sign without two hex digits after it is kept as text: "%zz" has none and "%4" ends too
// early. Output is not scanned again, so in "%25252F" just the leading %25 turns into a percent
// sign, leaving "%252F".
TEST(PercentDecode, OnlyWholeEscapes) {
  EXPECT_EQ(runtime::percent_decode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(runtime::percent_decode("100%"), "100%");
  EXPECT_EQ(runtime::percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(runtime::percent_decode("%25252F"), "%252F") << "one level per call";
}
