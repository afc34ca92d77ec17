#include "platform/gfx/font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

namespace platform::gfx {

// --- UTF-8 ---


namespace {

constexpr char32_t kTextSelector = 0xFE0E;
constexpr char32_t kEmojiSelector = 0xFE0F;
bool is_selector(char32_t c) { return c == kTextSelector || c == kEmojiSelector; }

// The em size of Noto Color Emoji's only bitmap strike.
constexpr float kColorStrikePpem = 109.0f;
constexpr int kMaxFontSize = 1024;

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

// Blends a straight-alpha pixel over dst.
inline void blend_pixel(std::uint8_t* d, float r, float g, float b, float a) {
  if (a <= 0.0f) return;
  float da = d[3] / 255.0f;
  float oa = a + da * (1.0f - a);
  if (oa <= 0.0f) return;
  float k = da * (1.0f - a);
  d[0] = std::uint8_t(std::lround(std::clamp((r * a + d[0] / 255.0f * k) / oa, 0.0f, 1.0f) * 255.0f));
  d[1] = std::uint8_t(std::lround(std::clamp((g * a + d[1] / 255.0f * k) / oa, 0.0f, 1.0f) * 255.0f));
  d[2] = std::uint8_t(std::lround(std::clamp((b * a + d[2] / 255.0f * k) / oa, 0.0f, 1.0f) * 255.0f));
  d[3] = std::uint8_t(std::lround(std::clamp(oa, 0.0f, 1.0f) * 255.0f));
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
    ~Face() {
      for (auto& [size, f] : sizes) {
        if (f != probe) TTF_CloseFont(f);
      }
      if (probe) TTF_CloseFont(probe);
    }
  };
  std::vector<std::unique_ptr<Face>> faces;
  mutable std::recursive_mutex mutex;

  TTF_Font* open(Face& f, int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(f.data.data(), int(f.data.size()));
    if (!rw) return nullptr;
    TTF_Font* font = TTF_OpenFontRW(rw, 1, size);
    if (!font) platform::log("Fonts: cannot open " + f.file.path + ": " + TTF_GetError());
    return font;
  }

  bool load(Face& f) {
    if (f.tried) return f.usable;
    f.tried = true;
    if (!ttf_ready()) return false;
    auto bytes = platform::fs::read_bytes(f.file.path);
    if (!bytes || bytes->empty()) {
      platform::log("Fonts: cannot read " + f.file.path);
      return false;
    }
    f.data.assign(bytes->begin(), bytes->end());
    // A bitmap font takes the strike index as its size: 0 is its only strike.
    f.probe = open(f, f.file.color_bitmap ? 0 : 32);
    f.usable = f.probe != nullptr;
    if (f.usable && f.file.color_bitmap) f.sizes[0] = f.probe;
    return f.usable;
  }

  TTF_Font* at_size(int index, int size) {
    Face& f = *faces[index];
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
    Face& f = *faces[index];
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

  // Scale from the font's drawn size to the requested pixel size.
  float scale_of(int index, int size_px) const {
    return faces[index]->file.color_bitmap ? float(size_px) / kColorStrikePpem : 1.0f;
  }

  struct Run {
    int font = 0;
    std::string utf8;
  };
  // Splits a line into runs of one font each; selectors are dropped, control characters too.
  void runs_of(std::string_view line, std::vector<Run>& out) {
    out.clear();
    std::u32string cps = utf8_to_u32(line);
    for (std::size_t i = 0; i < cps.size(); ++i) {
      char32_t cp = cps[i];
      if (is_selector(cp) || cp < 32 || cp == 0x7F) continue;
      bool prefer_color = i + 1 < cps.size() && cps[i + 1] == kEmojiSelector;
      int font = font_for(cp, prefer_color);
      if (font < 0) font = 0;  // drawn as the first font's missing-glyph box
      if (out.empty() || out.back().font != font) out.push_back({font, {}});
      append_utf8(out.back().utf8, cp);
    }
  }

  float run_width(const Run& r, int size_px) {
    TTF_Font* f = at_size(r.font, size_px);
    if (!f) return 0.0f;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, r.utf8.c_str(), &w, &h) != 0) return 0.0f;
    return float(w) * scale_of(r.font, size_px);
  }

  float line_width(std::string_view line, int size_px) {
    std::vector<Run> runs;
    runs_of(line, runs);
    float w = 0.0f;
    for (const auto& r : runs) w += run_width(r, size_px);
    return w;
  }
};

