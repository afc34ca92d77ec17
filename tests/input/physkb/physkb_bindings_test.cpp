// The actions table as data, combination texts, and the bindings as settings.cfg keeps them.
#include "input/key_events.h"
#include "input/physkb/physkb.h"
#include "input/physkb/physkb_actions.h"
#include "platform/input/keys.h"
#include "platform/sys/files.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

namespace {

using input::PhysKb;
using runtime::PicoBootManager;
namespace pk = input::physkb;
using platform::input::scancode_for_name;

// Expected codes are looked up by name, so the tables below read as keys and not as bare numbers.
int key(const char* name) { return scancode_for_name(name); }

TEST(PhysKbActions, TheTableAsWritten) {
  const auto& t = pk::actions();
  // The total agrees with the group sizes below: 9 + 13 + 41 + 32 + 1 = 96.
  ASSERT_EQ(t.size(), 96u);
  std::set<std::string> ids;
  std::map<std::string, int> per_group;
  std::vector<std::string> group_order;
  for (const pk::Action& a : t) {
    EXPECT_TRUE(ids.insert(a.id).second) << "one id, one action: " << a.id;
    // A group is noted only when it differs from the one before. If a group were split into two
    // runs, its name would appear twice here and the comparison would fail.
    if (group_order.empty() || group_order.back() != a.group) group_order.push_back(a.group);
    ++per_group[a.group];
  }
  EXPECT_EQ(group_order, (std::vector<std::string>{"game", "keys", "chars", "shortcuts", "app"})) << "each group in one run";
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"game", 9}, {"keys", 13}, {"chars", 41}, {"shortcuts", 32}, {"app", 1}}));
  ASSERT_EQ(pk::groups().size(), 5u);
  EXPECT_EQ(pk::groups()[0].title, "🎮 GAME KEYS");
  EXPECT_EQ(pk::groups()[4].hint, "");

  // One expected action, with its default written as combo text. Native is 0 for an action that
  // has no combination of its own in PICO-8, as with game_left, whose default A is still a
  // binding.
  struct Row {
    const char* id;
    const char* label;
    pk::Kind kind;
    const char* sends;  // key name, or the character
    const char* def;    // combo text
    int native;
  } rows[] = {
      {"game_left", "Left", pk::Kind::KEY, "Left", "A", 0},
      {"game_o", "O button", pk::Kind::KEY, "Z", "I", 0},
      {"game_x", "X button", pk::Kind::KEY, "X", "O", 0},
      {"game_pause", "Pause menu", pk::Kind::KEY, "P", "P", 0},
      {"game_esc", "Esc / exit", pk::Kind::KEY, "Escape", "-", 0},
      {"toggle_game_keys", "Game keys on/off", pk::Kind::HOST, "", "-", 0},
      {"pgup", "Page up", pk::Kind::KEY, "SDL_PAGEUP", "-", 0},
      {"ch_91", "[", pk::Kind::CHAR, "[", "-", 0},
      {"ch_34", "\"", pk::Kind::CHAR, "\"", "-", 0},
      {"ch_92", "\\", pk::Kind::CHAR, "\\", "-", 0},
      {"ch_57", "9", pk::Kind::CHAR, "9", "-", 0},
      {"sc_quit", "Quit PICO-8", pk::Kind::KEY, "Q", "Ctrl+Q", pk::combo(pk::M_CTRL, key("Q"))},
      {"sc_screenshot", "Screenshot", pk::Kind::KEY, "F6", "F6", pk::combo(0, key("F6"))},
      {"sc_func_up", "Previous function", pk::Kind::KEY, "Up", "Alt+Up", pk::combo(pk::M_ALT, key("Up"))},
      {"sc_tab_prev", "Previous code tab", pk::Kind::KEY, "Tab", "Ctrl+Shift+Tab",
       pk::combo(pk::M_CTRL | pk::M_SHIFT, key("Tab"))},
      {"sc_puny", "Puny font / CPU meter", pk::Kind::KEY, "P", "Ctrl+P", pk::combo(pk::M_CTRL, key("P"))},
      {"options_menu", "Options menu", pk::Kind::HOST, "", "-", 0},
  };
  for (const Row& r : rows) {
    const pk::Action* a = pk::find_action(r.id);
    ASSERT_NE(a, nullptr) << r.id;
    EXPECT_EQ(a->label, r.label) << r.id;
    EXPECT_EQ(a->kind, r.kind) << r.id;
    // A character action is compared by its single character and the others by key name. HOST
    // actions send nothing to PICO-8, so their key name is empty.
    EXPECT_EQ(a->kind == pk::Kind::CHAR ? std::string(1, a->ch) : a->key, r.sends) << r.id;
    EXPECT_EQ(pk::combo_text(a->def), r.def) << r.id;
    EXPECT_EQ(a->native, r.native) << r.id;
    // Only rows with a native combination are held to this rule; a native of 0 says nothing about
    // the default.
    if (a->native) {
      EXPECT_EQ(a->def, a->native) << "a shortcut's default is its own combination";
    }
  }
  EXPECT_EQ(t.back().id, "options_menu");
  // The number in these ids is the character's code, 91 for the opening bracket and 96 for the
  // backquote.
  EXPECT_EQ(pk::find_action("ch_96"), nullptr) << "the backquote is typed by nothing";
}

