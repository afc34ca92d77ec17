/*
 * Lets the user choose a file or folder, with zenity or kdialog if one can be used and with
 * ZipChooser otherwise. open and open_folder fill the shared State with what to ask for, and
 * open_picker selects the dialog and starts it. An external dialog is waited for on its own
 * thread, which posts the result to the UI thread, where finish_external delivers it; the in-app
 * chooser delivers through its picked signal. Callbacks capture the State weakly, so an answer
 * arriving after the ZipPicker is gone does nothing.
 */
#include "runtime/boot/zip_picker.h"

#include <cstdlib>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/picker_process.h"
#include "platform/sys/thread.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/scene_tree.h"
#include "runtime/boot/zip_chooser.h"
#include "runtime/pico_boot_manager.h"

namespace runtime {

namespace fs = platform::fs;
using platform::log;

namespace {

std::optional<PickerKind>& picker_override() {
  static std::optional<PickerKind> kind;
  return kind;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "*.zip *.ZIP" for {".zip"}.
std::string patterns_of(const std::vector<std::string>& extensions) {
  std::string out;
  for (const auto& e : extensions) {
    out += (out.empty() ? "*" : " *") + e;
    // File patterns can be case-sensitive, so the upper-case form is added too, unless
    // upper-casing changes nothing.
    if (upper(e) != e) out += " *" + upper(e);
  }
  return out;
}

std::string filter_name(const std::vector<std::string>& extensions) {
  std::string out;
  for (const auto& e : extensions) out += (out.empty() ? "" : ", ") + e;
  return out + " files";
}

const char* kind_name(PickerKind k) {
  switch (k) {
    case PickerKind::ZENITY: return "zenity";
    case PickerKind::KDIALOG: return "kdialog";
    case PickerKind::IN_APP: break;
  }
  return "in-app chooser";
}

}  // namespace

std::string find_on_path(std::string_view program) {
  if (program.empty()) return "";
  const std::string name(program);
  // A name with a slash is a path already and is checked as it stands, without a search.
  if (name.find('/') != std::string::npos) return fs::is_executable(name) ? name : "";
  const char* raw = std::getenv("PATH");
  const std::string path = raw ? raw : "/usr/local/bin:/usr/bin:/bin";
  std::size_t pos = 0;
  // The bound is inclusive, so an empty PATH runs the loop once, meets its one empty entry and
  // ends with pos at 1. "/usr/bin:/bin" yields "/usr/bin", then "/bin".
  while (pos <= path.size()) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(pos, end - pos);
    pos = end + 1;
    // An empty entry would mean the current folder: never look there.
    if (dir.empty()) continue;
    const std::string candidate = fs::join(dir, name);
    if (fs::is_executable(candidate)) return candidate;
  }
  return "";
}

PickerKind available_picker() {
  // The override wins even if its program is not installed; open_picker then finds no path for it
  // and falls back to the in-app chooser.
  if (picker_override()) return *picker_override();
  if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) return PickerKind::IN_APP;
  if (!find_on_path("zenity").empty()) return PickerKind::ZENITY;
  if (!find_on_path("kdialog").empty()) return PickerKind::KDIALOG;
  return PickerKind::IN_APP;
}

void set_picker_override(std::optional<PickerKind> kind) { picker_override() = kind; }

// Tries the parent of the public folder, then HOME, then the root, so callers get a folder to
// start in even when the first two are missing.
std::string picker_start_folder() {
  const std::string documents = fs::parent_dir(PicoBootManager::PUBLIC_FOLDER());
  if (fs::is_dir(documents)) return documents;
  const std::string home = env("HOME");
  if (!home.empty() && fs::is_dir(home)) return home;
  return "/";
}

std::vector<std::string> zenity_arguments(const std::string& program, const std::string& title,
                                          const std::string& start_folder,
                                          const std::vector<std::string>& extensions) {
  std::vector<std::string> a = {program, "--file-selection", "--title=" + title};
  // A trailing "/" opens the folder itself rather than selecting it in its parent.
  if (!start_folder.empty()) a.push_back("--filename=" + (start_folder == "/" ? start_folder : start_folder + "/"));
  if (!extensions.empty()) {
    // For {".zip"} the value is ".zip files | *.zip *.ZIP". zenity takes the name before the bar,
    // whereas kdialog_arguments puts it after.
    a.push_back("--file-filter=" + filter_name(extensions) + " | " + patterns_of(extensions));
    a.push_back("--file-filter=All files | *");
  }
  return a;
}