FontChain::FontChain(std::vector<FontFile> fonts) : impl_(std::make_unique<Impl>()) {
  for (auto& f : fonts) {
    if (!platform::fs::is_file(f.path)) {
      platform::log("Fonts: missing font file " + f.path);
      continue;
    }
    auto face = std::make_unique<Impl::Face>();
    face->file = std::move(f);
    impl_->faces.push_back(std::move(face));
  }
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
  if (impl_->faces.empty()) return size_px;
  TTF_Font* f = impl_->at_size(0, size_px);
  return f ? TTF_FontLineSkip(f) : size_px;
}

int FontChain::ascent(int size_px) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  if (impl_->faces.empty()) return size_px;
  TTF_Font* f = impl_->at_size(0, size_px);
  return f ? TTF_FontAscent(f) : size_px;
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

float FontChain::draw_line(std::string_view utf8, int size_px, Color color, std::uint8_t* rgba, int buf_w, int buf_h,
                           int x, int baseline_y) const {
  std::lock_guard<std::recursive_mutex> lock(impl_->mutex);
  std::vector<Impl::Run> runs;
  impl_->runs_of(utf8, runs);
  float pen = float(x);
  for (const auto& r : runs) {
    TTF_Font* f = impl_->at_size(r.font, size_px);
    float advance = impl_->run_width(r, size_px);
    if (!f) continue;
    bool colour = impl_->faces[r.font]->file.color_bitmap;
    SDL_Color fg = colour ? SDL_Color{255, 255, 255, 255}
                          : SDL_Color{Uint8(std::lround(std::clamp(color.r, 0.f, 1.f) * 255)),
                                      Uint8(std::lround(std::clamp(color.g, 0.f, 1.f) * 255)),
                                      Uint8(std::lround(std::clamp(color.b, 0.f, 1.f) * 255)), 255};
    SDL_Surface* raw = TTF_RenderUTF8_Blended(f, r.utf8.c_str(), fg);
    if (!raw) {
      pen += advance;
      continue;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) {
      pen += advance;
      continue;
    }
    float scale = impl_->scale_of(r.font, size_px);
    float top = float(baseline_y) - float(TTF_FontAscent(f)) * scale;
    int dst_w = std::max(1, int(std::lround(s->w * scale)));
    int dst_h = std::max(1, int(std::lround(s->h * scale)));
    int ox = int(std::lround(pen)), oy = int(std::lround(top));
    const auto* src = static_cast<const std::uint8_t*>(s->pixels);
    auto src_px = [&](int sx, int sy) {
      return *reinterpret_cast<const std::uint32_t*>(src + std::size_t(sy) * s->pitch + std::size_t(sx) * 4);
    };
    for (int dy = 0; dy < dst_h; ++dy) {
      int by = oy + dy;
      if (by < 0 || by >= buf_h) continue;
      for (int dx = 0; dx < dst_w; ++dx) {
        int bx = ox + dx;
        if (bx < 0 || bx >= buf_w) continue;
        float pr = 0, pg = 0, pb = 0, pa = 0;
        if (scale == 1.0f) {
          std::uint32_t p = src_px(dx, dy);
          pa = float(p >> 24) / 255.0f;
          pr = float((p >> 16) & 255) / 255.0f * pa;
          pg = float((p >> 8) & 255) / 255.0f * pa;
          pb = float(p & 255) / 255.0f * pa;
        } else {
          // Box filter over the source pixels under this destination pixel, premultiplied.
          int sx0 = int(dx / scale), sx1 = std::max(sx0 + 1, int((dx + 1) / scale));
          int sy0 = int(dy / scale), sy1 = std::max(sy0 + 1, int((dy + 1) / scale));
          sx1 = std::min(sx1, s->w);
          sy1 = std::min(sy1, s->h);
          int n = 0;
          for (int sy = sy0; sy < sy1; ++sy) {
            for (int sx = sx0; sx < sx1; ++sx) {
              std::uint32_t p = src_px(sx, sy);
              float a = float(p >> 24) / 255.0f;
              pa += a;
              pr += float((p >> 16) & 255) / 255.0f * a;
              pg += float((p >> 8) & 255) / 255.0f * a;
              pb += float(p & 255) / 255.0f * a;
              ++n;
            }
          }
          if (n == 0) continue;
          pa /= float(n);
          pr /= float(n);
          pg /= float(n);
          pb /= float(n);
        }
        if (pa <= 0.0f) continue;
        blend_pixel(rgba + (std::size_t(by) * buf_w + bx) * 4, pr / pa, pg / pa, pb / pa, pa * color.a);
      }
    }
    SDL_FreeSurface(s);
    pen += advance;
  }
  return pen - float(x);
}