// KEY actions must name a key of the map directly. CHAR actions get there through char_key, whose
// base key must be in the map. HOST actions send no key and are passed over.
TEST(PhysKbActions, EveryActionCanBeSent) {
  // Set before the keymap is asked for, because this test loads none itself.
  setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
  const auto& map = input::SDL_KEYMAP();
  for (const pk::Action& a : pk::actions()) {
    if (a.kind == pk::Kind::KEY) {
      EXPECT_TRUE(map.count(a.key)) << a.id << " sends " << a.key;
    }
    if (a.kind != pk::Kind::CHAR) continue;
    const pk::CharKey* k = pk::char_key(a.ch);
    ASSERT_NE(k, nullptr) << a.id;
    EXPECT_TRUE(map.count(k->base)) << a.id;
  }
  // The loop never reaches the backquote, which has no action, yet char_key must know it. The
  // tilde is the same QuoteLeft key with Shift, just as the opening parenthesis is 9 with Shift.
  ASSERT_NE(pk::char_key('`'), nullptr);
  EXPECT_EQ(std::string(pk::char_key('~')->base), "QuoteLeft");
  EXPECT_TRUE(pk::char_key('~')->shift);
  EXPECT_EQ(std::string(pk::char_key('(')->base), "9");
  EXPECT_TRUE(pk::char_key('(')->shift);
}

// Modifiers are written in the fixed order Ctrl, Alt, Shift, Meta, however they were combined. A
// code without a name falls back to its number, as in Key300, and a logical key shows its
// character in upper case: 0xE9 is é and reads É.
TEST(PhysKbActions, CombinationTexts) {
  struct Case {
    int combo;
    const char* text;
  } cases[] = {
      {0, "-"},
      {pk::combo(pk::M_CTRL, key("Q")), "Ctrl+Q"},
      {pk::combo(pk::M_CTRL | pk::M_SHIFT, key("Tab")), "Ctrl+Shift+Tab"},
      {pk::combo(0, key("F6")), "F6"},
      {pk::combo(pk::M_META | pk::M_SHIFT | pk::M_ALT | pk::M_CTRL, key("A")), "Ctrl+Alt+Shift+Meta+A"},
      {pk::combo(pk::M_CTRL, key("BracketLeft")), "Ctrl+BracketLeft"},
      {pk::combo(0, 300), "Key300"},
      {pk::combo(pk::M_ALT, platform::input::LOGICAL_KEY_BIT | 0xE9), "Alt+\u00C9"},
  };
  for (const Case& c : cases) EXPECT_EQ(pk::combo_text(c.combo), c.text);
  // A key with all 24 low bits set must leave the modifiers untouched, and the modifiers must not
  // leak into the key when it is read back.
  EXPECT_EQ(pk::combo_mods(pk::combo(pk::M_ALT, 0xFFFFFF)), pk::M_ALT);
  EXPECT_EQ(pk::combo_key(pk::combo(pk::M_ALT, 0xFFFFFF)), 0xFFFFFF);
}

