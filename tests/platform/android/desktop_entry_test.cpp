/*
 * Checks how a cart becomes a desktop shortcut, from the quoting of one argument up to a file that
 * a real launcher starts. Each argument is quoted for Exec, the whole line is escaped again as a
 * desktop-file string, and create_shortcut writes the result under a name made from label and
 * cart. The tests read the file back through last_shortcut_file, which refers to the latest
 * shortcut, so it has to be read before the next one is created.
 */
#include "platform/android/desktop_bridge.h"
#include "platform/android/desktop_entry.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pa = platform::android;

namespace {

// The value of `key=` in a desktop file, string escapes undone.
std::string entry_value(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test; Name= inside another value does not count.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string raw = line.substr(key.size() + 1), out;
    for (size_t i = 0; i < raw.size(); ++i) {
      // A lone backslash at the end of the value has nothing to escape and is kept as it is.
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        char n = raw[++i];
        // A character without a special meaning stands for itself, which turns a doubled backslash
        // into a single one.
        out.push_back(n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n);
      } else {
        out.push_back(raw[i]);
      }
    }
    return out;
  }
  // Names the key in the returned text, so a failed comparison shows which line was absent.
  return "<missing " + key + ">";
}

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char* arg;
    const char* want;
  };
  // A double quote, dollar sign, backtick or backslash gets a backslash in front even inside the
  // quotes. A percent sign is doubled instead, since it starts a field code in Exec: %f%u becomes
  // %%f%%u. Other shell characters need the quotes alone, and an empty argument stays visible as
  // an empty pair.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a b", R"("a b")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {"$HOME", R"("\$HOME")"},
      {"`x`", R"("\`x\`")"},
      {R"(back\slash)", R"("back\\slash")"},
      {"100%", R"("100%%")"},
      {"%f%u", R"("%%f%%u")"},
      {"semi;colon|pipe&amp<>~*?#()", R"x("semi;colon|pipe&amp<>~*?#()")x"},
      {"it's", R"("it's")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) EXPECT_EQ(pa::desktop_exec_argument(c.arg), c.want) << c.arg;
}

// Two layers stack up here. Quoting turns a\b into a\\b and $x into \$x; the string escapes then
// double each backslash, which gives a\\\\b and \\$x.
TEST(DesktopEntry, ExecLineAppliesStringEscapesOverTheQuoting) {
  // A literal backslash ends up as four, a literal $ as \\$.
  EXPECT_EQ(pa::desktop_exec_line({"/opt/my apps/tindral", R"(a\b $x)"}),
            std::optional<std::string>(R"("/opt/my apps/tindral" "a\\\\b \\$x")"));
  // Without arguments there is no program to start, so there is no line either.
  EXPECT_EQ(pa::desktop_exec_line({}), std::nullopt);
  // A control character makes the whole line fail; it is not dropped from the argument, because
  // that would name a different file.
  for (const char* bad : {"line\nbreak", "carriage\rreturn", "tab\there", "bell\a"})
    EXPECT_EQ(pa::desktop_exec_line({"tindral", bad}), std::nullopt) << bad;
}

TEST(DesktopEntry, ShortcutFileForACart) {
  pa::DesktopBridge bridge;
  bridge.set_program_path("/opt/tindral/bin/tindral");
  ASSERT_TRUE(bridge.create_shortcut("Celeste Classic", "/carts/celeste.p8.png", "/pics/celeste.png"));
  const std::string file = bridge.last_shortcut_file();
  EXPECT_EQ(platform::fs::parent_dir(file),
            platform::fs::parent_dir(platform::paths::appdata_folder()) + "/applications");
  // The suffix .desktop has 8 characters, so it must be the very end of the name.
  EXPECT_EQ(file.rfind(".desktop"), file.size() - 8);
  // The label is lowercased and its space becomes a dash. The part after the last dash is left
  // open here.
  EXPECT_EQ(platform::fs::file_name(file).rfind("tindral-celeste-classic-", 0), 0u);
  EXPECT_EQ(testsupport::read_file(file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Celeste Classic\n"
            "Exec=\"/opt/tindral/bin/tindral\" \"/carts/celeste.p8.png\"\n"
            "Icon=/pics/celeste.png\n"
            "Terminal=false\n"
            "Categories=Game;\n");
}

TEST(DesktopEntry, NamesAndPathsAreCleanedOrRefused) {
  pa::DesktopBridge bridge;
  bridge.set_program_path("/usr/bin/tindral");
  struct Case {
    std::string label, cart, icon;
    bool ok;
    std::string name, exec_cart, icon_value;
  };
  const std::string cwd = platform::fs::current_dir();
  // The label is cleaned while paths are refused: a line break in a label becomes a space and
  // blanks at the end go, but a path with a line break fails. A blank label falls back to the
  // cart's file name, an empty icon to the name tindral, and relative paths are joined to the
  // working directory. An empty cart path is refused.
  const std::vector<Case> cases = {
      {"Two\nlines\t", "/c/a.p8", "", true, "Two lines", "/c/a.p8", "tindral"},
      {"  ", "/c/game.p8.png", "/i/x.png", true, "game.p8.png", "/c/game.p8.png", "/i/x.png"},
      {R"(back\slash)", "rel/b.p8", "rel/icon.png", true, R"(back\slash)", cwd + "/rel/b.p8", cwd + "/rel/icon.png"},
      {"x", "/c/new\nline.p8", "", false, "", "", ""},
      {"x", "/c/a.p8", "/i/bad\n.png", false, "", "", ""},
      {"x", "", "", false, "", "", ""},
  };
  for (const Case& c : cases) {
    bool ok = bridge.create_shortcut(c.label, c.cart, c.icon);
    ASSERT_EQ(ok, c.ok) << c.label << " / " << c.cart;
    // A refused shortcut has no file of its own to read.
    if (!ok) continue;
    std::string text = testsupport::read_file(bridge.last_shortcut_file());
    EXPECT_EQ(entry_value(text, "Name"), c.name);
    EXPECT_EQ(entry_value(text, "Icon"), c.icon_value);
    // The case paths hold no backslash or dollar sign, so the second layer of escapes leaves their
    // quoted form unchanged and it can be searched for directly.
    EXPECT_NE(text.find(pa::desktop_exec_argument(c.exec_cart)), std::string::npos) << text;
  }
}

TEST(DesktopEntry, OneFilePerCart) {
  pa::DesktopBridge bridge;
  ASSERT_TRUE(bridge.create_shortcut("Game", "/c/one.p8", ""));
  const std::string first = bridge.last_shortcut_file();
  ASSERT_TRUE(bridge.create_shortcut("Game again", "/c/one.p8", ""));
  EXPECT_NE(bridge.last_shortcut_file(), first);  // the name is part of the file name
  ASSERT_TRUE(bridge.create_shortcut("Game", "/c/one.p8", ""));
  EXPECT_EQ(bridge.last_shortcut_file(), first);  // replaced, not doubled
  ASSERT_TRUE(bridge.create_shortcut("Game", "/c/two.p8", ""));
  EXPECT_NE(bridge.last_shortcut_file(), first);
  EXPECT_NE(pa::desktop_entry_file_name("Game", "/c/one.p8"), pa::desktop_entry_file_name("Game", "/c/two.p8"));
  // A label without a single letter or digit must still give a file name with the usual prefix.
  EXPECT_EQ(pa::desktop_entry_file_name("!!!", "/c/x.p8").rfind("tindral-", 0), 0u);
  // A slash kept from the label would move the file out of the applications directory.
  EXPECT_EQ(pa::desktop_entry_file_name("../../etc/passwd", "/c").find('/'), std::string::npos);
}

// GLib's desktop-entry launcher parses the file as a desktop does: what it starts must see the
// cart path as one unchanged argument, whatever the name and path hold.
TEST(DesktopEntry, ARealLauncherStartsTheCartWithItsExactPath) {
  if (!platform::fs::is_executable("/usr/bin/gio")) GTEST_SKIP() << "gio is not installed";
  const std::string work = testsupport::make_temp_dir("launch");
  // The spaces in the directory and script names make the program path depend on quoting too, not
  // just the cart.
  const std::string bin = work + "/bin dir";
  const std::string record = work + "/args.txt";
  testsupport::write_file(bin + "/rec order.sh",
                          "#!/bin/sh\n"
                          "{ echo \"argc=$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                              record + ".tmp'\n"
                              "mv '" + record + ".tmp' '" + record + "'\n");
  platform::fs::set_mode(bin + "/rec order.sh", 0755);

  pa::DesktopBridge bridge;
  bridge.set_program_path(bin + "/rec order.sh");
  struct Case {
    std::string label, cart;
  };
  // The second case mixes quotes, backslashes and command substitutions, the third holds field
  // codes that a launcher would replace or drop if their percent signs were not doubled.
  const std::vector<Case> cases = {
      {"My Cart", "/carts/my cart.p8"},
      {R"(Quote "it" 'n' 100% ; rm -rf ~ \ $HOME)", R"(/carts/it's "q" 100% $(touch pwned) `touch pwned` a;b \ c\\d.p8)"},
      {"%f %u %% %c %k", "/carts/%f %u %i %%.p8"},
  };
  for (const Case& c : cases) {
    // A record left from the previous case would end the wait at once and be compared with the
    // wrong cart.
    platform::fs::remove(record);
    ASSERT_TRUE(bridge.create_shortcut(c.label, c.cart, ""));
    const std::string file = bridge.last_shortcut_file();
    EXPECT_EQ(entry_value(testsupport::read_file(file), "Name"), c.label);
    // The launcher starts in the work directory, so a touch run from the cart path would leave its
    // file where the last check of the loop looks.
    auto r = platform::process::run("cd " + platform::process::shell_quote(work) +
                                    " && /usr/bin/gio launch " + platform::process::shell_quote(file));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The exit code belongs to gio, not to the program it starts, so the record has to be waited
    // for separately.
    while (!platform::fs::exists(record) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The count reveals a path that was split, and the brackets reveal blanks lost at either end.
    EXPECT_EQ(testsupport::read_file(record), "argc=1\n[" + c.cart + "]\n") << testsupport::read_file(file);
    EXPECT_FALSE(platform::fs::exists(work + "/pwned"));
  }
}

}  // namespace