// --- CachedText ---

CachedText::CachedText(const FontChain* chain) : chain_(chain) {}

CachedText::CachedText(const CachedText& o) : chain_(o.chain_), text_(o.text_), style_(o.style_) {}

CachedText& CachedText::operator=(const CachedText& o) {
  if (this == &o) return *this;
  chain_ = o.chain_;
  text_ = o.text_;
  style_ = o.style_;
  layout_dirty_ = raster_dirty_ = true;
  texture_.reset();
  return *this;
}

void CachedText::set_chain(const FontChain* chain) {
  if (chain == chain_) return;
  chain_ = chain;
  layout_dirty_ = raster_dirty_ = true;
}

void CachedText::set(std::string_view utf8, const TextStyle& style) {
  set_text(utf8);
  set_style(style);
}

void CachedText::set_text(std::string_view utf8) {
  if (utf8 == text_) return;
  text_ = std::string(utf8);
  layout_dirty_ = raster_dirty_ = true;
}

void CachedText::set_style(const TextStyle& style) {
  if (style == style_) return;
  bool relayout = style.size_px != style_.size_px || style.wrap_width != style_.wrap_width ||
                  style.extra_line_spacing != style_.extra_line_spacing || style.raster_scale != style_.raster_scale;
  style_ = style;
  if (relayout) layout_dirty_ = true;
  raster_dirty_ = true;
}

Vec2 CachedText::size() {
  layout();
  return size_;
}

const std::vector<std::string>& CachedText::lines() {
  layout();
  return lines_;
}

const TexturePtr& CachedText::texture() {
  rasterise();
  return texture_;
}

void CachedText::layout() {
  if (!layout_dirty_) return;
  layout_dirty_ = false;
  const FontChain& chain = chain_ ? *chain_ : FontChain::ui();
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

void CachedText::rasterise() {
  layout();
  if (!raster_dirty_) return;
  raster_dirty_ = false;
  if (lines_.empty() || size_.x <= 0.0f || size_.y <= 0.0f) {
    texture_.reset();
    return;
  }
  const FontChain& chain = chain_ ? *chain_ : FontChain::ui();
  float scale = style_.raster_scale > 0.0f ? style_.raster_scale : 1.0f;
  int px = std::max(1, int(std::lround(float(style_.size_px) * scale)));
  int w = std::max(1, int(std::lround(size_.x * scale)));
  int h = std::max(1, int(std::lround(size_.y * scale)));
  std::vector<std::uint8_t> buf(std::size_t(w) * h * 4, 0);
  int lh = chain.line_height(px);
  int asc = chain.ascent(px);
  int step = lh + int(std::lround(float(style_.extra_line_spacing) * scale));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    float lw = line_widths_[i];
    int x = style_.align == TextAlign::Left     ? 0
            : style_.align == TextAlign::Center ? int(std::lround((float(w) - lw) / 2.0f))
                                                : int(std::lround(float(w) - lw));
    chain.draw_line(lines_[i], px, style_.color, buf.data(), w, h, x, int(i) * step + asc);
  }
  // Colour is already in the pixels: the fully transparent ones take it too, so that linear
  // filtering at glyph edges does not blend towards black.
  for (std::size_t i = 0; i < buf.size(); i += 4) {
    if (buf[i + 3] == 0) {
      buf[i] = std::uint8_t(std::lround(std::clamp(style_.color.r, 0.f, 1.f) * 255));
      buf[i + 1] = std::uint8_t(std::lround(std::clamp(style_.color.g, 0.f, 1.f) * 255));
      buf[i + 2] = std::uint8_t(std::lround(std::clamp(style_.color.b, 0.f, 1.f) * 255));
    }
  }
  if (texture_ && texture_->width() == w && texture_->height() == h) {
    texture_->update(buf);
  } else {
    texture_ = Texture::create(w, h, buf, Filter::Linear);
  }
  ++raster_count_;
}

}  // namespace platform::gfx
