#include "platform/gfx/font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/gfx/pair_kerning.h"

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

namespace platform::gfx {

namespace {

constexpr char32_t kTextSelector = 0xFE0E;
constexpr char32_t kEmojiSelector = 0xFE0F;
bool is_selector(char32_t c) { return c == kTextSelector || c == kEmojiSelector; }
bool is_drawn(char32_t c) { return !is_selector(c) && c >= 32 && c != 0x7F; }

// The em size of Noto Color Emoji's only bitmap strike.
constexpr float kColorStrikePpem = 109.0f;
constexpr int kMaxFontSize = 1024;
// Metrics of every size and glyph seen are small, but a flood of random text must not grow them
// without end.
constexpr std::size_t kMaxCachedMetrics = 1 << 16;

bool ttf_ready() {
  static bool ok = [] {
    if (TTF_Init() != 0) {
      platform::log(std::string("Fonts: TTF_Init failed: ") + TTF_GetError());
      return false;
    }
    return true;
  }();
  return ok;
}

// Chains built from the same missing folder (the app's two) say it once between them.
void log_once(const std::string& line) {
  static std::mutex mutex;
  static auto* said = new std::set<std::string>;
  std::lock_guard<std::mutex> lock(mutex);
  if (said->insert(line).second) platform::log(line);
}

std::uint64_t glyph_key(int font, char32_t cp, int px) {
  return (std::uint64_t(font) << 32) | (std::uint64_t(px) << 21) | std::uint64_t(cp & 0x1FFFFF);
}

// 32-bit pixels of an SDL surface in ARGB8888 (as TTF_Render*_Blended makes them).
struct Argb {
  const SDL_Surface* s;
  std::uint32_t at(int x, int y) const {
    return *reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                    std::size_t(y) * s->pitch + std::size_t(x) * 4);
  }
};

// Fully transparent texels take the colour of their coloured neighbours, so that filtering at
// the edge of a colour glyph does not blend towards the texels' own colour.
void bleed_colours(std::vector<std::uint8_t>& rgba, int w, int h) {
  std::vector<std::uint8_t> src = rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* d = &rgba[(std::size_t(y) * w + x) * 4];
      if (d[3] != 0) continue;
      int r = 0, g = 0, b = 0, wsum = 0;
      for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
          const std::uint8_t* n = &src[(std::size_t(ny) * w + nx) * 4];
          r += n[0] * n[3];
          g += n[1] * n[3];
          b += n[2] * n[3];
          wsum += n[3];
        }
      }
      if (wsum == 0) continue;
      d[0] = std::uint8_t(r / wsum);
      d[1] = std::uint8_t(g / wsum);
      d[2] = std::uint8_t(b / wsum);
    }
  }
}

}  // namespace

struct FontChain::Impl {
  struct Face {
    FontFile file;
    bool tried = false;
    bool usable = false;
    std::vector<std::uint8_t> data;
    TTF_Font* probe = nullptr;  // glyph queries
    std::map<int, TTF_Font*> sizes;
    std::unique_ptr<PairKerning> kerning;
    ~Face() {
      for (auto& [size, f] : sizes) {
        if (f != probe) TTF_CloseFont(f);
      }
      if (probe) TTF_CloseFont(probe);
    }
  };
  // Advance and horizontal ink extent from the pen, in pixels.
  struct Metrics {
    float advance = 0.0f;
    float ink_left = 0.0f;
    float ink_right = 0.0f;
  };
  // A glyph's bitmap in the atlas: texels and where its ink lies from (floor(pen), baseline).
  struct Bitmap {
    const Texture* page = nullptr;  // null: nothing to draw (blank or not placed)
    Rect src;
    int dx = 0;
    int dy = 0;
    bool colour = false;
  };
  // A glyph of a laid-out line: its font, its code point and its pen position.
  struct Placed {
    int font;
    char32_t cp;
    float x;
  };

