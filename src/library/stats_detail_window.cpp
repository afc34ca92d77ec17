/*
 * Builds a window that shows one cart's play figures file by file. The constructor lays out the
 * fixed parts once, and setup fills in the texts and rebuilds the lines, so it can be called again
 * with other details. Closing goes through the button or the cancel action.
 */
#include "library/stats_detail_window.h"

#include <cstdio>

#include "library/stat_item.h"
#include "platform/ui/scene_tree.h"
#include "widgets/ui_utils.h"

namespace library {

namespace ui = platform::ui;

StatsDetailWindow::StatsDetailWindow() : ui::Window(NAME) {
  set_theme_type("StatsDetail");
  auto* backdrop = make_child<ui::Panel>("Backdrop");
  backdrop->set_theme_type("DialogBackdrop");
  backdrop->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  auto* frame = make_child<ui::MarginContainer>("Frame");
  frame->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  frame->set_pointer_filter(ui::PointerFilter::IGNORE);
  auto* panel = frame->make_child<ui::Panel>("Panel");
  panel->set_theme_type("DialogPanel");
  auto* margin = panel->make_child<ui::MarginContainer>("Margin", 24);
  auto* column = margin->make_child<ui::VBox>("Column");
  column->set_separation(10);
  title_ = column->make_child<ui::Label>("Title");
  title_->set_wrap(true);
  author_ = column->make_child<ui::Label>("Author");
  author_->set_theme_type("ListEditorSubtitle");
  scroll_ = column->make_child<ui::ScrollContainer>("Scroll");
  scroll_->set_size_flags_v(ui::SIZE_FILL | ui::SIZE_EXPAND);
  lines_ = scroll_->make_child<ui::VBox>("ListContainer");
  lines_->set_separation(6);
  close_ = column->add_child(widgets::UIUtils::create_pixel_button("✖ Close", 16));
  close_->set_name("CloseButton");
  close_->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  close_->pressed.subscribe(this, [this] { close(); });
  set_default_focus(close_);
  // A margin of a tenth of the screen around the panel.
  tree_entered.subscribe(this, [this, frame] {
    // The screen size is known only once the window is in a tree, so the margins are set on entry:
    // a 1280 by 720 view gives 128 at the sides and 72 above and below.
    if (ui::SceneTree* t = tree()) {
      const platform::Vec2 v = t->viewport_size();
      frame->set_margins(v.x * 0.1f, v.y * 0.1f, v.x * 0.1f, v.y * 0.1f);
    }
  });
}

// Only the last extension goes, and a name whose only dot is its first character stays whole.
std::string StatsDetailWindow::file_caption(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return (dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot)) + " ";
}

// Missing details get fallbacks. The other sizes follow the font size: 20 gives a title of 22, an
// author of 18, file names of 16 and figures of 12.
void StatsDetailWindow::setup(const Details& d) {
  const int size = d.font_size.value_or(DEFAULT_FONT_SIZE);
  title_->set_text(d.title.value_or("Unknown Cart"));
  author_->set_text("by " + d.author.value_or("Unknown"));
  title_->set_font_size(int(float(size) * 1.1f));
  author_->set_font_size(int(float(size) * 0.9f));
  close_->set_font_size(size);

  while (lines_->child_count() > 0) lines_->remove_child(lines_->child(lines_->child_count() - 1));
  if (d.sub_carts.empty()) {
    auto* none = lines_->make_child<ui::Label>("NoDetails", "No detailed stats available.");
    none->set_font_size(size);
  } else {
    for (const auto& [file, counts] : d.sub_carts) {  // the map keeps file names in ascending order
      auto* line = lines_->make_child<ui::HBox>("Line");
      auto* name = line->make_child<ui::Label>("File", file_caption(file));
      name->set_font_size(int(float(size) * 0.8f));
      name->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
      char launches[32];
      std::snprintf(launches, sizeof launches, "%lld", static_cast<long long>(counts.launches));
      auto* figures = line->make_child<ui::Label>("Figures", activity_time_fmt(counts.seconds) + "|" + launches);
      figures->set_font_size(int(float(size) * 0.6f));
      figures->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
    }
  }
  // The lines never take the focus here; it goes to the close button, so a confirm press can close
  // the window at once.
  close_->grab_focus();
}

bool StatsDetailWindow::input(const ui::InputEvent& e) {
  // A window that is already closing takes no more input, so it is not closed twice.
  if (is_closing()) return false;
  if (const auto a = ui_action(e); a && a->action == ui::UIAction::CANCEL) {
    // Only the first press closes. Repeats and the release are still reported as handled, so they
    // go no further.
    if (a->pressed && !a->echo) close();
    return true;
  }
  return Window::input(e);
}

}  // namespace library
