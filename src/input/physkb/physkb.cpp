/*
 * Remaps physical keys to console keys, characters and app commands according to stored bindings.
 * Bindings are compiled into lookup tables, which handle_key consults for each new press; _press
 * then sends the keys and records them per physical key, so _repeat and _release act on what was
 * really sent. _lifted and _forced note where PICO-8's Ctrl and Shift differ from the held ones,
 * and _sync_mods evens them out before an unmapped key goes on. per_frame must run regularly: it
 * attaches to the hub, watches for a keyboard and announces the game keys.
 */
#include "input/physkb/physkb.h"

#include <algorithm>

#include "input/key_events.h"
#include "input/physkb/physkb_editor.h"
#include "input/physkb/physkb_help.h"
#include "input/physkb/physkb_input.h"
#include "input/physkb/physkb_toast.h"
#include "platform/android/bridge.h"
#include "platform/input/keys.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"

namespace input {

namespace ui = platform::ui;
namespace pi = platform::input;
using namespace physkb;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;

PhysKb* PhysKb::instance = nullptr;

namespace {

// The key name's scancode in the console's key map, 0 when it has none.
int scancode_of(std::string_view name) {
  const auto& map = SDL_KEYMAP();
  auto it = map.find(name);
  return it == map.end() ? 0 : it->second;
}

// Lets _resolve return a reference even when nothing matches.
const std::vector<const Action*> kNone;

template <class E>
E mode_of(std::int64_t v) {
  // A stored number outside 0 to 2 falls back to the mode with value 0, so a damaged setting
  // cannot yield an unknown mode.
  return (v >= 0 && v <= 2) ? E(v) : E(0);
}

}  // namespace

// Settings come first because the lookups are built from the loaded bindings.
PhysKb::PhysKb() : Node(NODE_NAME) {
  instance = this;
  _load_settings();
  _rebuild_lookups();
}

PhysKb::~PhysKb() {
  // If a newer object has already taken over the pointer, it stays.
  if (instance == this) instance = nullptr;
}

std::int64_t PhysKb::now_ms() const { return now_ ? now_() : platform::now_ms(); }

// --- settings ---

void PhysKb::_load_settings() {
  remap_mode_ = mode_of<Remap>(PicoBootManager::get_setting(SECTION, "remap_mode", 0).as_int(0));
  game_keys_mode_ = mode_of<GameKeys>(PicoBootManager::get_setting(SECTION, "game_keys_mode", 0).as_int(0));
  show_help_ = PicoBootManager::get_setting(SECTION, "show_help", true).as_bool(true);
  bindings_.clear();
  // A value that is not a dictionary reads as no bindings; the next save replaces it.
  const runtime::SettingValue stored = PicoBootManager::get_setting(SECTION, "bindings", platform::settings::Dict{});
  if (const auto* d = stored.get_if<platform::settings::Dict>()) {
    for (const auto& [id, v] : *d) {
      const Action* a = find_action(id);
      if (!a || !v.is<std::int64_t>()) continue;
      const std::int64_t c = v.as_int();
      // Checked as 64 bits before the narrowing to int below, which could otherwise turn a huge
      // value into a different combination.
      if (c < 0 || c > 0x7FFFFFFF) continue;
      // bindings_ holds only departures from the defaults; an action without an entry follows its
      // default. A stored 0 is kept when the default is not 0, since it means the action was
      // cleared.
      if (int(c) != a->def) bindings_[id] = int(c);
    }
  }
}

void PhysKb::_save_bindings() {
  platform::settings::Dict d;
  for (const auto& [id, c] : bindings_) d[id] = c;
  PicoBootManager::set_setting(SECTION, "bindings", d);
}

void PhysKb::set_option(const std::string& name, int value) {
  if (name == "remap_mode") {
    remap_mode_ = mode_of<Remap>(value);
    PicoBootManager::set_setting(SECTION, name, int(remap_mode_));
  } else if (name == "game_keys_mode") {
    game_keys_mode_ = mode_of<GameKeys>(value);
    // Drops a temporary switch, so the newly chosen mode shows its effect at once.
    _game_override.reset();
    PicoBootManager::set_setting(SECTION, name, int(game_keys_mode_));
  } else if (name == "show_help") {
    show_help_ = value != 0;
    PicoBootManager::set_setting(SECTION, name, show_help_);
  } else {
    // An unknown name saves nothing and sends no signal.
    return;
  }
  changed.emit();
}

// 0 stands for no combination, whether the action was cleared, has no default or is unknown.
int PhysKb::get_binding(std::string_view id) const {
  if (auto it = bindings_.find(id); it != bindings_.end()) return it->second;
  const Action* a = find_action(id);
  return a ? a->def : 0;
}

bool PhysKb::is_default(std::string_view id) const {
  const Action* a = find_action(id);
  return a && get_binding(id) == a->def;
}

void PhysKb::set_binding(const std::string& id, int c) {
  const Action* a = find_action(id);
  if (!a) return;
  if (c == a->def)
    bindings_.erase(id);
  else
    bindings_[id] = c;
  _save_bindings();
  // The lookups are rebuilt before the signal, so listeners that ask for conflicts see the new
  // state.
  _rebuild_lookups();
  changed.emit();
}

void PhysKb::reset_all() {
  bindings_.clear();
  _save_bindings();
  _rebuild_lookups();
  changed.emit();
}

// Gives the labels of the other actions on the same combination. Cleared actions share the value 0
// but do not conflict.
std::vector<std::string> PhysKb::conflicts(std::string_view id) const {
  std::vector<std::string> out;
  const int c = get_binding(id);
  if (c == 0) return out;
  auto it = _users.find(c);
  if (it == _users.end()) return out;
  for (const std::string& other : it->second)
    if (other != id)
      if (const Action* a = find_action(other)) out.push_back(a->label);
  return out;
}

// --- lookups ---

void PhysKb::_rebuild_lookups() {
  _game_lookup.clear();
  _main_lookup.clear();
  _blocked.clear();
  _users.clear();
  for (const Action& a : actions()) {
    const int c = get_binding(a.id);
    if (c == 0) continue;
    _users[c].push_back(a.id);
    // HOST actions of the game group go into the main table, so they still answer while the game
    // keys are off; the one that switches them on could not be reached otherwise.
    if (a.group == "game" && a.kind != Kind::HOST)
      _game_lookup[c].push_back(&a);
    else
      _main_lookup[c].push_back(&a);
  }
  // A shortcut alone on its own native combination is not remapped: the key goes on as it is.
  std::erase_if(_main_lookup, [](const auto& entry) {
    // With a second action on that combination the entry stays, because the plain key would
    // trigger only the native one.
    return entry.second.size() == 1 && entry.second.front()->native == entry.first;
  });
  // A shortcut moved or cleared no longer reaches PICO-8 by its old keys.
  for (const Action& a : actions())
    if (a.native && get_binding(a.id) != a.native) _blocked.insert(a.native);
}

// While the game keys are active, a game binding hides the main bindings of the same combination.
// The result refers into the tables and is valid until the next _rebuild_lookups.
const PhysKb::ActionList& PhysKb::_resolve(int c) const {
  if (game_keys_active())
    if (auto it = _game_lookup.find(c); it != _game_lookup.end()) return it->second;
  if (auto it = _main_lookup.find(c); it != _main_lookup.end()) return it->second;
  return kNone;
}

// --- queries ---

bool PhysKb::is_active() const {
  switch (remap_mode_) {
    case Remap::ALWAYS: return true;
    case Remap::OFF: return false;
    case Remap::AUTO: break;
  }
  return _has_keyboard;
}

// Also 0 when there is no hub.
int PhysKb::screen() const {
  PicoVideoStreamer* h = hub();
  return h ? (h->link().navstate() & NAV_SCREEN_MASK) : 0;
}

bool PhysKb::is_game_screen() const { return (screen() & (NAV_GAME | NAV_SPLORE)) != 0; }

bool PhysKb::game_keys_active() const {
  // The override outranks every mode until the mode is set again or per_frame sees another screen.
  if (_game_override) return *_game_override;
  switch (game_keys_mode_) {
    case GameKeys::ALWAYS: return true;
    case GameKeys::OFF: return false;
    case GameKeys::AUTO: break;
  }
  return is_game_screen();
}

bool PhysKb::toggle_allowed() const {
  switch (game_keys_mode_) {
    case GameKeys::ALWAYS: return true;
    case GameKeys::OFF: return false;
    case GameKeys::AUTO: break;
  }
  // A screen of 0: PICO-8 reports none (releases before 0.2.7).
  return is_game_screen() || screen() == 0;
}

bool PhysKb::hub_takes_input() const {
  PicoVideoStreamer* h = hub();
  if (!h || !h->is_visible_in_tree() || h->input_blocked()) return false;
  ui::SceneTree* t = h->tree();
  if (!t) return false;
  // A modal window above the hub ends the road of every key before it reaches the hub.
  ui::Node* root = t->root();
  for (std::size_t i = 0; i < root->child_count(); ++i) {
    auto* w = dynamic_cast<ui::Window*>(root->child(i));
    if (w && w->is_modal() && w->is_visible() && !w->is_closing() && !w->is_queued_for_deletion()) return false;
  }
  return true;
}

// --- events ---

int PhysKb::event_key(const pi::KeyEvent& e) { return pi::stable_key_code(e.scancode, e.keycode); }

// Modifiers held on screen count like physical ones, so on-screen Ctrl with a physical key matches
// a Ctrl binding.
int PhysKb::event_mods(const pi::KeyEvent& e) const {
  int m = 0;
  if (e.modifiers & pi::MOD_SHIFT) m |= M_SHIFT;
  if (e.modifiers & pi::MOD_CTRL) m |= M_CTRL;
  if (e.modifiers & pi::MOD_ALT) m |= M_ALT;
  if (e.modifiers & pi::MOD_META) m |= M_META;
  if (PicoVideoStreamer* h = hub()) {
    for (const std::string& k : h->held_keys()) {
      if (k == "Shift") m |= M_SHIFT;
      else if (k == "Ctrl") m |= M_CTRL;
      else if (k == "Alt") m |= M_ALT;
    }
  }
  return m;
}

// True means the event was used up here; false sends it on to the default road.
bool PhysKb::handle_key(const pi::KeyEvent& e) {
  const int token = event_key(e);
  if (token == 0) return false;
  const int held = event_mods(e);
  // Runs before the returns below, since Shift itself leaves early and other keys must be able to
  // break off a double tap.
  _track_shift_tap(e, token);

  // Modifier keys always go on to the default road, which also brings PICO-8's state back.
  if (is_modifier_key(token)) {
    // Ctrl's own event now reaches PICO-8, so the note that it was lifted is out of date; if kept,
    // _sync_mods could press it once more.
    if (is_ctrl_key(token)) _lifted &= ~M_CTRL;
    if (is_shift_key(token)) _lifted &= ~M_SHIFT;
    return false;
  }

  if (!e.pressed) {
    // Goes by what was recorded at the press, not by the current bindings. A key whose binding or
    // game keys state changed while it was down still releases what it sent.
    if (_active.count(token)) {
      _release(token, held);
      return true;
    }
    if (_swallowed.erase(token)) return true;
    return false;
  }

  if (_active.count(token) || _swallowed.count(token)) {
    // A swallowed key has no recorded states, so _repeat does nothing for it, but its echo is
    // still used up.
    if (e.echo) {
      _repeat(token);
      return true;
    }
    // A fresh press of a key believed to be down means its release was not seen. The old press is
    // ended first, then this one is handled as new.
    _release(token, held);
    _swallowed.erase(token);
  }

  if (is_active()) {
    const int c = combo(held, token);
    const ActionList* acts = &_resolve(c);
    int extra = 0;
    ActionList shifted;
    // A binding of X also answers Shift+X, sending its key with Shift.
    if (acts->empty() && (held & M_SHIFT)) {
      // Only KEY actions take part: a character or an app command bound to X does not answer
      // Shift+X.
      for (const Action* a : _resolve(combo(held & ~M_SHIFT, token)))
        if (a->kind == Kind::KEY) shifted.push_back(a);
      acts = &shifted;
      extra = M_SHIFT;
    }
    if (!acts->empty()) {
      _press(token, *acts, extra, held);
      return true;
    }
    if (_blocked.count(c)) {
      // Remembering the key makes its echoes and release disappear too, so PICO-8 gets no stray
      // key-up.
      _swallowed.insert(token);
      return true;
    }
  }
  // The key goes on unmapped, so PICO-8's Ctrl and Shift must match the held ones before it
  // arrives.
  _sync_mods(held);
  return false;
}

void PhysKb::_send_key(int scancode, bool down, bool repeat, int flags) {
  if (PicoVideoStreamer* h = hub()) h->send_key(scancode, down, repeat, flags);
}

void PhysKb::_press(int token, const ActionList& acts, int extra_mods, int held) {
  std::vector<SentState> states;
  const std::int64_t now = now_ms();
  for (const Action* a : acts) {
    if (a->kind == Kind::HOST) {
      _run_host(*a);
      continue;
    }
    const bool once = a->native != 0 || a->key == "Escape";
    // A press within the guard time is skipped without renewing the time stamp, so the wait runs
    // from the last press let through and not from the last attempt.
    if (once)
      if (auto it = _last_fired.find(a->id); it != _last_fired.end() && now - it->second < ONCE_GUARD_MS) continue;
    _last_fired[a->id] = now;

    SentState s;
    s.once = once;
    if (a->kind == Kind::CHAR) {
      const CharKey* k = char_key(a->ch);
      if (!k) continue;
      s.scancode = scancode_of(k->base);
      s.flags = k->shift ? SDL_SHIFT : 0;
      s.ch = static_cast<unsigned char>(a->ch);
      // A held Shift or Ctrl is therefore lifted for a character; the Shift that the character
      // itself needs travels in the flags alone.
      s.mods = 0;
    } else {
      s.scancode = scancode_of(a->key);
      s.mods = a->mods | extra_mods;
      s.flags = sdl_mods(s.mods);
    }
    if (s.scancode == 0) continue;

    // Bring PICO-8's Ctrl and Shift to what the action needs.
    const int down = (held & ~_lifted) | _forced;
    for (const auto& [bit, key] : {std::pair{M_CTRL, SC_LCTRL}, std::pair{M_SHIFT, SC_LSHIFT}}) {
      if ((down & bit) && !(s.mods & bit)) {
        _send_key(key, false, false, s.flags);
        // Only a modifier that is really held is noted as lifted; one that was merely forced just
        // ends.
        if (held & bit) _lifted |= bit;
        _forced &= ~bit;
      } else if ((s.mods & bit) && !(down & bit)) {
        _send_key(key, true, false, s.flags);
        if (held & bit)
          _lifted &= ~bit;
        else
          _forced |= bit;
      }
    }
    // Alt is not tracked in _lifted or _forced. It is pressed for each action that needs it, and
    // _release lets it go again.
    if (s.mods & M_ALT) _send_key(SC_LALT, true, false, s.flags);
    _send_key(s.scancode, true, false, s.flags);
    if (s.ch)
      if (PicoVideoStreamer* h = hub()) h->send_input(s.ch);
    states.push_back(s);
  }
  // Nothing was sent, as with an app command or a guarded repeat, yet the key was taken: its
  // echoes and release must not reach the default road.
  if (states.empty())
    _swallowed.insert(token);
  else
    _active[token] = std::move(states);
}

void PhysKb::_repeat(int token) {
  auto it = _active.find(token);
  if (it == _active.end()) return;
  for (const SentState& s : it->second) {
    // One-shot actions and Ctrl or Alt combinations fire once per press.
    if (s.once || (s.mods & (M_CTRL | M_ALT))) continue;
    _send_key(s.scancode, true, true, s.flags);
    if (s.ch)
      if (PicoVideoStreamer* h = hub()) h->send_input(s.ch);
  }
}

void PhysKb::_release(int token, int held) {
  _swallowed.erase(token);
  auto it = _active.find(token);
  if (it == _active.end()) return;
  // The record is taken out before anything is sent, so the key no longer counts as active.
  const std::vector<SentState> states = std::move(it->second);
  _active.erase(it);
  // Lifted modifiers stay lifted after the release; they come back with _sync_mods or with their
  // own key event.
  const int real = held & ~_lifted;
  const int forced = _forced;
  _forced = 0;
  // Modifiers are let go after the main keys, so PICO-8 sees a combination such as Ctrl+S end with
  // S up first and Ctrl up second.
  std::vector<int> tail;
  for (const SentState& s : states)
    if (s.mods & M_ALT) tail.push_back(SC_LALT);
  if (forced & M_CTRL) tail.push_back(SC_LCTRL);
  if (forced & M_SHIFT) tail.push_back(SC_LSHIFT);
  const int after = sdl_mods(real & ~M_ALT);
  for (std::size_t i = 0; i < states.size(); ++i) {
    // Earlier releases repeat the flags of their press; the very last event carries the modifiers
    // that remain.
    const bool last = i + 1 == states.size();
    _send_key(states[i].scancode, false, false, last && tail.empty() ? after : states[i].flags);
  }
  for (int key : tail) _send_key(key, false, false, after);
}

// A lifted modifier still held is pressed again, and a forced one that is not held is released. A
// forced one that is now held stays down and simply stops being forced.
void PhysKb::_sync_mods(int held) {
  const int flags = sdl_mods(held);
  for (const auto& [bit, key] : {std::pair{M_CTRL, SC_LCTRL}, std::pair{M_SHIFT, SC_LSHIFT}}) {
    if ((_lifted & bit) && (held & bit))
      _send_key(key, true, false, flags);
    else if ((_forced & bit) && !(held & bit))
      _send_key(key, false, false, flags);
  }
  _lifted = 0;
  _forced = 0;
}

// Counts short Shift taps. Press and release within TAP_MS makes one; a second press within TAP_MS
// of that release, let go just as quickly, makes two and toggles the game keys.
void PhysKb::_track_shift_tap(const pi::KeyEvent& e, int token) {
  if (!is_shift_key(token)) {
    _tap_count = 0;
    // Forgetting the press keeps the release that ends Shift+A from counting as a tap.
    _shift_press_ms.reset();
    return;
  }
  const std::int64_t now = now_ms();
  if (e.pressed) {
    if (e.echo) return;
    if (!_shift_release_ms || now - *_shift_release_ms > TAP_MS) _tap_count = 0;
    _shift_press_ms = now;
    return;
  }
  if (!_shift_press_ms || now - *_shift_press_ms > TAP_MS) {
    _tap_count = 0;
    return;
  }
  _shift_release_ms = now;
  if (++_tap_count < 2) return;
  _tap_count = 0;
  if (is_active() && toggle_allowed()) toggle_game_keys();
}

void PhysKb::_run_host(const Action& a) {
  if (a.id == "toggle_game_keys") {
    if (toggle_allowed()) toggle_game_keys();
  } else if (a.id == "options_menu") {
    if (PicoVideoStreamer* h = hub()) h->_toggle_options_menu();
  }
}

// --- commands ---

void PhysKb::toggle_game_keys() {
  // Flips what is in effect now, not the stored mode, so nothing is saved.
  _game_override = !game_keys_active();
  _show_game_keys_state();
}

void PhysKb::_show_game_keys_state() {
  const bool on = game_keys_active();
  if (PhysKbToast* t = toast())
    t->show_message(std::string("GAME KEYS ") + (on ? "ON" : "OFF") + "\nDOUBLE-TAP SHIFT TO SWITCH " +
                    (on ? "OFF" : "ON"));
  // Showing ON counts as the announcement, so per_frame does not repeat it.
  if (on) _announced = true;
}

void PhysKb::open_editor() {
  ui::SceneTree* t = tree();
  if (!t) return;
  // Keeps to one open editor; one that is already closing does not stop a new one.
  for (ui::Window* w : t->windows())
    if (w->name() == EDITOR_NAME && !w->is_closing()) return;
  t->push_window(std::make_unique<PhysKbEditor>(this));
}

// --- per frame ---

void PhysKb::_attach(PicoVideoStreamer* h) {
  // Records made with an earlier hub are dropped without sending releases, because the new hub got
  // none of those presses.
  _active.clear();
  _swallowed.clear();
  _lifted = 0;
  _forced = 0;
  hub_ = h;
  h->add_child(std::make_unique<PhysKbInput>(this));
  toast_ = h->add_child(std::make_unique<PhysKbToast>());
}

void PhysKb::_check_keyboard() {
  const std::int64_t now = now_ms();
  if (_checked_once && now < _next_check_ms) return;
  _checked_once = true;
  _next_check_ms = now + KEYBOARD_CHECK_MS;
  platform::android::Bridge* b = platform::android::bridge();
  const bool has = b && b->has_physical_keyboard();
  // Goes on only when the answer changes, so the log gets one line per change and not one per
  // check.
  if (has == _has_keyboard) return;
  _has_keyboard = has;
  platform::log(std::string("PhysKb: physical keyboard ") + (has ? "detected" : "removed"));
}

void PhysKb::per_frame() {
  if (PicoVideoStreamer* h = PicoVideoStreamer::instance; h && h != hub() && h->is_inside_tree()) _attach(h);
  _check_keyboard();
  // While remapping is inactive _last_screen is not updated, so a screen change in that time is
  // noticed once it is active again.
  if (!is_active()) return;
  const int s = screen();
  if (s != _last_screen) {
    _last_screen = s;
    // An override lasts until PICO-8 changes screen.
    if (_game_override) {
      const bool was_on = *_game_override;
      _game_override.reset();
      // If the player had switched the keys off, their return on a new screen is announced afresh.
      if (!was_on) _announced = false;
    }
  }
  // Help and toast wait until the game keys work and the hub can receive them, so neither is spent
  // behind a modal window.
  if (!is_game_screen() || !game_keys_active() || !hub_takes_input()) return;
  if (show_help_ && !_help_shown) {
    _help_shown = true;
    // The help window takes the place of the first toast.
    _announced = true;
    if (ui::SceneTree* t = tree()) t->push_window(std::make_unique<PhysKbHelp>(this));
  } else if (!_announced) {
    _show_game_keys_state();
  }
}

}  // namespace input
