#pragma once
// Fonts: a chain of font files with per-code-point fallback, text measuring, word wrap, and text
// laid out glyph by glyph from a glyph atlas that all the texts of a chain share. Measuring works
// without a window (SDL_ttf needs no video). UI thread.
//
// Runs: each code point is drawn by the first font of the chain that provides it. U+FE0E and
// U+FE0F are not drawn; U+FE0F after a code point prefers the chain's colour font when it has
// that code point (emoji presentation). Colour fonts (Noto Color Emoji) exist at one bitmap size
// only; their glyphs are scaled to the text size here. Glyphs are placed one per code point with
// the font's pair kerning, so ligatures are not formed.
//
// A chain with no usable font (files missing or unreadable) measures every text as zero wide and
// every line as size_px high, so layouts keep their rows, and draws nothing; it says so once in
// the log.
#include "platform/sys/utf8.h"
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/quad.h"
#include "platform/gfx/texture.h"

namespace platform::gfx {

class Renderer;

struct FontFile {
  std::string path;
  bool color_bitmap = false;  // one fixed bitmap size, drawn in its own colours
};

struct TextSize {
  float width = 0.0f;
  float height = 0.0f;
};

// One glyph to draw: texels of an atlas page and where they go.
struct GlyphQuad {
  const Texture* page = nullptr;
  Rect src;             // texels of `page`
  Rect dst;             // from the text's top-left corner
  bool colour = false;  // drawn in its own colours (takes only the alpha of the text colour)
};

class FontChain {
 public:
  // Fonts of the chain, in order. Files that cannot be opened are logged and left out.
  explicit FontChain(std::vector<FontFile> fonts, AtlasLimits atlas = {});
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

  // Line metrics of the chain's first usable font at a pixel size.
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

  // Appends the glyphs of one line with its left edge at x and its baseline at baseline_y (pixels
  // at size_px), rasterising into the atlas the glyphs it does not hold yet. UI thread.
  void append_glyphs(std::string_view utf8, int size_px, int x, int baseline_y, std::vector<GlyphQuad>& out) const;
  // The chain's glyph atlas, and how many glyph bitmaps were made for it: one per font, code
  // point and pixel size, again only after the atlas was emptied.
  const GlyphAtlas& atlas() const;
  int glyphs_rasterised() const;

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

// A text laid out once, as glyph quads into its chain's atlas, and reused until its text or
// layout changes. The colour is applied when drawing: changing it costs nothing here.
class CachedText {
 public:
  explicit CachedText(const FontChain* chain = nullptr);  // null: FontChain::ui()

  void set_chain(const FontChain* chain);
  // Changes the text and style; the layout is redone on next use only when either changed.
  void set(std::string_view utf8, const TextStyle& style);
  void set_text(std::string_view utf8);
  void set_style(const TextStyle& style);
  const std::string& text() const { return text_; }
  const TextStyle& style() const { return style_; }

  // Laid-out size in unscaled units.
  Vec2 size();
  const std::vector<std::string>& lines();
  // The glyphs to draw, from the text's top-left corner in unscaled units. Rebuilt when the text
  // or its layout changed, or when the chain's atlas was emptied.
  const std::vector<GlyphQuad>& glyphs();
  // The union of glyphs()' destinations (ink can reach past size()).
  const Rect& ink_bounds() {
    glyphs();
    return ink_bounds_;
  }
  // How many times the glyphs were laid out (for tests of the cache).
  int raster_count() const { return raster_count_; }

 private:
  friend class Renderer;
  // The quads of the last drawing, in window pixels, handed over again while the text is drawn
  // the same way: a screen of labels is thousands of glyphs that mostly stay put.
  struct Drawn {
    bool valid = false;
    Transform2D transform;
    Vec2 pos;
    Color mono;
    Color colour;
    int raster_count = 0;
    std::uint64_t atlas_resizes = 0;
    std::vector<const Texture*> pages;
    std::vector<Quad> quads;
  };

  const FontChain& chain() const;
  void layout();
  void build_glyphs();
  const FontChain* chain_;
  std::string text_;
  TextStyle style_;
  bool layout_dirty_ = true;
  bool glyphs_dirty_ = true;
  std::vector<std::string> lines_;
  std::vector<float> line_widths_;
  Vec2 size_;
  std::vector<GlyphQuad> glyphs_;
  Rect ink_bounds_;
  std::uint64_t atlas_generation_ = 0;
  int raster_count_ = 0;
  Drawn drawn_;
};

using platform::append_utf8;
using platform::utf8_to_u32;

}  // namespace platform::gfx
