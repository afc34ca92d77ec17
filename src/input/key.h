#pragma once
// One on-screen key: a keycap picture with a caption that presses a PICO-8 key by name through the
// hub's key state (KeyEvents::active()). It locks down on a double tap or a long press when it
// can lock, repeats while held when it cannot, shows the shifted caption while Shift is held, and
// lets go of what it holds whenever it is hidden. Captions are drawn in the app's pixel font
// (FontChain::pixel()), and in the ui chain with its emoji fonts for CUSTOM and CUSTOM_SMALL.
//
// Theme type "OnScreenKey": boxes "normal", "pressed" and "locked" (drawn when the packaged
// keycap pictures are missing), colours "font_color" (captions, unless the key sets its own) and
// "legend_color" (the small legend printed under a gaming button).
#include <optional>
#include <string>
#include <string_view>

#include "input/key_caption.h"
#include "platform/gfx/texture.h"
#include "display/movable_layout.h"
#include "display/theme_follower.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace input {

enum class FontType { NORMAL, WIDE, WIDE_W_SHIFT, SMALL, CUSTOM, CUSTOM_SMALL };
enum class KeyState { RELEASED, HELD, LOCKED };

// A key's settings, given where the screen is laid out.
struct KeySettings {
  std::string key_id = "Left";          // key name sent through vkb_setstate
  std::string key_id_shift_override;    // sent instead while Shift is held, when set
  KeycapType cap_type = KeycapType::TEXT;
  std::string cap_text = "a";           // may span lines
  KeycapType cap_type_shift = KeycapType::NONE;
  std::string cap_text_shift = "A";
  FontType font_type = FontType::NORMAL;
  // Caption colour; unset: the theme's "font_color" of "OnScreenKey" (#1B2B4F, a dark blue).
  std::optional<platform::Color> font_color;
  bool can_lock = false;
  bool unicode = true;                  // the key also types a character
  std::string unicode_override;         // character source without Shift
  std::string shift_unicode_override;   // character source while Shift is held
  SpecialBehaviour special_behaviour = SpecialBehaviour::NONE;
  platform::gfx::TexturePtr texture_normal;   // none: the packaged keycap
  platform::gfx::TexturePtr texture_pressed;
  bool is_repositionable = true;        // the user may move and scale it in layout editing
};

class Key : public platform::ui::Control, public display::Movable, public display::ThemeFollower {
 public:
  static constexpr double REPEAT_TIME_FIRST = 350;  // ms from a press to its first repeat
  static constexpr double REPEAT_TIME_AFTER = 150;  // ms between repeats
  // Caption sizes in the key's own units.
  static constexpr int FONT_SIZE = 42;
  static constexpr int FONT_SIZE_SMALL = 25;

  Key(std::string name, KeySettings settings);
  ~Key() override;

  const KeySettings& settings() const { return settings_; }
  // The captions as worked out at set-up.
  const std::string& cap_text() const { return captions_.text; }
  const std::string& cap_text_shift() const { return captions_.text_shift; }
  KeyState key_state() const { return key_state_; }
  const std::string& key_id() const { return settings_.key_id; }
  void set_key_id(std::string id) { settings_.key_id = std::move(id); }
  // Keys of a PocketCHIP keyboard never move by themselves; the whole keyboard does.
  bool is_repositionable() const { return settings_.is_repositionable && !in_pocketchip_; }

  // Presses (true) or releases the key's PICO-8 key with the name and character for the Shift
  // state at this moment; `echo` marks an auto-repeat press.
  void send_ev(bool down, bool echo = false);
  // Back to RELEASED, sending the release when the key was held or locked.
  void release();

  // Shows `normal` while released and `pressed` while held (either may be null; see the state
  // pictures in key.cpp) and refreshes the caption.
  void set_textures(platform::gfx::TexturePtr normal, platform::gfx::TexturePtr pressed);
  // Back to the set-up pictures, scale and draw order, then the theme's pictures again.
  void reload_textures() override;
  // A saved place, else the design place or the new theme's (after a theme change).
  void reload_layout() override { layout_.reload_layout(); }
  display::MovableLayout& movable_layout() override { return layout_; }
  // The intent session's exit key: the packaged power-off pictures; a gaming key then asks to
  // quit ("IntentExit"), a PocketCHIP key keeps its name and loses its caption. Done once.
  void apply_intent_session_patch();
  // Applies the patch by itself once the session turns out to be an intent session.
  void set_patched_for_intent_sessions(bool on) { intent_patch_wanted_ = on; }
  bool is_intent_patched() const { return intent_patched_; }

  // A small text printed under the key (the gaming pad's "esc" and "pause").
  void set_legend(std::string text);

  bool has_press_effect() const { return has_press_effect_; }
  // The picture drawn in the current state (null: the theme's plain box).
  const platform::gfx::TexturePtr& state_texture() const;
  // The caption label (its text is what shows now).
  const platform::ui::Label* caption_label() const { return caption_; }
  const std::string& caption() const { return caption_->text(); }
  bool caption_shown() const { return caption_->is_visible(); }
  // Scale at set-up, and the scale a layout reset returns to (a theme picture's shape may have
  // changed it since).
  platform::Vec2 original_scale() const { return layout_.original_scale; }
  platform::Vec2 reset_scale() const { return layout_.reset_scale; }
  platform::Vec2 original_position() const { return layout_.original_position; }

 protected:
  std::string_view default_theme_type() const override { return "OnScreenKey"; }
  void on_theme_changed() override;
  void on_ready() override;
  void on_exit_tree() override;
  void on_visibility_changed() override;
  void on_resized() override;
  void process(double dt) override;
  void draw(platform::ui::DrawContext& ctx) override;
  bool on_pointer(const platform::ui::PointerEvent& p) override;

 private:
  void press(bool double_tap);
  void lift();
  void set_state(KeyState s);
  void refresh_caption();
  void place_labels();
  void apply_theme_textures();
  bool shift_held() const;
  double now_ms() const;

  KeySettings settings_;
  Captions captions_;
  KeyState key_state_ = KeyState::RELEASED;
  std::optional<double> repeat_timer_;  // ms of the tree's clock; none: no repeat due
  bool has_press_effect_ = true;
  bool last_shift_state_ = false;
  bool in_pocketchip_ = false;
  bool themed_ = false;
  bool intent_patch_wanted_ = false;
  bool intent_patched_ = false;
  platform::gfx::TexturePtr normal_, pressed_;
  platform::gfx::TexturePtr keycap_, keycap_pressed_, key_locked_;
  platform::ui::Label* caption_ = nullptr;
  platform::ui::Label* legend_ = nullptr;
  platform::ui::StyleBox box_normal_, box_pressed_, box_locked_;
  display::MovableLayout layout_{*this};
  int original_z_ = 0;
};

// The theme picture a key asks for by its name: "X", "O", "escape" for "Escape", "menu" for
// "Pause"; empty for every other key, which keeps its own look.
std::string_view theme_image_name(std::string_view key_name);

}  // namespace input
