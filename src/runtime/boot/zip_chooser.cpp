/*
 * Browses the file system inside the app and reports a choice through picked. show_folder does the
 * central work: it reads a folder, filters and sorts it into listed_, and rebuild_rows makes one
 * button per entry in the same order. Pressing a folder row leads back into show_folder, while a
 * file row emits its full path and closes the window. The name of the row to focus waits in
 * pending_focus_ until the window is inside the tree.
 */
#include "runtime/boot/zip_chooser.h"

#include <algorithm>
#include <cctype>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/boot/boot_style.h"
#include "widgets/ui_utils.h"

namespace runtime {

namespace ui = platform::ui;
namespace fs = platform::fs;
namespace pin = platform::input;

namespace {

// The chooser is laid out in units of a 480 × 270 screen and scaled to the window.
constexpr float DESIGN_W = 480;
constexpr float DESIGN_H = 270;

std::string lower(std::string s) {
  // The cast matters: std::tolower has undefined behaviour for negative values other than EOF,
  // which plain char can hold for bytes of non-ASCII names.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The length check comes first because the subtraction would wrap around for a name shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<std::string> extensions_for_mime(const std::string& mime_type) {
  if (mime_type == "application/zip" || mime_type == "application/x-zip-compressed") return {".zip"};
  return {};
}

ZipChooser::ZipChooser(std::string start_folder, std::vector<std::string> extensions, std::string title,
                       bool choose_folder)
    : ui::Window("ZipChooser"), extensions_(std::move(extensions)), choose_folder_(choose_folder) {
  set_theme(boot_style::theme());
  set_theme_type("BootChooser");
  set_closes_on_back(true);

  frame_ = make_child<ui::MarginContainer>("Frame", 12.0f);
  auto* column = frame_->make_child<ui::VBox>("Column");
  column->set_separation(8);

  auto* title_label = column->make_child<ui::Label>("Title", std::move(title));
  title_label->set_font_size(18);
  title_label->set_theme_type("BootTitle");
  title_label->set_wrap(true);

  auto* header = column->make_child<ui::HBox>("Header");
  header->set_separation(8);
  folder_label_ = header->make_child<ui::Label>("Folder");
  folder_label_->set_font_size(14);
  folder_label_->set_theme_type("BootHint");
  folder_label_->set_autosize(false);
  folder_label_->set_clip_text(true);
  folder_label_->set_custom_minimum_size({0, 28});
  folder_label_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  up_button_ = header->add_child(widgets::UIUtils::create_pixel_button("Up", 14));
  up_button_->set_name("UpButton");
  up_button_->pressed.subscribe(this, [this] { go_up(); });
  if (choose_folder_) {
    choose_button_ = header->add_child(widgets::UIUtils::create_pixel_button("Choose", 14));
    choose_button_->set_name("ChooseButton");
    choose_button_->pressed.subscribe(this, [this] {
      // A picked handler may destroy this chooser, so it is touched afterwards only if the
      // lifetime token is still valid.
      std::weak_ptr<const void> life = lifetime();
      picked.emit(folder_);
      if (!life.expired()) close();
    });
  }
  cancel_button_ = header->add_child(widgets::UIUtils::create_pixel_button("Cancel", 14));
  cancel_button_->set_name("CancelButton");
  cancel_button_->pressed.subscribe(this, [this] { cancel(); });

  scroll_ = column->make_child<ui::ScrollContainer>("Scroll");
  scroll_->set_size_flags_v(ui::SIZE_FILL | ui::SIZE_EXPAND);
  scroll_->set_follow_focus(true);
  list_ = scroll_->make_child<ui::VBox>("List");
  list_->set_separation(3);

  status_label_ = column->make_child<ui::Label>("Status");
  status_label_->set_font_size(14);
  status_label_->set_theme_type("BootTitle");
  status_label_->set_wrap(true);

  // Comes last because it writes to the labels, the list and the scroll container made above.
  // Focus waits for on_ready, as the window is not in a tree yet.
  open_folder(start_folder);
}

void ZipChooser::on_ready() {
  on_resized();
  focus_first();
}

void ZipChooser::on_resized() { fit_frame(); }

// Wrapped labels need a first layout pass at their real width before their minimum height is
// right, so the frame is fitted again each frame until it has the window's size.
void ZipChooser::process(double dt) {
  (void)dt;
  fit_frame();
}

void ZipChooser::fit_frame() {
  const platform::Vec2 s = size();
  if (s.x <= 0 || s.y <= 0) return;
  // The smaller ratio sets the scale and the other direction gains units: a 1000 × 540 window
  // gives scale 2 and a frame of 500 × 270 units.
  const float scale = std::max(0.1f, std::min(s.x / DESIGN_W, s.y / DESIGN_H));
  const platform::Vec2 units = s / scale;
  if (frame_->scale() == platform::Vec2{scale, scale} && frame_->size() == units) return;
  frame_->set_scale(scale);
  frame_->set_rect({{0, 0}, units});
}

bool ZipChooser::open_folder(const std::string& folder) { return show_folder(folder, ""); }

// The current listing is left alone until the new folder has been read, so a failure keeps the old
// rows usable above an error line. focus_name is the entry to focus afterwards; empty means the
// first row.
bool ZipChooser::show_folder(const std::string& folder, const std::string& focus_name) {
  std::string error;
  auto listing = fs::list(folder, &error);
  if (!listing) {
    platform::log("ZipChooser: cannot open " + folder + ": " + error);
    status_label_->set_text("cannot open " + folder + ": " + error);
    // Without anything shown yet, stay in the unreadable folder so that "Up" leads out of it.
    if (folder_.empty()) {
      folder_ = folder;
      folder_label_->set_text(folder);
      listed_.clear();
      rebuild_rows("");
    }
    return false;
  }
  std::vector<Entry> entries;
  for (const auto& e : *listing) {
    // Leaves out hidden entries, and with them "." and ".." should the listing contain them.
    if (e.name.empty() || e.name[0] == '.') continue;
    const std::string full = fs::join(folder, e.name);
    if (fs::is_dir(full)) {
      entries.push_back({e.name, true});
      continue;
    }
    if (choose_folder_ || !fs::is_file(full)) continue;
    const std::string name = lower(e.name);
    // No extensions means no filter. Names are compared in lower case, so "GAME.ZIP" matches
    // ".zip".
    bool match = extensions_.empty();
    for (const auto& ext : extensions_) match = match || ends_with(name, ext);
    if (match) entries.push_back({e.name, false});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Folders come first, then names without regard to case; names equal but for case fall back to
    // an exact comparison, so the order does not depend on how the folder was read. Files "beta",
    // "Zeta" and "Alpha" become "Alpha", "beta", "Zeta".
    if (a.folder != b.folder) return a.folder;
    const std::string la = lower(a.name), lb = lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  folder_ = folder;
  listed_ = std::move(entries);
  folder_label_->set_text(folder_);
  if (listed_.empty()) {
    std::string kinds;
    for (const auto& ext : extensions_) kinds += (kinds.empty() ? "" : " or ") + ext;
    if (choose_folder_) status_label_->set_text("no folders here");
    else status_label_->set_text(kinds.empty() ? "this folder is empty" : "no folders or " + kinds + " files here");
  } else {
    status_label_->set_text("");
  }
  rebuild_rows(focus_name);
  return true;
}

void ZipChooser::go_up() {
  if (folder_.empty() || folder_ == "/") return;
  // From "/data/zips" this opens "/data" with the focus on the "zips" row, so the user keeps their
  // place.
  const std::string came_from = fs::file_name(folder_);
  show_folder(fs::parent_dir(folder_), came_from);
}

void ZipChooser::rebuild_rows(const std::string& focus_name) {
  // Rows are rebuilt from inside a row's own press: hide the old ones now, free them after the frame.
  for (auto* r : rows_) {
    r->hide();
    r->queue_free();
  }
  rows_.clear();
  for (const auto& e : listed_) {
    auto* row = list_->make_child<ui::Button>(e.name, e.folder ? e.name + "/" : e.name);
    row->set_theme_type(e.folder ? "BootFolderRow" : "BootFileRow");
    row->set_content_align(ui::HAlign::LEFT);
    row->set_custom_minimum_size({0, 30});
    // The handler gets its own copy because listed_ is replaced as soon as another folder opens,
    // which can happen during this very press.
    Entry copy = e;
    row->pressed.subscribe(this, [this, copy] { choose(copy); });
    rows_.push_back(row);
  }
  scroll_->set_scroll({0, 0});
  // Kept in a member rather than used at once: during construction there is no tree to focus in,
  // and on_ready picks it up.
  pending_focus_ = focus_name;
  if (is_inside_tree()) focus_first();
}

void ZipChooser::focus_first() {
  if (!is_inside_tree()) return;
  ui::Button* target = nullptr;
  if (!pending_focus_.empty()) target = row(pending_focus_);
  if (!target && !rows_.empty()) target = rows_.front();
  // An empty folder has no rows, so a header button takes the focus; up_button_ is made in the
  // constructor, which keeps target from being null.
  if (!target) target = choose_button_ ? choose_button_ : up_button_;
  pending_focus_.clear();
  set_default_focus(target);
  target->grab_focus();
  scroll_->ensure_visible(target, 0, false);
}

void ZipChooser::choose(const Entry& e) {
  const std::string full = fs::join(folder_, e.name);
  if (e.folder) {
    open_folder(full);
    return;
  }
  std::weak_ptr<const void> life = lifetime();
  picked.emit(full);
  if (!life.expired()) close();
}

std::vector<std::string> ZipChooser::entries() const {
  std::vector<std::string> out;
  for (const auto& e : listed_) out.push_back(e.name);
  return out;
}

ui::Button* ZipChooser::row(const std::string& name) const {
  for (auto* r : rows_)
    if (r->name() == name) return r;
  return nullptr;
}

bool ZipChooser::is_folder_row(const ui::Button* r) const {
  // rows_ and listed_ run in parallel, index for index, so the position of the button gives its
  // entry.
  for (std::size_t i = 0; i < rows_.size() && i < listed_.size(); ++i)
    if (rows_[i] == r) return listed_[i].folder;
  return false;
}

const std::string& ZipChooser::status() const { return status_label_->text(); }

// The rows and buttons take keys and the controller through the tree (the window is modal, so
// what they leave unused goes no further); cancel closes, Backspace goes to the parent folder.
bool ZipChooser::input(const ui::InputEvent& e) {
  if (is_closing()) return false;
  if (auto a = ui_action(e); a && a->action == ui::UIAction::CANCEL) {
    // Releases and held-down repeats are consumed without acting, here and for Backspace below, so
    // one press climbs one folder.
    if (a->pressed && !a->echo) cancel();
    return true;
  }
  if (const auto* k = pin::as<pin::KeyEvent>(e); k && k->name == "Backspace") {
    if (k->pressed && !k->echo) go_up();
    return true;
  }
  return false;
}

}  // namespace runtime
