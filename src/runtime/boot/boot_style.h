#pragma once
// The look of the first screen and its chooser (PICO-8's palette), as a theme the screen and the
// chooser set on themselves. Types: "BootPanel" (a panel: dark blue, a blue frame), the labels
// "BootTitle" (yellow), "BootText" (light) and "BootHint" (grey), the chooser window
// "BootChooser" (black), and the chooser's rows "BootFolderRow" (dark blue) and "BootFileRow"
// (green): filled buttons, lighter under the pointer, darker while held, a yellow frame while
// focused.
#include "platform/ui/theme.h"

namespace runtime::boot_style {

const platform::ui::ThemePtr& theme();

}  // namespace runtime::boot_style