// Gives each test its own data folder, so settings.cfg starts out absent and no test sees
// another's bindings.
struct PhysKbBindings : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::unique_ptr<PhysKb> engine;

  void SetUp() override {
    // The folder has to be set before the store is reset and the engine built, or they could read
    // settings from elsewhere.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    PicoBootManager::reset_for_tests();
    engine = std::make_unique<PhysKb>();
  }
  void TearDown() override {
    engine.reset();
    PicoBootManager::reset_for_tests();
  }
  std::string file() const { return PicoBootManager::APPDATA_FOLDER() + "/settings.cfg"; }
  // The app starts again: the store and the engine read the file anew.
  void restart() {
    // The engine goes before the store is reset and the new one comes after. Nothing is carried
    // over in memory, so what the new engine knows must have come from the file.
    engine.reset();
    PicoBootManager::reset_for_tests();
    engine = std::make_unique<PhysKb>();
  }
  // Reads what the store holds, not what the engine reports. A setting that was never written
  // gives an empty dictionary.
  platform::settings::Dict stored() {
    return PicoBootManager::get_setting(PhysKb::SECTION, "bindings", platform::settings::Dict{}).as_dict();
  }
};

TEST_F(PhysKbBindings, OnlyChangedBindingsAreStoredAndSurviveARestart) {
  const int f2 = pk::combo(0, key("F2"));
  const int ctrl_j = pk::combo(pk::M_CTRL, key("J"));
  engine->set_binding("sc_save", f2);
  // 0 means unbound and is stored as a value of its own. A missing entry means the default, so
  // leaving the 0 out would bring Ctrl+Q back at the next start.
  engine->set_binding("sc_quit", 0);
  engine->set_binding("ch_123", ctrl_j);
  // Setting the default leaves no entry, which is why only three of the four bindings are in the
  // dictionary below.
  engine->set_binding("game_left", pk::combo(0, key("A")));  // its default
  // Options are kept apart from the bindings, so they do not show up in stored().
  engine->set_option("remap_mode", int(PhysKb::Remap::ALWAYS));
  engine->set_option("game_keys_mode", int(PhysKb::GameKeys::OFF));
  engine->set_option("show_help", false);
  EXPECT_EQ(stored(), (platform::settings::Dict{{"ch_123", ctrl_j}, {"sc_quit", 0}, {"sc_save", f2}}));

  restart();
  EXPECT_EQ(engine->get_binding("sc_save"), f2);
  EXPECT_EQ(engine->get_binding("sc_quit"), 0);
  EXPECT_EQ(engine->get_binding("ch_123"), ctrl_j);
  EXPECT_EQ(engine->get_binding("game_left"), pk::combo(0, key("A")));
  EXPECT_TRUE(engine->is_default("game_left"));
  EXPECT_FALSE(engine->is_default("sc_quit"));
  EXPECT_EQ(engine->remap_mode(), PhysKb::Remap::ALWAYS);
  EXPECT_EQ(engine->game_keys_mode(), PhysKb::GameKeys::OFF);
  EXPECT_FALSE(engine->show_help());

  // Back to the default: the entry goes; reset_all empties the rest.
  engine->set_binding("sc_save", pk::combo(pk::M_CTRL, key("S")));
  // Ctrl+S is this action's default, so the entry is removed and not overwritten.
  EXPECT_EQ(stored().count("sc_save"), 0u);
  engine->reset_all();
  EXPECT_TRUE(stored().empty());
  restart();
  // The stored 0 was removed from the file too: after the restart sc_quit is back at its default.
  EXPECT_EQ(engine->get_binding("sc_quit"), pk::combo(pk::M_CTRL, key("Q")));
}

