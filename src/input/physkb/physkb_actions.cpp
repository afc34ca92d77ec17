#include "input/physkb/physkb_actions.h"

#include "platform/input/keys.h"

namespace input::physkb {

namespace {

int key_of(std::string_view name) { return platform::input::scancode_for_name(name); }

Action key_action(const char* id, const char* group, const char* label, const char* sends, const char* def_key) {
  Action a;
  a.id = id;
  a.group = group;
  a.label = label;
  a.kind = Kind::KEY;
  a.key = sends;
  a.def = def_key ? combo(0, key_of(def_key)) : 0;
  return a;
}

Action host_action(const char* id, const char* group, const char* label) {
  Action a;
  a.id = id;
  a.group = group;
  a.label = label;
  a.kind = Kind::HOST;
  return a;
}

Action char_action(char ch) {
  Action a;
  a.id = "ch_" + std::to_string(int(static_cast<unsigned char>(ch)));
  a.group = "chars";
  a.label = std::string(1, ch);
  a.kind = Kind::CHAR;
  a.ch = ch;
  return a;
}

// A PICO-8 shortcut: sends its own native combination, which is also its default.
Action shortcut(const char* id, const char* label, int mods, const char* key) {
  Action a;
  a.id = id;
  a.group = "shortcuts";
  a.label = label;
  a.kind = Kind::KEY;
  a.key = key;
  a.mods = mods;
  a.native = combo(mods, key_of(key));
  a.def = a.native;
  return a;
}

std::vector<Action> build_actions() {
  std::vector<Action> t;
  t.push_back(key_action("game_left", "game", "Left", "Left", "A"));
  t.push_back(key_action("game_right", "game", "Right", "Right", "D"));
  t.push_back(key_action("game_up", "game", "Up", "Up", "W"));
  t.push_back(key_action("game_down", "game", "Down", "Down", "S"));
  t.push_back(key_action("game_o", "game", "O button", "Z", "I"));
  t.push_back(key_action("game_x", "game", "X button", "X", "O"));
  t.push_back(key_action("game_pause", "game", "Pause menu", "P", "P"));
  t.push_back(key_action("game_esc", "game", "Esc / exit", "Escape", nullptr));
  t.push_back(host_action("toggle_game_keys", "game", "Game keys on/off"));

  const char* keys[][3] = {
      {"esc", "Esc", "Escape"},
      {"up", "Arrow up", "Up"},
      {"down", "Arrow down", "Down"},
      {"left", "Arrow left", "Left"},
      {"right", "Arrow right", "Right"},
      {"tab", "Tab", "Tab"},
      {"enter", "Enter", "Enter"},
      {"backspace", "Backspace", "Backspace"},
      {"delete", "Delete", "Delete"},
      {"home", "Home", "Home"},
      {"end", "End", "End"},
      {"pgup", "Page up", "SDL_PAGEUP"},
      {"pgdn", "Page down", "SDL_PAGEDOWN"},
  };
  for (const auto& k : keys) t.push_back(key_action(k[0], "keys", k[1], k[2], nullptr));

  for (char c : std::string_view("[]{}()<>=+-_*/\\|^~#%&\"':;!?@$,.0123456789")) t.push_back(char_action(c));

  t.push_back(shortcut("sc_quit", "Quit PICO-8", M_CTRL, "Q"));
  t.push_back(shortcut("sc_run", "Run cart", M_CTRL, "R"));
  t.push_back(shortcut("sc_save", "Save", M_CTRL, "S"));
  t.push_back(shortcut("sc_mute", "Mute", M_CTRL, "M"));
  t.push_back(shortcut("sc_screenshot", "Screenshot", 0, "F6"));
  t.push_back(shortcut("sc_label", "Capture cart label", 0, "F7"));
  t.push_back(shortcut("sc_video", "Start video", 0, "F8"));
  t.push_back(shortcut("sc_gif", "Save GIF", 0, "F9"));
  t.push_back(shortcut("sc_cut", "Cut", M_CTRL, "X"));
  t.push_back(shortcut("sc_copy", "Copy", M_CTRL, "C"));
  t.push_back(shortcut("sc_paste", "Paste", M_CTRL, "V"));
  t.push_back(shortcut("sc_undo", "Undo", M_CTRL, "Z"));
  t.push_back(shortcut("sc_redo", "Redo", M_CTRL, "Y"));
  t.push_back(shortcut("sc_select_all", "Select all", M_CTRL, "A"));
  t.push_back(shortcut("sc_find", "Find", M_CTRL, "F"));
  t.push_back(shortcut("sc_find_next", "Find next", M_CTRL, "G"));
  t.push_back(shortcut("sc_goto", "Go to line", M_CTRL, "L"));
  t.push_back(shortcut("sc_dup", "Duplicate line", M_CTRL, "D"));
  t.push_back(shortcut("sc_comment", "Comment block", M_CTRL, "B"));
  t.push_back(shortcut("sc_line_start", "Line start", M_CTRL, "W"));
  t.push_back(shortcut("sc_line_end", "Line end", M_CTRL, "E"));
  t.push_back(shortcut("sc_file_start", "Top of file", M_CTRL, "Up"));
  t.push_back(shortcut("sc_file_end", "End of file", M_CTRL, "Down"));
  t.push_back(shortcut("sc_word_left", "Previous word", M_CTRL, "Left"));
  t.push_back(shortcut("sc_word_right", "Next word", M_CTRL, "Right"));
  t.push_back(shortcut("sc_func_up", "Previous function", M_ALT, "Up"));
  t.push_back(shortcut("sc_func_down", "Next function", M_ALT, "Down"));
  t.push_back(shortcut("sc_editor_prev", "Previous editor", M_ALT, "Left"));
  t.push_back(shortcut("sc_editor_next", "Next editor", M_ALT, "Right"));
  t.push_back(shortcut("sc_tab_prev", "Previous code tab", M_CTRL | M_SHIFT, "Tab"));
  t.push_back(shortcut("sc_tab_next", "Next code tab", M_CTRL, "Tab"));
  t.push_back(shortcut("sc_puny", "Puny font / CPU meter", M_CTRL, "P"));

  t.push_back(host_action("options_menu", "app", "Options menu"));
  return t;
}

}  // namespace

std::string combo_text(int c) {
  if (c == 0) return "-";
  const int mods = combo_mods(c);
  std::string out;
  auto part = [&out](const char* p) {
    out += p;
    out += '+';
  };
  if (mods & M_CTRL) part("Ctrl");
  if (mods & M_ALT) part("Alt");
  if (mods & M_SHIFT) part("Shift");
  if (mods & M_META) part("Meta");
  const int key = combo_key(c);
  std::string name = platform::input::stable_key_name(key);
  out += name.empty() ? "Key" + std::to_string(key) : name;
  return out;
}

const std::vector<Action>& actions() {
  static const std::vector<Action> table = build_actions();
  return table;
}

const std::vector<Group>& groups() {
  static const std::vector<Group> table = {
      {"game", "🎮 GAME KEYS", "Used in Splore and while a cart runs. Enter also opens the pause menu."},
      {"keys", "⌨ MISSING KEYS", "Keys your keyboard may not have."},
      {"chars", "🔣 CHARACTERS", "Type a character with a key combination."},
      {"shortcuts", "🛠 PICO-8 SHORTCUTS", "Move a shortcut, or clear it to disable it."},
      {"app", "📱 APP", ""},
  };
  return table;
}

const Action* find_action(std::string_view id) {
  for (const Action& a : actions())
    if (a.id == id) return &a;
  return nullptr;
}

const std::vector<CharKey>& CHAR_KEYS() {
  static const std::vector<CharKey> table = [] {
    std::vector<CharKey> t = {
        {'[', "BracketLeft", false},  {'{', "BracketLeft", true},  {']', "BracketRight", false},
        {'}', "BracketRight", true},  {',', "Comma", false},       {'<', "Comma", true},
        {'.', "Period", false},       {'>', "Period", true},       {'=', "Equal", false},
        {'+', "Equal", true},         {'-', "Minus", false},       {'_', "Minus", true},
        {'/', "Slash", false},        {'?', "Slash", true},        {'\\', "BackSlash", false},
        {'|', "BackSlash", true},     {'`', "QuoteLeft", false},   {'~', "QuoteLeft", true},
        {'\'', "Apostrophe", false},  {'"', "Apostrophe", true},   {';', "Semicolon", false},
        {':', "Semicolon", true},
    };
    static const char* const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    const std::string_view shifted = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) {
      t.push_back({digits[i][0], digits[i], false});
      t.push_back({shifted[i], digits[i], true});
    }
    return t;
  }();
  return table;
}

const CharKey* char_key(char ch) {
  for (const CharKey& k : CHAR_KEYS())
    if (k.ch == ch) return &k;
  return nullptr;
}

}  // namespace input::physkb