std::vector<std::string> kdialog_arguments(const std::string& program, const std::string& title,
                                           const std::string& start_folder,
                                           const std::vector<std::string>& extensions) {
  std::vector<std::string> a = {program, "--title", title, "--getopenfilename",
                                start_folder.empty() ? "." : start_folder};
  a.push_back(extensions.empty() ? "*" : patterns_of(extensions) + "|" + filter_name(extensions));
  return a;
}

std::vector<std::string> zenity_folder_arguments(const std::string& program, const std::string& title,
                                                 const std::string& start_folder) {
  std::vector<std::string> a = {program, "--file-selection", "--directory", "--title=" + title};
  if (!start_folder.empty()) a.push_back("--filename=" + (start_folder == "/" ? start_folder : start_folder + "/"));
  return a;
}

std::vector<std::string> kdialog_folder_arguments(const std::string& program, const std::string& title,
                                                  const std::string& start_folder) {
  return {program, "--title", title, "--getexistingdirectory", start_folder.empty() ? "." : start_folder};
}

std::string picked_path_from_output(const std::string& out) {
  // Without a newline find gives npos and substr takes the whole text. "/data/a.zip\r\n" comes out
  // as "/data/a.zip"; empty output gives an empty string, which finish_external treats as no
  // choice.
  std::string line = out.substr(0, out.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// --- ZipPicker ---

struct ZipPicker::State {
  // Not enough by itself: open, open_folder and is_open also require a child or a live chooser, so
  // a chooser destroyed without its closed signal does not block the next one.
  bool open = false;
  std::uint64_t generation = 0;  // answers of an earlier, abandoned dialog are dropped
  Callback callback;
  PickerKind kind = PickerKind::IN_APP;
  bool external_broken = false;  // an external picker failed once: use the in-app one from then on
  std::vector<std::string> extensions;
  bool folder = false;  // choosing a folder
  std::string title = ZipPicker::TITLE;
  std::string start;
  std::shared_ptr<platform::process::CapturedChild> child;
  platform::ui::SceneTree* tree = nullptr;
  platform::ui::NodeRef<platform::ui::Node> tree_root;  // the tree is alive while its root is
  platform::ui::NodeRef<ZipChooser> chooser;

  ZipChooser* live_chooser() const { return chooser.get(); }
};

namespace {

using State = ZipPicker::State;

bool open_in_app(const std::shared_ptr<State>& s) {
  // tree is a plain pointer that says nothing about its lifetime, so it is used only while
  // tree_root still finds the root node.
  if (!s->tree || !s->tree_root) return false;
  s->kind = PickerKind::IN_APP;
  auto* chooser =
      s->tree->add_window(std::make_unique<ZipChooser>(s->start, s->extensions, s->title, s->folder));
  s->chooser = chooser;
  s->open = true;
  // A strong pointer in the handlers below would let the window keep the State alive after its
  // picker is gone.
  std::weak_ptr<State> weak = s;
  chooser->picked.subscribe(std::weak_ptr<const void>(s), [weak](const std::string& path) {
    auto st = weak.lock();
    if (!st) return;
    ZipPicker::Callback cb = st->callback;
    if (cb) cb(path);
  });
  chooser->closed.subscribe(std::weak_ptr<const void>(s), [weak, chooser] {
    auto st = weak.lock();
    // An earlier chooser may report its closing after a newer one took its place; only the current
    // one may clear the state.
    if (!st || st->chooser.get() != chooser) return;
    st->chooser.reset();
    st->open = false;
  });
  return true;
}

void finish_external(const std::weak_ptr<State>& weak, std::uint64_t generation, const platform::process::Result& r) {
  auto s = weak.lock();
  // close() raises generation, so the exit of a child it terminated is dropped here instead of
  // being taken for a failure that opens the in-app chooser.
  if (!s || s->generation != generation || !s->open) return;
  s->child.reset();
  // Cleared before the callback runs, so that the callback can open a new dialog at once.
  s->open = false;
  if (r.exit_code == 0) {
    const std::string path = picked_path_from_output(r.out);
    if (path.empty()) return;
    // Called through a copy, since the callback may open a picker again and so replace s->callback
    // while it runs.
    ZipPicker::Callback cb = s->callback;
    if (cb) cb(path);
    return;
  }
  if (r.exit_code == 1) return;  // cancelled
  log(std::string("ZipPicker: ") + kind_name(s->kind) + " failed (exit code " + std::to_string(r.exit_code) +
      "), using the in-app chooser");
  s->external_broken = true;
  // Title, start folder, extensions and callback are still in the State, so the same request goes
  // on in the app.
  open_in_app(s);
}

}  // namespace

ZipPicker::ZipPicker() : state_(std::make_shared<State>()) {}

ZipPicker::~ZipPicker() { close(); }

bool ZipPicker::open(platform::ui::SceneTree* tree, const std::string& mime_type, Callback on_picked) {
  State& s = *state_;
  // A second request while a dialog is up counts as success but changes nothing: the first dialog
  // keeps its callback and settings.
  if (s.open && (s.child || s.live_chooser())) return true;
  s.extensions = extensions_for_mime(mime_type);
  s.folder = false;
  s.title = TITLE;
  s.start = picker_start_folder();
  return open_picker(tree, std::move(on_picked));
}

bool ZipPicker::open_folder(platform::ui::SceneTree* tree, const std::string& title, const std::string& start_folder,
                            Callback on_picked) {
  State& s = *state_;
  if (s.open && (s.child || s.live_chooser())) return true;
  s.extensions.clear();
  s.folder = true;
  s.title = title;
  s.start = !start_folder.empty() && fs::is_dir(start_folder) ? start_folder : picker_start_folder();
  return open_picker(tree, std::move(on_picked));
}

bool ZipPicker::open_picker(platform::ui::SceneTree* tree, Callback on_picked) {
  State& s = *state_;
  s.open = false;
  s.callback = std::move(on_picked);
  s.tree = tree;
  s.tree_root = tree ? tree->root() : nullptr;

  PickerKind kind = s.external_broken ? PickerKind::IN_APP : available_picker();
  std::string program;
  if (kind == PickerKind::ZENITY) program = find_on_path("zenity");
  if (kind == PickerKind::KDIALOG) program = find_on_path("kdialog");
  if (kind != PickerKind::IN_APP && program.empty()) kind = PickerKind::IN_APP;

  if (kind != PickerKind::IN_APP) {
    std::vector<std::string> args;
    if (s.folder)
      args = kind == PickerKind::ZENITY ? zenity_folder_arguments(program, s.title, s.start)
                                        : kdialog_folder_arguments(program, s.title, s.start);
    else
      args = kind == PickerKind::ZENITY ? zenity_arguments(program, s.title, s.start, s.extensions)
                                        : kdialog_arguments(program, s.title, s.start, s.extensions);
    auto child = platform::process::CapturedChild::start(args);
    if (child) {
      s.kind = kind;
      s.child = child;
      s.open = true;
      const std::uint64_t generation = ++s.generation;
      std::weak_ptr<State> weak = state_;
      // wait blocks, so it runs off the UI thread. The thread owns a share of child, which keeps
      // it alive when close drops the State's share, and passes weak on without locking it, so the
      // State is neither touched nor destroyed there.
      platform::start_detached_thread("zip picker", [child, weak, generation] {
        platform::process::Result r = child->wait();
        platform::post_to_ui([weak, generation, r] { finish_external(weak, generation, r); });
      });
      return true;
    }
    log(std::string("ZipPicker: cannot start ") + kind_name(kind) + ", using the in-app chooser");
    s.external_broken = true;
  }
  return open_in_app(state_);
}

bool ZipPicker::is_open() const { return state_->open && (state_->child || state_->live_chooser()); }

void ZipPicker::close() {
  State& s = *state_;
  if (s.child) {
    s.child->terminate();
    s.child.reset();
  }
  ++s.generation;
  if (ZipChooser* c = s.live_chooser()) c->close();
  s.chooser.reset();
  s.open = false;
}

PickerKind ZipPicker::last_kind() const { return state_->kind; }

ZipChooser* ZipPicker::chooser() const { return state_->live_chooser(); }

}  // namespace runtime