  explicit Impl(AtlasLimits limits) : atlas(limits) {}

  std::vector<std::unique_ptr<Face>> faces;
  std::string folder;  // where the chain's files are, for the log
  int first_usable = -1;
  std::unordered_map<std::uint64_t, Metrics> metrics_cache;
  std::unordered_map<std::uint64_t, Bitmap> bitmaps;
  std::uint64_t bitmaps_generation = 0;
  GlyphAtlas atlas;
  int rasterised = 0;
  std::vector<std::uint8_t> scratch;
  mutable std::recursive_mutex mutex;

  TTF_Font* open(Face& f, int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(f.data.data(), int(f.data.size()));
    if (!rw) return nullptr;
    TTF_Font* font = TTF_OpenFontRW(rw, 1, size);
    if (!font) platform::log("Fonts: cannot open " + f.file.path + ": " + TTF_GetError());
    return font;
  }

  // Opens a face on first use. A failure is logged, or added to `failures` when given.
  bool load(Face& f, std::vector<std::string>* failures = nullptr) {
    if (f.tried) return f.usable;
    f.tried = true;
    auto fail = [&](const std::string& line) {
      if (failures) {
        failures->push_back(line);
      } else {
        platform::log(line);
      }
      return false;
    };
    if (!ttf_ready()) return false;
    auto bytes = platform::fs::read_bytes(f.file.path);
    if (!bytes || bytes->empty()) return fail("Fonts: cannot read " + f.file.path);
    f.data.assign(bytes->begin(), bytes->end());
    // A bitmap font takes the strike index as its size: 0 is its only strike.
    SDL_RWops* rw = SDL_RWFromConstMem(f.data.data(), int(f.data.size()));
    f.probe = rw ? TTF_OpenFontRW(rw, 1, f.file.color_bitmap ? 0 : 32) : nullptr;
    if (!f.probe) return fail("Fonts: cannot open " + f.file.path + ": " + TTF_GetError());
    f.usable = true;
    if (f.file.color_bitmap) {
      f.sizes[0] = f.probe;
    } else {
      f.kerning = std::make_unique<PairKerning>(f.data);
    }
    return true;
  }

  // Finds the first font that loads. When none does, the failures make one line between them:
  // a missing fonts folder is one fault, not one per file.
  void find_metrics_font(std::vector<std::string> failures) {
    first_usable = -1;
    for (std::size_t i = 0; i < faces.size() && first_usable < 0; ++i) {
      if (load(*faces[i], &failures)) first_usable = int(i);
    }
    if (first_usable >= 0) {
      for (const auto& f : failures) platform::log(f);
      return;
    }
    log_once(folder.empty() ? std::string("Fonts: a font chain without font files; text is not drawn")
                            : "Fonts: no usable font in " + folder + "; text is not drawn");
  }

  // The font whose line metrics the chain uses and that draws code points no font has (as its
  // missing-glyph box); -1 when no font of the chain loads.
  int metrics_font() const { return first_usable; }

  TTF_Font* at_size(int index, int size) {
    Face& f = *faces[std::size_t(index)];
    if (!load(f)) return nullptr;
    if (f.file.color_bitmap) return f.probe;
    size = std::clamp(size, 1, kMaxFontSize);
    auto it = f.sizes.find(size);
    if (it != f.sizes.end()) return it->second;
    TTF_Font* font = open(f, size);
    f.sizes[size] = font;
    return font;
  }

  bool has(int index, char32_t cp) {
    Face& f = *faces[std::size_t(index)];
    if (!load(f)) return false;
    return TTF_GlyphIsProvided32(f.probe, Uint32(cp)) != 0;
  }

