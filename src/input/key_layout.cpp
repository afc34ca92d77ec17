/*
 * Turns table rows into key settings and puts keys into rectangles of a keyboard piece.
 */
#include "input/key_layout.h"

namespace input {

KeySettings settings_from(const KeySpec& spec) {
  KeySettings s;
  s.key_id = std::string(spec.key_id);
  s.key_id_shift_override = std::string(spec.shift_id);
  // An empty caption is NONE even when the row is marked hex; the one hex flag covers both
  // captions.
  s.cap_type = spec.cap.empty() ? KeycapType::NONE : spec.hex ? KeycapType::HEX : KeycapType::TEXT;
  s.cap_text = std::string(spec.cap);
  s.cap_type_shift = spec.cap_shift.empty() ? KeycapType::NONE : spec.hex ? KeycapType::HEX : KeycapType::TEXT;
  s.cap_text_shift = std::string(spec.cap_shift);
  s.font_type = spec.font;
  s.can_lock = spec.lock;
  s.unicode = spec.types;
  s.unicode_override = std::string(spec.chr);
  s.shift_unicode_override = std::string(spec.shift_char);
  s.special_behaviour = spec.ltr ? SpecialBehaviour::LTRKEY : SpecialBehaviour::NONE;
  return s;
}

Key* place_key(KeyboardPiece& piece, KeySettings settings, std::string_view name, const platform::Rect& rect) {
  auto* key = piece.make_child<Key>(std::string(name), std::move(settings));
  // One factor for both axes keeps captions undistorted. A 96 by 48 rectangle gives k = 0.75 and a
  // key of 128 by 64 units, which scales back to 96 by 48.
  const float k = rect.h / KEY_LOCAL_HEIGHT;
  key->set_size({rect.w / k, KEY_LOCAL_HEIGHT});
  key->set_scale(k);
  key->set_position(rect.position());
  return key;
}

}  // namespace input
