/*
 * Runs a key as a small state machine: pointer events move it between released, held and locked,
 * and process() adds what depends on time or on other keys, namely repeats, long-press locks, the
 * Shift caption and letting go when hidden. Key changes leave through send_ev() to the active
 * KeyEvents, and nothing is sent when there is none. The state also picks the picture, and the
 * caption follows both. Theme pictures and the intent session patch replace the set-up pictures
 * until reload_textures() puts those back.
 */
#include "input/key.h"

#include "display/display_state.h"

#include <cctype>

#include "display/custom_control_textures.h"
#include "input/control_image.h"
#include "input/key_events.h"
#include "input/packaged_images.h"
#include "platform/gfx/font.h"
#include "platform/ui/scene_tree.h"

namespace input {

namespace ui = platform::ui;
namespace gfx = platform::gfx;

namespace {

constexpr float THEME_ASPECT_TOLERANCE = 0.01f;
constexpr int THEMED_DRAW_ORDER = 150;
constexpr int LEGEND_FONT_SIZE = 30;
constexpr float LEGEND_GAP = 4;

bool is_custom(FontType f) { return f == FontType::CUSTOM || f == FontType::CUSTOM_SMALL; }
bool is_small(FontType f) { return f == FontType::SMALL || f == FontType::CUSTOM_SMALL; }

// The first byte of a character source, 0 for none.
int first_byte(std::string_view s) { return s.empty() ? 0 : static_cast<unsigned char>(s[0]); }

}  // namespace

std::string_view theme_image_name(std::string_view key_name) {
  if (key_name == "X") return "X";
  if (key_name == "O") return "O";
  if (key_name == "Escape") return "escape";
  if (key_name == "Pause") return "menu";
  return {};
}

Key::Key(std::string name, KeySettings settings) : Control(std::move(name)), settings_(std::move(settings)) {
  captions_ = compute_captions(settings_.cap_type, settings_.cap_text, settings_.cap_type_shift,
                               settings_.cap_text_shift, settings_.special_behaviour);
  normal_ = settings_.texture_normal;
  pressed_ = settings_.texture_pressed;
  set_focus_mode(ui::FocusMode::NONE);
  set_pointer_filter(ui::PointerFilter::STOP);
  caption_ = make_child<ui::Label>("Caption");
  // The label takes its size from place_labels(), which gives it the key's whole box, so the text
  // centres on the key.
  caption_->set_autosize(false);
  caption_->set_align(ui::HAlign::CENTER);
  caption_->set_valign(ui::VAlign::CENTER);
}

Key::~Key() = default;

void Key::on_ready() {
  // The design scale is recorded first because apply_theme_textures() fits the theme picture
  // against layout_.original_scale.
  layout_.set_design(position(), scale());
  layout_.set_repositionable_rule([this] { return is_repositionable(); });
  original_z_ = z();
  // Read once from the parent's name, so the key must already sit in its piece here; the caption
  // and dragging rules below depend on it.
  in_pocketchip_ = parent() && parent()->name().starts_with("kb_pocketchip");
  keycap_ = packaged_texture("keycap.png", gfx::Filter::Linear);
  keycap_pressed_ = packaged_texture("keycap_pressed.png", gfx::Filter::Linear);
  key_locked_ = packaged_texture("key_locked.png", gfx::Filter::Linear);
  last_shift_state_ = shift_held();
  apply_theme_textures();
  refresh_caption();
  place_labels();
  // A saved place of its orientation, else the theme's on the bezel.
  layout_.setup();
}

void Key::on_theme_changed() {
  box_normal_ = get_theme_stylebox("normal");
  box_pressed_ = get_theme_stylebox("pressed");
  box_locked_ = get_theme_stylebox("locked");
  caption_->set_color(settings_.font_color.value_or(get_theme_color("font_color")));
  if (legend_) legend_->set_color(get_theme_color("legend_color"));
}

bool Key::shift_held() const {
  const KeyEvents* keys = KeyEvents::active();
  return keys && keys->is_held("Shift");
}

double Key::now_ms() const { return tree() ? tree()->time() * 1000.0 : 0.0; }

// With `unicode` on, the character is the first byte of the override for the Shift state, taken as
// it is, or else of the unshifted caption with its case set: a caption "a" gives 97, or 65 while
// Shift is held. With it off the character is 0.
void Key::send_ev(bool down, bool echo) {
  KeyEvents* keys = KeyEvents::active();
  if (!keys) return;
  const bool shift = keys->is_held("Shift");
  int ch = 0;
  if (settings_.unicode) {
    if (shift)
      ch = settings_.shift_unicode_override.empty() ? std::toupper(first_byte(captions_.text))
                                                    : first_byte(settings_.shift_unicode_override);
    else
      ch = settings_.unicode_override.empty() ? std::tolower(first_byte(captions_.text))
                                              : first_byte(settings_.unicode_override);
  }
  const std::string& id =
      shift && !settings_.key_id_shift_override.empty() ? settings_.key_id_shift_override : settings_.key_id;
  keys->vkb_setstate(id, down, ch, echo);
}

// --- States ---

void Key::set_state(KeyState s) {
  if (s == key_state_) return;
  key_state_ = s;
  // A key without a press effect shows one picture in every state, so its caption needs no
  // refresh.
  if (has_press_effect_) refresh_caption();
}

void Key::press(bool double_tap) {
  switch (key_state_) {
    case KeyState::RELEASED:
      // Both branches send the same single press; a lock differs only in that lift() ignores it.
      if (settings_.can_lock && double_tap) {
        set_state(KeyState::LOCKED);
      } else {
        set_state(KeyState::HELD);
        repeat_timer_ = now_ms() + REPEAT_TIME_FIRST;
      }
      send_ev(true);
      break;
    case KeyState::LOCKED:
      // Still down in PICO-8: lifting this press lets go of it.
      set_state(KeyState::HELD);
      // With no timer process() stops early, so keeping the finger down neither repeats nor locks
      // the key again.
      repeat_timer_.reset();
      break;
    case KeyState::HELD:
      break;
  }
}

void Key::lift() {
  // A locked key stays down when the finger leaves it, which is what makes the lock hold;
  // release() is the one that drops locks too.
  if (key_state_ != KeyState::HELD) return;
  set_state(KeyState::RELEASED);
  repeat_timer_.reset();
  send_ev(false);
}

void Key::release() {
  // Hiding, leaving the tree and process() may each call this for the same press; the state check
  // lets only the first send a release.
  if (key_state_ == KeyState::RELEASED) return;
  set_state(KeyState::RELEASED);
  repeat_timer_.reset();
  send_ev(false);
}

bool Key::on_pointer(const ui::PointerEvent& p) {
  // In layout editing a key moves instead of pressing; a key of a keyboard moves the keyboard.
  if (layout_.pointer(p)) return true;
  if (display::DisplayState::display_drag_enabled && in_pocketchip_) {
    auto* piece = dynamic_cast<display::Movable*>(parent());
    auto* piece_control = dynamic_cast<ui::Control*>(parent());
    if (piece && piece_control) {
      ui::PointerEvent q = p;
      // The event's local point belongs to this key, so it is worked out again in the piece's
      // coordinates before the piece's layout sees it.
      q.local = piece_control->to_local(p.position);
      if (piece->movable_layout().pointer(q)) return true;
    }
  }
  if (p.emulated) return true;  // the finger's own touch events come as well
  switch (p.kind) {
    case ui::PointerEvent::Kind::PRESS:
      press(p.double_click);
      break;
    case ui::PointerEvent::Kind::RELEASE:
    case ui::PointerEvent::Kind::CANCEL:
      lift();
      break;
    default:
      break;
  }
  return true;
}

void Key::process(double) {
  // Polled each frame, since the session may turn out to be an intent session after the key is set
  // up, and reload_textures() clears the patched flag.
  if (intent_patch_wanted_ && !intent_patched_) {
    if (const KeyEvents* keys = KeyEvents::active(); keys && keys->is_intent_session()) apply_intent_session_patch();
  }
  const bool shift = shift_held();
  if (shift != last_shift_state_) {
    last_shift_state_ = shift;
    refresh_caption();
  }
  if (key_state_ == KeyState::RELEASED) return;
  // An ancestor was hidden (the keyboard type or the orientation changed).
  if (!is_visible_in_tree()) {
    // on_visibility_changed() checks this key's own flag only, so a hidden ancestor is caught
    // here; otherwise the key would stay down with nothing on screen to lift it.
    release();
    return;
  }
  if (key_state_ != KeyState::HELD || !repeat_timer_) return;
  const double now = now_ms();
  // A press at 1000 ms is due after 1350. If the next frame comes at 1360, a repeating key sends
  // an echo and is due again after 1510. Counting from the frame, not from the due time, keeps a
  // slow frame from causing a burst of repeats.
  if (now <= *repeat_timer_) return;
  if (settings_.can_lock) {
    // Nothing is sent, as the key has been down since the press.
    set_state(KeyState::LOCKED);  // a long press locks
    repeat_timer_.reset();
  } else {
    repeat_timer_ = now + REPEAT_TIME_AFTER;
    send_ev(true, true);
  }
}

void Key::on_visibility_changed() {
  Control::on_visibility_changed();
  if (!is_visible()) release();
}

void Key::on_exit_tree() { release(); }

// --- Pictures ---

const gfx::TexturePtr& Key::state_texture() const {
  // The key's own picture comes before the packaged keycap in each fallback, so a key with only a
  // normal picture keeps it while held. A lock shows the packaged locked picture even over the
  // key's own pressed one. The result refers to a member, so set_textures() changes what it shows.
  if (!has_press_effect_ || key_state_ == KeyState::RELEASED) return normal_ ? normal_ : keycap_;
  if (key_state_ == KeyState::LOCKED && key_locked_) return key_locked_;
  if (pressed_) return pressed_;
  return normal_ ? normal_ : keycap_pressed_;
}

void Key::set_textures(gfx::TexturePtr normal, gfx::TexturePtr pressed) {
  normal_ = std::move(normal);
  pressed_ = std::move(pressed);
  refresh_caption();
}

void Key::apply_theme_textures() {
  const std::string_view image = theme_image_name(name());
  if (image.empty()) return;
  const bool landscape = find_ancestor("LandscapeUI") != nullptr;
  auto [normal, pressed] = display::get_custom_textures(std::string(image), landscape);
  // Without a normal picture the theme changes nothing, and the key keeps the look it had.
  if (!normal) return;
  normal->set_filter(gfx::Filter::Linear);
  if (pressed) pressed->set_filter(gfx::Filter::Linear);
  themed_ = true;
  // A theme with no pressed picture leaves the key on its normal one in all states.
  has_press_effect_ = pressed != nullptr;
  set_z(THEMED_DRAW_ORDER);
  // Converted before dividing, since whole numbers would turn a 3 × 2 picture's 1.5 into 1.
  const float aspect = float(normal->width()) / float(normal->height());
  // Fitted from the set-up scale, not the current one, so repeated theme changes don't build on
  // each other.
  if (auto s = aspect_fit_scale(size(), layout_.original_scale, aspect, THEME_ASPECT_TOLERANCE)) {
    set_scale(*s);
    layout_.reset_scale = *s;
  }
  set_textures(std::move(normal), std::move(pressed));
}

void Key::reload_textures() {
  // Everything goes back to set-up values first, because apply_theme_textures() may return early
  // and whatever is set here then stays. A patched key is patched again by process() on a later
  // frame.
  themed_ = false;
  intent_patched_ = false;
  has_press_effect_ = true;
  set_z(original_z_);
  set_scale(layout_.original_scale);
  layout_.reset_scale = layout_.original_scale;
  // Worked out anew because the intent session patch empties the captions of a PocketCHIP key.
  captions_ = compute_captions(settings_.cap_type, settings_.cap_text, settings_.cap_type_shift,
                               settings_.cap_text_shift, settings_.special_behaviour);
  set_textures(settings_.texture_normal, settings_.texture_pressed);
  apply_theme_textures();
}

void Key::apply_intent_session_patch() {
  if (intent_patched_) return;
  intent_patched_ = true;
  has_press_effect_ = true;
  if (in_pocketchip_) {
    captions_ = {};
  } else {
    settings_.key_id = "IntentExit";
    if (legend_) legend_->set_text("exit");
  }
  set_textures(packaged_texture("btn_poweroff_normal.png", gfx::Filter::Linear),
               packaged_texture("btn_poweroff_pressed.png", gfx::Filter::Linear));
}

// --- Caption ---

void Key::refresh_caption() {
  const FontType f = settings_.font_type;
  // Uses the Shift state process() last saw, not the live one; process() calls this again when it
  // changes.
  caption_->set_text(caption_display_text(last_shift_state_ ? captions_.text_shift : captions_.text));
  caption_->set_font(is_custom(f) ? &gfx::FontChain::ui() : &gfx::FontChain::pixel());
  caption_->set_font_size(is_small(f) ? FONT_SIZE_SMALL : FONT_SIZE);
  // A gaming button is its picture alone; on a plain box (no picture packaged) it keeps its
  // caption so that it can still be told apart.
  caption_->set_visible(in_pocketchip_ ? !themed_ : state_texture() == nullptr);
  place_labels();
}

void Key::set_legend(std::string text) {
  if (!legend_) {
    legend_ = make_child<ui::Label>("Legend");
    legend_->set_autosize(false);
    legend_->set_align(ui::HAlign::CENTER);
    legend_->set_valign(ui::VAlign::TOP);
    legend_->set_font(&gfx::FontChain::pixel());
    legend_->set_font_size(LEGEND_FONT_SIZE);
    // The theme may have been applied while there was no legend to colour, so on_theme_changed()
    // has to run again.
    mark_theme_stale();
  }
  legend_->set_text(std::move(text));
  place_labels();
}

void Key::place_labels() {
  const bool small_custom = settings_.font_type == FontType::CUSTOM_SMALL;
  const float down = key_state_ == KeyState::RELEASED ? 0.0f : 1.0f;
  // The caption sits one unit up while released (y = −1) and drops to 0 while held or locked,
  // moving with the keycap.
  caption_->set_position({small_custom ? 0.0f : 0.5f, -1.0f + down});
  caption_->set_size(size());
  if (legend_) {
    // Lies below the key's own box, starting 4 units under it and 30 × 1.5 = 45 high.
    legend_->set_position({0, size().y + LEGEND_GAP});
    legend_->set_size({size().x, float(LEGEND_FONT_SIZE) * 1.5f});
  }
}

void Key::on_resized() { place_labels(); }

void Key::draw(ui::DrawContext& ctx) {
  if (const gfx::TexturePtr& tex = state_texture()) {
    draw_control_image(ctx.renderer, *tex, local_rect(), ctx.modulate);
    return;
  }
  const ui::StyleBox& box = key_state_ == KeyState::LOCKED   ? box_locked_
                            : key_state_ == KeyState::HELD ? box_pressed_
                                                           : box_normal_;
  box.draw(ctx.renderer, local_rect(), ctx.modulate);
}

}  // namespace input