  int color_index() const {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (faces[i]->file.color_bitmap) return int(i);
    }
    return -1;
  }

  int font_for(char32_t cp, bool prefer_color) {
    if (prefer_color) {
      int c = color_index();
      if (c >= 0 && has(c, cp)) return c;
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (has(int(i), cp)) return int(i);
    }
    return -1;
  }

  bool is_colour(int index) const { return faces[std::size_t(index)]->file.color_bitmap; }

  // Scale from the font's drawn size to the requested pixel size.
  float scale_of(int index, int size_px) const {
    return is_colour(index) ? float(size_px) / kColorStrikePpem : 1.0f;
  }

  static int clamp_px(int px) { return std::clamp(px, 1, kMaxFontSize); }

  Metrics metrics(int font, char32_t cp, int px) {
    const std::uint64_t key = glyph_key(font, cp, px);
    if (auto it = metrics_cache.find(key); it != metrics_cache.end()) return it->second;
    Metrics m;
    if (TTF_Font* f = at_size(font, px)) {
      int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
      if (TTF_GlyphMetrics32(f, Uint32(cp), &minx, &maxx, &miny, &maxy, &adv) == 0) {
        float k = scale_of(font, px);
        m = {float(adv) * k, float(minx) * k, float(maxx) * k};
      }
    }
    if (metrics_cache.size() >= kMaxCachedMetrics) metrics_cache.clear();
    metrics_cache.emplace(key, m);
    return m;
  }

  // Lays out one line: each drawn code point with its font and its pen position from the line's
  // left edge. Like SDL_ttf, glyphs start on whole pixels, and ink left of the first pen moves the
  // line right. Returns the line's width: its ink and its pen's end.
  float layout_line(std::string_view line, int px, std::vector<Placed>* out) {
    px = clamp_px(px);
    std::u32string cps = utf8_to_u32(line);
    float pen = 0.0f, ink_left = 0.0f, ink_right = 0.0f;
    int prev_font = -1;
    char32_t prev_cp = 0;
    std::size_t first = out ? out->size() : 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      char32_t cp = cps[i];
      if (!is_drawn(cp)) continue;
      bool prefer_color = i + 1 < cps.size() && cps[i + 1] == kEmojiSelector;
      int font = font_for(cp, prefer_color);
      if (font < 0) font = metrics_font();  // its missing-glyph box
      if (font < 0) continue;               // nothing loads: nothing is drawn
      Face& face = *faces[std::size_t(font)];
      if (font == prev_font && face.kerning) pen += float(face.kerning->adjustment_26_6(prev_cp, cp, px)) / 64.0f;
      Metrics m = metrics(font, cp, px);
      float x = std::floor(pen);
      ink_left = std::min(ink_left, x + m.ink_left);
      ink_right = std::max(ink_right, x + m.ink_right);
      if (out) out->push_back({font, cp, x});
      pen += m.advance;
      ink_right = std::max(ink_right, std::floor(pen));
      prev_font = font;
      prev_cp = cp;
    }
    if (out && ink_left < 0.0f) {
      for (std::size_t i = first; i < out->size(); ++i) (*out)[i].x -= ink_left;
    }
    return ink_right - ink_left;
  }

  float line_width(std::string_view line, int px) { return layout_line(line, px, nullptr); }

  // The ink of a rendered glyph surface: its bounding box of non-zero alpha, false when blank.
  static bool ink_box(const std::vector<std::uint8_t>& rgba, int w, int h, int& x0, int& y0, int& x1, int& y1) {
    x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (rgba[(std::size_t(y) * w + x) * 4 + 3] == 0) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    return x1 >= 0;
  }

  // Renders a glyph at a pixel size into `rgba` as straight RGBA (w × h), with where its
  // top-left corner lies from (pen, baseline). Colour glyphs are box-filtered down from their
  // strike; monochrome ones are white with the glyph's coverage as alpha.
  bool render(int font, char32_t cp, int px, std::vector<std::uint8_t>& rgba, int& w, int& h, int& ox, int& oy) {
    TTF_Font* f = at_size(font, px);
    if (!f) return false;
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(f, Uint32(cp), SDL_Color{255, 255, 255, 255});
    if (!raw) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    // SDL_ttf puts the pen at xstart and the top of the line at ystart when ink sticks out left
    // of the pen or above the ascent.
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    TTF_GlyphMetrics32(f, Uint32(cp), &minx, &maxx, &miny, &maxy, &adv);
    const int ascent = TTF_FontAscent(f);
    const int xstart = std::max(0, -minx), ystart = std::max(0, maxy - ascent);
    const float scale = scale_of(font, px);
    const Argb src{s};
    if (scale == 1.0f) {
      w = s->w;
      h = s->h;
      rgba.assign(std::size_t(w) * h * 4, 255);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) rgba[(std::size_t(y) * w + x) * 4 + 3] = std::uint8_t(src.at(x, y) >> 24);
      }
      ox = -xstart;
      oy = -(ascent + ystart);
    } else {
      w = std::max(1, int(std::lround(float(s->w) * scale)));
      h = std::max(1, int(std::lround(float(s->h) * scale)));
      rgba.assign(std::size_t(w) * h * 4, 0);
      for (int dy = 0; dy < h; ++dy) {
        for (int dx = 0; dx < w; ++dx) {
          // Box filter over the strike's pixels under this one, premultiplied.
          int sx0 = std::min(s->w - 1, int(float(dx) / scale));
          int sx1 = std::min(s->w, std::max(sx0 + 1, int(float(dx + 1) / scale)));
          int sy0 = std::min(s->h - 1, int(float(dy) / scale));
          int sy1 = std::min(s->h, std::max(sy0 + 1, int(float(dy + 1) / scale)));
          float pr = 0, pg = 0, pb = 0, pa = 0;
          int n = 0;
          for (int sy = sy0; sy < sy1; ++sy) {
            for (int sx = sx0; sx < sx1; ++sx) {
              std::uint32_t p = src.at(sx, sy);
              float a = float(p >> 24) / 255.0f;
              pa += a;
              pr += float((p >> 16) & 255) * a;
              pg += float((p >> 8) & 255) * a;
              pb += float(p & 255) * a;
              ++n;
            }
          }
          if (n == 0 || pa <= 0.0f) continue;
          std::uint8_t* d = &rgba[(std::size_t(dy) * w + dx) * 4];
          d[0] = std::uint8_t(std::clamp(std::lround(pr / pa), 0L, 255L));
          d[1] = std::uint8_t(std::clamp(std::lround(pg / pa), 0L, 255L));
          d[2] = std::uint8_t(std::clamp(std::lround(pb / pa), 0L, 255L));
          d[3] = std::uint8_t(std::clamp(std::lround(pa / float(n) * 255.0f), 0L, 255L));
        }
      }
      ox = -int(std::lround(float(xstart) * scale));
      oy = -int(std::lround(float(ascent + ystart) * scale));
    }
    SDL_FreeSurface(s);
    return true;
  }

  Bitmap make_bitmap(int font, char32_t cp, int px) {
    Bitmap b;
    b.colour = is_colour(font);
    std::vector<std::uint8_t> surface;
    int w = 0, h = 0, ox = 0, oy = 0;
    if (!render(font, cp, px, surface, w, h, ox, oy)) return b;
    int x0, y0, x1, y1;
    if (!ink_box(surface, w, h, x0, y0, x1, y1)) return b;
    // The ink with a transparent margin of one texel, so that filtering stays inside the glyph.
    const int iw = x1 - x0 + 1, ih = y1 - y0 + 1, cw = iw + 2, ch = ih + 2;
    scratch.assign(std::size_t(cw) * ch * 4, 0);
    for (std::size_t i = 0; i < scratch.size(); i += 4) scratch[i] = scratch[i + 1] = scratch[i + 2] = 255;
    for (int y = 0; y < ih; ++y) {
      std::memcpy(&scratch[(std::size_t(y + 1) * cw + 1) * 4], &surface[(std::size_t(y + y0) * w + x0) * 4],
                  std::size_t(iw) * 4);
    }
    if (b.colour) bleed_colours(scratch, cw, ch);
    ++rasterised;
    AtlasSlot slot = atlas.add(cw, ch, scratch.data(), cw * 4);
    if (!slot.page) return b;
    b.page = slot.page;
    b.src = Rect(float(slot.x + 1), float(slot.y + 1), float(iw), float(ih));
    b.dx = ox + x0;
    b.dy = oy + y0;
    return b;
  }

  Bitmap bitmap(int font, char32_t cp, int px) {
    px = clamp_px(px);
    if (bitmaps_generation != atlas.generation()) {
      bitmaps.clear();
      bitmaps_generation = atlas.generation();
    }
    const std::uint64_t key = glyph_key(font, cp, px);
    if (auto it = bitmaps.find(key); it != bitmaps.end()) return it->second;
    Bitmap b = make_bitmap(font, cp, px);
    // Placing it may have emptied the atlas: the others are gone, this one is fresh.
    if (bitmaps_generation != atlas.generation()) {
      bitmaps.clear();
      bitmaps_generation = atlas.generation();
    }
    bitmaps.emplace(key, b);
    return b;
  }
};

