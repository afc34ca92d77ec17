#pragma once
// The main screen's quit question: a confirm dialog "RETURN TO LAUNCHER?" with YES (focused each
// time it shows) and NO. It is built once, hidden, and shown when the user asks to quit; YES runs
// `on_yes`, NO and a controller's cancel hide it again.
#include <functional>

#include "platform/ui/node.h"
#include "widgets/ui_utils.h"

namespace widgets {

inline constexpr const char* QUIT_TEXT = "RETURN TO LAUNCHER?";
inline constexpr const char* QUIT_YES = "YES";
inline constexpr const char* QUIT_NO = "NO";

// Null (logged) without a parent.
DialogOverlay* create_quit_overlay(platform::ui::Node* parent, std::function<void()> on_yes);

}  // namespace widgets
