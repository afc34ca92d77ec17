#pragma once
// The app's own look on top of the toolkit's (the pixel-style buttons and the dialog frame), and
// the setup every tree of the app gets: that look on its root and the A/B swap of the
// controller buttons, applied once per event as it arrives. Tests set their trees up the same.
#include "platform/ui/scene_tree.h"
#include "platform/ui/theme.h"

namespace widgets {

// Theme types: "PixelButton" (over "Button": normal (0.2, 0.2, 0.3), pressed (1, 0.2, 0.4), focus
// and hover (0.4, 0.4, 0.5) with a white 2 px border; inner margins int(0.4 × font size) above
// and below, int(0.8 × font size) left and right; the pixel font), "DialogBackdrop" and
// "DialogPanel" (over "Panel"), and the setting rows' "SettingCaption" (over "Button": a
// transparent box until hovered or pressed) and "SettingValue" (over "Label"); the update notice's
// "UpdateTitle" (over "Label"); the list editors' "ListEditor", "ListEditorPanel",
// "ListEditorTitle", "ListEditorSubtitle", "FavouritesRow", "SploreCartItem" and "StatsDetail";
// the physical keyboard's "PhysKbEditor", "PhysKbHelp", "PhysKbRowText", "PhysKbHint",
// "PhysKbWarning", "PhysKbGroupHeader", "PhysKbConflict" and "PhysKbToast".
const platform::ui::ThemePtr& app_theme();
void setup_app_tree(platform::ui::SceneTree& tree);

}  // namespace widgets