FontChain::FontChain(std::vector<FontFile> fonts, AtlasLimits atlas) : impl_(std::make_unique<Impl>(atlas)) {
  std::vector<std::string> failures;
  if (!fonts.empty()) impl_->folder = platform::fs::parent_dir(fonts.front().path);
  for (auto& f : fonts) {
    if (!platform::fs::is_file(f.path)) {
      failures.push_back("Fonts: missing font file " + f.path);
      continue;
    }
    auto face = std::make_unique<Impl::Face>();
    face->file = std::move(f);
    impl_->faces.push_back(std::move(face));
  }
  impl_->find_metrics_font(std::move(failures));
}

FontChain::~FontChain() = default;

std::string FontChain::fonts_folder() { return platform::paths::assets_folder() + "/fonts"; }

FontChain& FontChain::ui() {
  static FontChain chain({{fonts_folder() + "/NotoSans-Regular.ttf", false},
                          {fonts_folder() + "/NotoSansSymbols2-Regular.ttf", false},
                          {fonts_folder() + "/Symbola.ttf", false},
                          {fonts_folder() + "/NotoColorEmoji.ttf", true}});
  return chain;
}

FontChain& FontChain::pixel() {
  static FontChain chain({{fonts_folder() + "/DotGothic16-Regular.ttf", false},
                          {fonts_folder() + "/NotoSans-Regular.ttf", false},
                          {fonts_folder() + "/NotoSansSymbols2-Regular.ttf", false},
                          {fonts_folder() + "/Symbola.ttf", false},
                          {fonts_folder() + "/NotoColorEmoji.ttf", true}});
  return chain;
}

