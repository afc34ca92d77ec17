/*
 * Keeps decoded bezel pictures in a cache keyed by file path and draws the one for the window's
 * orientation. A layout pass enters at update_layout(), which switches the current entry when the
 * orientation's path differs, then sizes the node so that the hole covers the console's picture.
 * It shows a sharp texture if one is cached, else the nearest-sampled original while a timer waits
 * to start a resize on the worker pool; the result comes back through the UI queue to
 * sharp_resize_done(). current_ points into cache_, so erasing the entry in use must also clear
 * current_.
 */
#include "display/bezel_overlay.h"

#include <cmath>

#include "display/bezel_hole.h"
#include "display/display_state.h"
#include "display/theme_manager.h"
#include "platform/media/png.h"
#include "platform/media/resize.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"

namespace display {

namespace ui = platform::ui;
namespace media = platform::media;
namespace gfx = platform::gfx;
using platform::Rect;

BezelOverlay::BezelOverlay(std::function<Rect()> display_rect)
    : Control(NODE_NAME), display_rect_(std::move(display_rect)) {
  set_pointer_filter(ui::PointerFilter::IGNORE);
  set_z(DRAW_LEVEL);
}

void BezelOverlay::on_ready() {
  // Both orientations are loaded ahead, so turning the device finds its bezel ready.
  load_ahead(resolve_path(true));
  load_ahead(resolve_path(false));
}

// The answer is remembered per orientation, so a new theme's files are picked up only after
// _initial_load() clears resolved_.
std::string BezelOverlay::resolve_path(bool is_landscape) {
  if (auto it = resolved_.find(is_landscape); it != resolved_.end()) return it->second;
  std::string path = ThemeManager::get_resource_path(is_landscape ? BEZEL_LANDSCAPE_FILENAME : BEZEL_PORTRAIT_FILENAME);
  // The public folder's default bezel, whether or not it is there now (a theme's own bezel.png
  // is only for its size check).
  if (path.empty()) path = platform::fs::join(runtime::PicoBootManager::PUBLIC_FOLDER(), BEZEL_FILENAME);
  resolved_[is_landscape] = path;
  return path;
}

// A missing file drops its entry, and if that entry was current the pointer into it is cleared at
// once, since the erase leaves it dangling. A file that fails to decode leaves an older entry in
// place.
void BezelOverlay::load_ahead(const std::string& path) {
  if (!platform::fs::exists(path)) {
    if (cache_.erase(path) && current_path_ == path) {
      current_ = nullptr;
      current_path_.clear();
      show(nullptr);
    }
    return;
  }
  // An unreadable time counts as 0, so such a file is loaded once and then taken as unchanged.
  const std::int64_t mtime = platform::fs::mtime(path).value_or(0);
  if (auto it = cache_.find(path); it != cache_.end()) {
    if (it->second.mod_time == mtime) return;
    platform::log("BezelOverlay: File changed, reloading: " + path);
  }
  std::string error;
  auto image = media::load_png(path, &error);
  if (!image) {
    platform::log("BezelOverlay: Failed to load image: " + path);
    return;
  }
  BezelCacheEntry entry;
  // The hole, the dimensions and the pixels are read before the std::move below, which gives the
  // decoded image away.
  entry.hole_rect = detect_hole(*image);
  entry.mod_time = mtime;
  entry.nearest_texture = gfx::Texture::create(image->width, image->height, image->pixels, gfx::Filter::Nearest);
  entry.original_image = std::make_shared<const media::Image>(std::move(*image));
  platform::log("BezelOverlay: Loaded bezel: " + path);
  const bool was_current = current_path_ == path;
  // Assigning over an existing key keeps the entry's address, and the new entry's texture_cache is
  // empty, so sharp copies of the old file go with it.
  cache_[path] = std::move(entry);
  if (was_current) current_ = &cache_[path];
}

void BezelOverlay::make_current(bool is_landscape) {
  const std::string path = resolve_path(is_landscape);
  if (!cache_.count(path)) load_ahead(path);
  auto it = cache_.find(path);
  if (it == cache_.end()) {
    current_ = nullptr;
    current_path_.clear();
    show(nullptr);
    return;
  }
  // A different entry means that the position, size and texture still belong to the old one, so a
  // layout must follow. current_ and current_path_ are set first: update_layout() then finds them
  // matching and does not call back here.
  const bool changed = current_ != &it->second;
  current_ = &it->second;
  current_path_ = path;
  if (changed && display_rect_) update_layout(display_rect_());
}

void BezelOverlay::show(const gfx::TexturePtr& t) {
  shown_ = t;
  mark_changed();
}

void BezelOverlay::update_layout(const Rect& d) {
  ui::SceneTree* t = tree();
  const platform::Vec2 window = t ? t->viewport_size() : size();
  const bool landscape = is_system_landscape(window);
  const std::string path = resolve_path(landscape);
  if (!current_ || current_path_ != path) {
    make_current(landscape);
    return;  // making it current fitted it
  }
  const Rect& hole = current_->hole_rect;
  if (hole.w <= 0 || hole.h <= 0) return;
  const BezelFit fit = fit_bezel(current_->original_image->width, current_->original_image->height, hole, d);
  if (fit.width <= 0 || fit.height <= 0) return;
  set_position(fit.position);
  set_size({float(fit.width), float(fit.height)});
  const std::pair<int, int> size{fit.width, fit.height};
  // A size seen before needs no delay; the timer is cancelled so that a resize meant for an
  // earlier size does not start.
  if (auto c = current_->texture_cache.find(size); c != current_->texture_cache.end()) {
    if (shown_ != c->second) show(c->second);
    pending_ = {0, 0};
    if (timer_) timer_->cancel();
    return;
  }
  // Every pass without a sharp copy restarts the delay, so dragging a window through many sizes
  // resizes only for one that lasts. pending_ later tells whether a finished result is still
  // wanted.
  pending_ = size;
  show(current_->nearest_texture);
  if (timer_) timer_->cancel();
  if (t) timer_ = t->create_timer(this, BEZEL_SHARP_DELAY, [this] { run_sharp_resize(); });
}

void BezelOverlay::run_sharp_resize() {
  // {0, 0} stands for nothing pending.
  if (!current_ || pending_ == std::pair<int, int>{0, 0}) return;
  const auto size = pending_;
  if (auto c = current_->texture_cache.find(size); c != current_->texture_cache.end()) {
    show(c->second);
    return;
  }
  // Off the UI thread; the worker pool's threads share the bands.
  std::shared_ptr<const media::Image> source = current_->original_image;
  // The task holds its own copies: the shared pointer keeps the pixels alive if the cache entry is
  // replaced or erased meanwhile, and the node is reached through self only back on the UI thread,
  // where it may be gone.
  const std::string path = current_path_;
  ui::NodeRef<BezelOverlay> self(this);
  platform::WorkerPool::shared().submit([source, size, path, self] {
    auto run = [](std::function<void()> task) { platform::WorkerPool::shared().submit(std::move(task)); };
    auto image = std::make_shared<media::Image>(media::resize_lanczos(*source, size.first, size.second, run, 4));
    platform::post_to_ui([self, path, size, image] {
      if (BezelOverlay* o = self.get()) o->sharp_resize_done(path, size, image);
    });
  });
}

void BezelOverlay::sharp_resize_done(const std::string& path, std::pair<int, int> size,
                                     std::shared_ptr<media::Image> image) {
  // Looked up anew by path, because the entry may have been erased while the resize ran.
  auto it = cache_.find(path);
  if (it == cache_.end() || !image || image->empty()) return;
  gfx::TexturePtr texture = gfx::Texture::create(image->width, image->height, image->pixels, gfx::Filter::Linear);
  // Stored even when no longer wanted, so that a return to this size is sharp at once.
  it->second.texture_cache[size] = texture;
  // Shown only while it is still the size wanted (the user may have moved on meanwhile).
  if (current_ == &it->second && pending_ == size) {
    show(texture);
    pending_ = {0, 0};
  }
}

void BezelOverlay::_initial_load() {
  platform::log("BezelOverlay: Forcing reload...");
  resolved_.clear();
  ui::SceneTree* t = tree();
  const bool landscape = is_system_landscape(t ? t->viewport_size() : size());
  // Clearing current_ makes make_current() see a change even if the path resolves to the same
  // entry, so the bezel is fitted again.
  current_ = nullptr;
  current_path_.clear();
  make_current(landscape);
  load_ahead(resolve_path(!landscape));
  if (display_rect_) update_layout(display_rect_());
}

void BezelOverlay::draw(ui::DrawContext& ctx) {
  // The rectangle follows the size set in update_layout(), so the original is stretched here while
  // a sharp copy is already at its target size.
  if (shown_) ctx.renderer.draw_texture(*shown_, local_rect(), ctx.modulate);
}

}  // namespace display