// Each case writes a settings file by hand and starts an engine on it. A value of the wrong type
// must act as if no bindings had been stored, and must not stop later changes from being saved.
TEST_F(PhysKbBindings, StoredValuesThatAreNoBindingsReadAsNone) {
  // The engine from SetUp is dropped first, so none built on the old settings is alive while the
  // file is replaced.
  engine.reset();
  ASSERT_TRUE(platform::fs::make_dirs(PicoBootManager::APPDATA_FOLDER()));
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"a number", "[physkb]\nbindings = 5\n"},
      {"a text", "[physkb]\nbindings = \"sc_save=59\"\n"},
      {"a list", "[physkb]\nbindings = [59, 60]\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::fs::write_text(file(), c.text)) << c.what;
    // The store is reset so that it reads the new text and not what it held before.
    PicoBootManager::reset_for_tests();
    engine = std::make_unique<PhysKb>();
    EXPECT_EQ(engine->get_binding("sc_save"), pk::combo(pk::M_CTRL, key("S"))) << c.what;
    // The next save replaces the value with a dictionary.
    engine->set_binding("game_o", pk::combo(0, key("K")));
    EXPECT_EQ(stored(), (platform::settings::Dict{{"game_o", pk::combo(0, key("K"))}})) << c.what;
    engine.reset();
  }
  // Inside a dictionary, entries of unknown actions or of other types are left out.
  ASSERT_TRUE(platform::fs::write_text(
      file(), "[physkb]\nbindings = { nosuch = 59, sc_save = \"F2\", sc_run = 60, game_x = 4 }\n"));
  PicoBootManager::reset_for_tests();
  engine = std::make_unique<PhysKb>();
  // The entry holds the text "F2" and not a number, so it is dropped and the default stays. The
  // numeric entries beside it still load: one bad entry does not spoil the rest.
  EXPECT_EQ(engine->get_binding("sc_save"), pk::combo(pk::M_CTRL, key("S")));
  EXPECT_EQ(engine->get_binding("sc_run"), 60);
  EXPECT_EQ(engine->get_binding("game_x"), 4);
}

TEST_F(PhysKbBindings, ConflictsNameTheOtherActionsInTableOrder) {
  const int d = pk::combo(0, key("D"));
  // D is the default of game_right, so this makes a conflict without that action being touched.
  engine->set_binding("game_left", d);
  engine->set_binding("ch_40", d);  // "("
  // The answer holds labels, not ids, and leaves out the action asked about. The game group comes
  // before the characters in the table, so "Right" precedes the parenthesis.
  EXPECT_EQ(engine->conflicts("game_left"), (std::vector<std::string>{"Right", "("}));
  EXPECT_EQ(engine->conflicts("game_right"), (std::vector<std::string>{"Left", "("}));
  EXPECT_EQ(engine->conflicts("ch_40"), (std::vector<std::string>{"Left", "Right"}));
  EXPECT_TRUE(engine->conflicts("game_up").empty());
  // Both actions now hold the same value, 0, which must not count as a shared combination.
  engine->set_binding("esc", 0);
  engine->set_binding("tab", 0);
  EXPECT_TRUE(engine->conflicts("esc").empty()) << "unbound actions share nothing";
  int changes = 0;
  // Subscribed only now, so the earlier bindings are not counted: one call for the binding and one
  // for the option make 2.
  engine->changed.subscribe(platform::ui::forever(), [&] { ++changes; });
  engine->set_binding("game_left", pk::combo(0, key("A")));
  engine->set_option("show_help", true);
  EXPECT_EQ(changes, 2);
  // With game_left back on A, only the parenthesis still shares D.
  EXPECT_EQ(engine->conflicts("game_right"), (std::vector<std::string>{"("}));
}

}  // namespace