int FontChain::font_count() const { return int(impl_->faces.size()); }

const std::string& FontChain::font_path(int index) const {
  static const std::string none;
  if (index < 0 || index >= font_count()) return none;
  return impl_->faces[index]->file.path;
}

int FontChain::font_for(char32_t cp, bool prefer_color) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  return impl_->font_for(cp, prefer_color);
}

std::vector<char32_t> FontChain::missing_code_points(std::string_view utf8) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  std::vector<char32_t> out;
  for (char32_t cp : utf8_to_u32(utf8)) {
    if (is_selector(cp) || cp < 32) continue;
    if (impl_->font_for(cp, false) < 0) out.push_back(cp);
  }
  return out;
}

int FontChain::line_height(int size_px) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  int font = impl_->metrics_font();
  TTF_Font* f = font >= 0 ? impl_->at_size(font, size_px) : nullptr;
  return f ? int(std::lround(float(TTF_FontLineSkip(f)) * impl_->scale_of(font, size_px))) : size_px;
}

int FontChain::ascent(int size_px) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  int font = impl_->metrics_font();
  TTF_Font* f = font >= 0 ? impl_->at_size(font, size_px) : nullptr;
  return f ? int(std::lround(float(TTF_FontAscent(f)) * impl_->scale_of(font, size_px))) : size_px;
}

