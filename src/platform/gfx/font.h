#pragma once
// Fonts: a chain of font files with per-code-point fallback, text measuring, word wrap and text
// rasterised once into a texture. Works without a window (SDL_ttf needs no video). UI thread.
//
// Runs: each code point is drawn by the first font of the chain that provides it. U+FE0E and
// U+FE0F are not drawn; U+FE0F after a code point prefers the chain's colour font when it has
// that code point (emoji presentation). Colour fonts (Noto Color Emoji) exist at one bitmap size
// only; their glyphs are scaled to the text size here.
#include "platform/sys/utf8.h"
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/texture.h"

namespace platform::gfx {

struct FontFile {
  std::string path;
  bool color_bitmap = false;  // one fixed bitmap size, drawn in its own colours
};

struct TextSize {
  float width = 0.0f;
  float height = 0.0f;
};

class FontChain {
 public:
  // Fonts of the chain, in order. Files that cannot be opened are logged and left out.
  explicit FontChain(std::vector<FontFile> fonts);
  ~FontChain();
  FontChain(const FontChain&) = delete;
  FontChain& operator=(const FontChain&) = delete;

  // The app's chains, from the packaged fonts folder (assets_folder()/fonts):
  // ui(): Noto Sans → Noto Sans Symbols 2 → Symbola → Noto Color Emoji.
  static FontChain& ui();
  // pixel(): DotGothic16 for key caps and pixel buttons, then the ui() fallbacks.
  static FontChain& pixel();
  // Folder of the packaged fonts.
  static std::string fonts_folder();

  int font_count() const;
  const std::string& font_path(int index) const;
  // Index of the font that draws `cp` (first in the chain that has it), -1 for none.
  // `prefer_color` picks the colour font first when it has the code point.
  int font_for(char32_t cp, bool prefer_color = false) const;
  // Code points of `utf8` that no font of the chain has (selectors U+FE0E/U+FE0F excluded).
  std::vector<char32_t> missing_code_points(std::string_view utf8) const;

  // Line metrics of the chain's first font at a pixel size.
  int line_height(int size_px) const;
  int ascent(int size_px) const;

  // Width and height of one line (no wrapping, '\n' ignored) at a pixel size.
  TextSize measure_line(std::string_view utf8, int size_px) const;
  // Size of a multi-line text: lines split at '\n' and wrapped to `max_width` (0 = no wrap).
  TextSize measure(std::string_view utf8, int size_px, float max_width = 0.0f) const;
  // Splits text into lines: at '\n', then greedily at spaces so that each line fits
  // `max_width` (0 = only '\n'). A word wider than max_width is broken between code points.
  // Spaces at a wrap point are dropped.
  std::vector<std::string> wrap(std::string_view utf8, int size_px, float max_width) const;

  // Draws one line into an RGBA buffer of size (buf_w, buf_h) at (x, baseline_y), blending over
  // what is there. Monochrome fonts draw in `color`; colour glyphs keep their colours and take
  // only color.a. Returns the advance width.
  float draw_line(std::string_view utf8, int size_px, Color color, std::uint8_t* rgba, int buf_w, int buf_h,
                  int x, int baseline_y) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  int size_px = 16;
  Color color = Color::white();
  float wrap_width = 0.0f;  // 0: no wrapping (lines only at '\n')
  TextAlign align = TextAlign::Left;
  int extra_line_spacing = 0;
  // Rasterise at size × raster_scale while reporting sizes in unscaled units, for crisp text
  // under a scaling transform.
  float raster_scale = 1.0f;
  bool operator==(const TextStyle&) const = default;
};

// Text rasterised once into a texture and reused until its text or style changes.
class CachedText {
 public:
  explicit CachedText(const FontChain* chain = nullptr);  // null: FontChain::ui()
  // A copy has the same text and style but rasterises into a texture of its own (textures are
  // updated in place).
  CachedText(const CachedText& o);
  CachedText& operator=(const CachedText& o);
  CachedText(CachedText&&) noexcept = default;
  CachedText& operator=(CachedText&&) noexcept = default;

  void set_chain(const FontChain* chain);
  // Changes the text and style; the texture is rebuilt on next use only when either changed.
  void set(std::string_view utf8, const TextStyle& style);
  void set_text(std::string_view utf8);
  void set_style(const TextStyle& style);
  const std::string& text() const { return text_; }
  const TextStyle& style() const { return style_; }

  // Laid-out size in unscaled units (the drawn size of texture()).
  Vec2 size();
  const std::vector<std::string>& lines();
  // The rasterised text; null for empty text.
  const TexturePtr& texture();
  // How many times the text was rasterised (for tests of the cache).
  int raster_count() const { return raster_count_; }

 private:
  void layout();
  void rasterise();
  const FontChain* chain_;
  std::string text_;
  TextStyle style_;
  bool layout_dirty_ = true;
  bool raster_dirty_ = true;
  std::vector<std::string> lines_;
  std::vector<float> line_widths_;
  Vec2 size_;
  TexturePtr texture_;
  int raster_count_ = 0;
};

using platform::append_utf8;
using platform::utf8_to_u32;

}  // namespace platform::gfx
