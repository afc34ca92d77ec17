#pragma once
// The bezel overlay ("BezelOverlay"): a picture of a console or frame drawn over the main screen
// with its transparent window stretched exactly over the console's picture. The bezel of the
// current orientation is loaded once per file (again when the file changes), its hole found once,
// and fitted after every layout pass: at once by drawing the original picture sampled nearest at
// the new size, and 0.5 s after the size last changed by a Lanczos-resized copy made on the
// worker pool, kept per size so that a size seen before shows sharp at once.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gfx/texture.h"
#include "platform/media/image.h"
#include "platform/ui/control.h"
#include "platform/ui/tween.h"

namespace display {

inline constexpr const char* BEZEL_FILENAME = "bezel.png";
inline constexpr const char* BEZEL_LANDSCAPE_FILENAME = "bezel_landscape.png";
inline constexpr const char* BEZEL_PORTRAIT_FILENAME = "bezel_portrait.png";
inline constexpr double BEZEL_SHARP_DELAY = 0.5;

struct BezelCacheEntry {
  std::shared_ptr<const platform::media::Image> original_image;
  platform::Rect hole_rect;
  // Sharp (Lanczos) versions by target size.
  std::map<std::pair<int, int>, platform::gfx::TexturePtr> texture_cache;
  // The original, drawn sampled nearest while a size has no sharp version yet.
  platform::gfx::TexturePtr nearest_texture;
  std::int64_t mod_time = 0;
};

class BezelOverlay : public platform::ui::Control {
 public:
  static constexpr const char* NODE_NAME = "BezelOverlay";
  static constexpr int DRAW_LEVEL = 100;

  // `display_rect` answers the picture's on-screen rectangle (the hub's get_display_rect).
  explicit BezelOverlay(std::function<platform::Rect()> display_rect);

  // Fits the current orientation's bezel to the picture's rectangle.
  void update_layout(const platform::Rect& game_display_rect);
  // After a theme change: the paths are resolved again and both orientations loaded anew.
  void _initial_load();
  bool is_bezel_loaded() const { return current_ != nullptr; }

  // --- for tests and the benchmark ---
  const BezelCacheEntry* current_entry() const { return current_; }
  const std::map<std::string, BezelCacheEntry>& cache() const { return cache_; }
  const platform::gfx::TexturePtr& shown_texture() const { return shown_; }
  bool showing_sharp() const { return shown_ && current_ && shown_ != current_->nearest_texture; }
  std::pair<int, int> pending_size() const { return pending_; }
  // Runs the sharp resize now instead of after the delay (the work itself still runs on the
  // worker pool; its result arrives through the UI queue).
  void run_sharp_resize();

 protected:
  void on_ready() override;
  void draw(platform::ui::DrawContext& ctx) override;

 private:
  std::string resolve_path(bool is_landscape);
  void load_ahead(const std::string& path);
  void make_current(bool is_landscape);
  void show(const platform::gfx::TexturePtr& t);
  void sharp_resize_done(const std::string& path, std::pair<int, int> size,
                         std::shared_ptr<platform::media::Image> image);

  std::function<platform::Rect()> display_rect_;
  std::map<std::string, BezelCacheEntry> cache_;
  BezelCacheEntry* current_ = nullptr;
  std::string current_path_;
  std::map<bool, std::string> resolved_;
  std::pair<int, int> pending_{0, 0};
  std::shared_ptr<platform::ui::Timer> timer_;
  platform::gfx::TexturePtr shown_;
};

}  // namespace display