TextSize FontChain::measure_line(std::string_view utf8, int size_px) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  return {impl_->line_width(utf8, size_px), float(line_height(size_px))};
}

TextSize FontChain::measure(std::string_view utf8, int size_px, float max_width) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  auto lines = wrap(utf8, size_px, max_width);
  TextSize s;
  for (const auto& l : lines) s.width = std::max(s.width, impl_->line_width(l, size_px));
  s.height = float(lines.size()) * float(line_height(size_px));
  return s;
}

std::vector<std::string> FontChain::wrap(std::string_view utf8, int size_px, float max_width) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  std::vector<std::string> out;
  auto fits = [&](std::string_view s) { return impl_->line_width(s, size_px) <= max_width; };
  std::size_t start = 0;
  while (true) {
    std::size_t nl = utf8.find('\n', start);
    std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (max_width <= 0.0f || fits(para)) {
      out.emplace_back(para);
    } else {
      std::string current;
      bool have_current = false;
      std::size_t pos = 0;
      while (pos <= para.size()) {
        std::size_t sp = para.find(' ', pos);
        std::string_view word = para.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos);
        std::string candidate = have_current ? current + " " + std::string(word) : std::string(word);
        if (fits(candidate)) {
          current = std::move(candidate);
          have_current = true;
        } else {
          if (have_current) out.push_back(current);
          current.clear();
          have_current = false;
          if (fits(word)) {
            current = std::string(word);
            have_current = true;
          } else {
            // Too wide on its own: break between code points.
            std::string piece;
            for (char32_t cp : utf8_to_u32(word)) {
              std::string next = piece;
              append_utf8(next, cp);
              if (!piece.empty() && !fits(next)) {
                out.push_back(piece);
                piece.clear();
                append_utf8(piece, cp);
              } else {
                piece = std::move(next);
              }
            }
            current = piece;
            have_current = !piece.empty();
          }
        }
        if (sp == std::string_view::npos) break;
        pos = sp + 1;
      }
      if (have_current) out.push_back(current);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

void FontChain::append_glyphs(std::string_view utf8, int size_px, int x, int baseline_y,
                              std::vector<GlyphQuad>& out) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  std::vector<Impl::Placed> placed;
  impl_->layout_line(utf8, size_px, &placed);
  for (const auto& p : placed) {
    Impl::Bitmap b = impl_->bitmap(p.font, p.cp, size_px);
    if (!b.page) continue;
    out.push_back({b.page, b.src,
                   Rect(float(x) + p.x + float(b.dx), float(baseline_y + b.dy), b.src.w, b.src.h), b.colour});
  }
}

const GlyphAtlas& FontChain::atlas() const { return impl_->atlas; }

int FontChain::glyphs_rasterised() const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  return impl_->rasterised;
}

// --- CachedText ---

CachedText::CachedText(const FontChain* chain) : chain_(chain) {}

const FontChain& CachedText::chain() const { return chain_ ? *chain_ : FontChain::ui(); }

void CachedText::set_chain(const FontChain* chain) {
  if (chain == chain_) return;
  chain_ = chain;
  layout_dirty_ = glyphs_dirty_ = true;
}

void CachedText::set(std::string_view utf8, const TextStyle& style) {
  set_text(utf8);
  set_style(style);
}

void CachedText::set_text(std::string_view utf8) {
  if (utf8 == text_) return;
  text_ = std::string(utf8);
  layout_dirty_ = glyphs_dirty_ = true;
}

