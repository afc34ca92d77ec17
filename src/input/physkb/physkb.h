#pragma once
// PhysKb: the physical keyboard engine, one for the whole app (a node at the top of the tree,
// reachable as PhysKb::instance). It stands in front of the hub's default road of physical keys
// (through its "PhysKbInput" filter under the hub) and, for each key, sends other key records
// by the user's bindings of the actions table, swallows the key, or lets it pass unchanged. It
// gives game keys (W/A/S/D, I, O, P as PICO-8's arrows and buttons) on game screens, toggled by a
// double tap of Shift with a toast, and keeps the bindings in settings section "physkb" (only
// those that differ from the defaults).
//
// Times come from a time source (monotonic ms) that tests may replace.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "input/physkb/physkb_actions.h"
#include "platform/input/events.h"
#include "platform/ui/node.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/signal.h"

namespace runtime {
class PicoVideoStreamer;
}

namespace input {

class PhysKbToast;

class PhysKb : public platform::ui::Node {
 public:
  static constexpr const char* NODE_NAME = "PhysKb";
  static constexpr const char* SECTION = "physkb";
  static constexpr const char* EDITOR_NAME = "PhysKbEditor";
  static constexpr int ONCE_GUARD_MS = 300;
  static constexpr int TAP_MS = 400;
  static constexpr int KEYBOARD_CHECK_MS = 1000;
  static constexpr int NAV_EDITOR = 1;
  static constexpr int NAV_GAME = 2;
  static constexpr int NAV_SPLORE = 8;
  static constexpr int NAV_CONSOLE = 16;
  static constexpr int NAV_SCREEN_MASK = 27;

  enum class Remap { AUTO = 0, ALWAYS = 1, OFF = 2 };
  enum class GameKeys { AUTO = 0, ALWAYS = 1, OFF = 2 };

  // The one engine while it exists.
  static PhysKb* instance;

  // Loads the settings and builds the lookups.
  PhysKb();
  ~PhysKb() override;

  // --- queries ---
  bool is_active() const;
  // The hub's navigation state's screen bits; 0 without a hub.
  int screen() const;
  bool is_game_screen() const;
  bool game_keys_active() const;
  Remap remap_mode() const { return remap_mode_; }
  GameKeys game_keys_mode() const { return game_keys_mode_; }
  bool show_help() const { return show_help_; }
  bool has_keyboard() const { return _has_keyboard; }

  // --- options and bindings ---
  // "remap_mode", "game_keys_mode" (ints) or "show_help" (bool): kept and stored.
  void set_option(const std::string& name, int value);
  int get_binding(std::string_view id) const;
  bool is_default(std::string_view id) const;
  void set_binding(const std::string& id, int c);
  void reset_all();
  // Labels of the other actions bound to the same combo, in table order.
  std::vector<std::string> conflicts(std::string_view id) const;

  // --- commands ---
  void toggle_game_keys();
  // Opens the remapping editor unless one is open.
  void open_editor();
  // The per-frame step (attaching to a new hub, the keyboard presence check, screen tracking and
  // announcing the game keys); allocates nothing once the game keys were announced.
  void per_frame();
  // A physical key event; true when the engine took it.
  bool handle_key(const platform::input::KeyEvent& e);

  static int event_key(const platform::input::KeyEvent& e);
  // The event's modifiers as engine bits, with the on-screen Shift, Ctrl and Alt held.
  int event_mods(const platform::input::KeyEvent& e) const;

  // After any option or binding change.
  platform::ui::Signal<> changed;

  // --- for the filter, the views and tests ---
  runtime::PicoVideoStreamer* hub() const { return hub_.get(); }
  // The hub takes key input: it is shown, no modal window stands above it and input is not
  // blocked.
  bool hub_takes_input() const;
  PhysKbToast* toast() const { return toast_.get(); }
  // Whether toggling the game keys is allowed now (the mode and the screen).
  bool toggle_allowed() const;
  using TimeSource = std::function<std::int64_t()>;
  void set_time_source(TimeSource now) { now_ = std::move(now); }
  std::int64_t now_ms() const;

 protected:
  void process(double) override { per_frame(); }

 private:
  struct SentState {
    int scancode = 0;
    int mods = 0;
    int flags = 0;
    int ch = 0;
    bool once = false;
  };
  using ActionList = std::vector<const physkb::Action*>;

  void _load_settings();
  void _save_bindings();
  void _rebuild_lookups();
  const ActionList& _resolve(int c) const;
  void _press(int token, const ActionList& acts, int extra_mods, int held);
  void _repeat(int token);
  void _release(int token, int held);
  void _sync_mods(int held);
  void _track_shift_tap(const platform::input::KeyEvent& e, int token);
  void _run_host(const physkb::Action& a);
  void _show_game_keys_state();
  void _attach(runtime::PicoVideoStreamer* hub);
  void _check_keyboard();
  void _send_key(int scancode, bool down, bool repeat, int flags);

  Remap remap_mode_ = Remap::AUTO;
  GameKeys game_keys_mode_ = GameKeys::AUTO;
  bool show_help_ = true;
  std::map<std::string, int, std::less<>> bindings_;  // only those that differ from the default

  std::unordered_map<int, ActionList> _game_lookup;
  std::unordered_map<int, ActionList> _main_lookup;
  std::unordered_set<int> _blocked;
  std::unordered_map<int, std::vector<std::string>> _users;

  std::unordered_map<int, std::vector<SentState>> _active;
  std::unordered_set<int> _swallowed;
  int _lifted = 0;
  int _forced = 0;

  std::map<std::string, std::int64_t, std::less<>> _last_fired;
  std::optional<bool> _game_override;
  int _last_screen = -1;
  int _tap_count = 0;
  std::optional<std::int64_t> _shift_press_ms;
  std::optional<std::int64_t> _shift_release_ms;
  bool _has_keyboard = false;
  std::int64_t _next_check_ms = 0;
  bool _checked_once = false;
  bool _help_shown = false;
  bool _announced = false;

  platform::ui::NodeRef<runtime::PicoVideoStreamer> hub_;
  platform::ui::NodeRef<PhysKbToast> toast_;
  TimeSource now_;
};

}  // namespace input