void CachedText::set_style(const TextStyle& style) {
  if (style == style_) return;
  bool relayout = style.size_px != style_.size_px || style.wrap_width != style_.wrap_width ||
                  style.extra_line_spacing != style_.extra_line_spacing || style.raster_scale != style_.raster_scale;
  bool replace = relayout || style.align != style_.align;
  style_ = style;
  if (relayout) layout_dirty_ = true;
  if (replace) glyphs_dirty_ = true;
}

Vec2 CachedText::size() {
  layout();
  return size_;
}

const std::vector<std::string>& CachedText::lines() {
  layout();
  return lines_;
}

const std::vector<GlyphQuad>& CachedText::glyphs() {
  layout();
  if (glyphs_dirty_ || atlas_generation_ != chain().atlas().generation()) build_glyphs();
  return glyphs_;
}

void CachedText::layout() {
  if (!layout_dirty_) return;
  layout_dirty_ = false;
  glyphs_dirty_ = true;
  const FontChain& chain = this->chain();
  float scale = style_.raster_scale > 0.0f ? style_.raster_scale : 1.0f;
  int px = std::max(1, int(std::lround(float(style_.size_px) * scale)));
  lines_.clear();
  line_widths_.clear();
  if (!text_.empty()) lines_ = chain.wrap(text_, px, style_.wrap_width * scale);
  float w = 0.0f;
  for (const auto& l : lines_) {
    line_widths_.push_back(chain.measure_line(l, px).width);
    w = std::max(w, line_widths_.back());
  }
  float lh = float(chain.line_height(px));
  float h = lines_.empty() ? 0.0f
                           : float(lines_.size()) * lh + float(lines_.size() - 1) * float(style_.extra_line_spacing) * scale;
  size_ = Vec2(std::ceil(w) / scale, std::ceil(h) / scale);
}

void CachedText::build_glyphs() {
  glyphs_dirty_ = false;
  const FontChain& chain = this->chain();
  float scale = style_.raster_scale > 0.0f ? style_.raster_scale : 1.0f;
  int px = std::max(1, int(std::lround(float(style_.size_px) * scale)));
  int w = std::max(1, int(std::lround(size_.x * scale)));
  int asc = chain.ascent(px);
  int step = chain.line_height(px) + int(std::lround(float(style_.extra_line_spacing) * scale));
  // Placing a glyph can empty a full atlas, which drops the ones placed before it: lay out again
  // on the fresh atlas. A text that alone needs more than the whole atlas is not drawn.
  for (int attempt = 0;; ++attempt) {
    std::uint64_t generation = chain.atlas().generation();
    glyphs_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      float lw = line_widths_[i];
      int x = style_.align == TextAlign::Left     ? 0
              : style_.align == TextAlign::Center ? int(std::lround((float(w) - lw) / 2.0f))
                                                  : int(std::lround(float(w) - lw));
      chain.append_glyphs(lines_[i], px, x, int(i) * step + asc, glyphs_);
    }
    if (chain.atlas().generation() == generation) break;
    if (attempt == 1) {
      platform::log("Fonts: a text needs more glyphs than the atlas holds; it is not drawn");
      glyphs_.clear();
      break;
    }
  }
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (std::size_t i = 0; i < glyphs_.size(); ++i) {
    Rect& d = glyphs_[i].dst;
    d = Rect(d.x / scale, d.y / scale, d.w / scale, d.h / scale);
    x0 = i ? std::min(x0, d.x) : d.x;
    y0 = i ? std::min(y0, d.y) : d.y;
    x1 = i ? std::max(x1, d.x + d.w) : d.x + d.w;
    y1 = i ? std::max(y1, d.y + d.h) : d.y + d.h;
  }
  ink_bounds_ = Rect(x0, y0, x1 - x0, y1 - y0);
  atlas_generation_ = chain.atlas().generation();
  ++raster_count_;
}

}  // namespace platform::gfx
