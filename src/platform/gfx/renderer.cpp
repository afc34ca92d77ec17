/*
 * Turns drawing calls in local coordinates into quads in window pixels and hands them to add_quad,
 * which the backend supplies. The transform, clip and program stacks hold the state of the frame;
 * begin_frame cuts each back to one base entry, which the pops refuse to remove. Rectangles,
 * outlines and nine-patches pass through add_rect_quad, while polylines and wholly visible text
 * build their quads themselves. NullRenderer records items in window pixels, and its add_quad does
 * nothing.
 */
#include "platform/gfx/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/log.h"

namespace platform::gfx {

namespace {
Rect bounds_of(const Vec2 (&p)[4]) {
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const auto& v : p) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// Shrinking the stacks to one entry also drops whatever unbalanced pushes left behind in the
// previous frame. A 0x0 window is treated as 1x1, so the base clip is never empty.
void Renderer::begin_frame(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  transform_stack_.resize(1);
  transform_stack_[0] = Transform2D{};
  clip_stack_.resize(1);
  clip_stack_[0] = Rect(0, 0, float(width_), float(height_));
  program_stack_.resize(1);
  program_stack_[0] = nullptr;
  frame_quads_ = 0;
  frame_draw_calls_ = 0;
}

void Renderer::end_frame() {
  // Copied so that the counts stay readable while the next frame counts from zero.
  last_quads_ = frame_quads_;
  last_draw_calls_ = frame_draw_calls_;
}

// No state_changing() here: quads are already in window pixels when they reach add_quad, so a new
// transform cannot affect earlier ones.
void Renderer::push_transform(const Transform2D& t) { transform_stack_.push_back(transform().then_inner(t)); }

void Renderer::pop_transform() {
  if (transform_stack_.size() > 1) {
    transform_stack_.pop_back();
  } else {
    platform::log("Renderer: pop_transform without push");
  }
}

void Renderer::push_clip(const Rect& local_rect) {
  // Must come before the push, so that a backend can flush queued quads under the clip they were
  // drawn with.
  state_changing();
  Rect screen = transform().apply(local_rect);
  // Stored in window pixels, so later transforms do not move it, and a nested clip can only
  // shrink. A local (50, 50, 100, 100) at offset 20 inside a 100x100 clip leaves (70, 70, 30, 30).
  clip_stack_.push_back(clip().intersection(screen));
}

void Renderer::pop_clip() {
  if (clip_stack_.size() > 1) {
    state_changing();
    clip_stack_.pop_back();
  } else {
    platform::log("Renderer: pop_clip without push");
  }
}

void Renderer::push_program(ShaderProgram* p) {
  state_changing();
  // Pushing null inside a program's scope returns to plain drawing until the matching pop.
  program_stack_.push_back(p);
}

void Renderer::pop_program() {
  if (program_stack_.size() > 1) {
    state_changing();
    program_stack_.pop_back();
  } else {
    platform::log("Renderer: pop_program without push");
  }
}

void Renderer::add_rect_quad(const Texture* tex, const Rect& src, const Rect& local_dst, Color c) {
  // Only a size of exactly zero is rejected; a negative width or height goes on as a mirrored
  // quad.
  if (local_dst.w == 0.0f || local_dst.h == 0.0f || c.a <= 0.0f) return;
  const Transform2D& t = transform();
  const Vec2 a = t.apply(local_dst.position());
  const Vec2 b = t.apply(local_dst.end());
  const Rect& cl = clip();
  // Skips quads with no overlap with the clip, those that merely touch its edge included. The
  // inner min and max order the corners, which a mirrored quad has swapped. A quad that overlaps
  // partly is passed on whole, leaving the cutting to the backend.
  if (std::min(std::max(a.x, b.x), cl.x + cl.w) <= std::max(std::min(a.x, b.x), cl.x) ||
      std::min(std::max(a.y, b.y), cl.y + cl.h) <= std::max(std::min(a.y, b.y), cl.y))
    return;
  Rect uv(0, 0, 1, 1);
  if (tex) {
    // Texels to 0..1 coordinates: a source x of 64 on a 256 wide page becomes 0.25.
    uv = Rect(src.x / float(tex->width()), src.y / float(tex->height()), src.w / float(tex->width()),
              src.h / float(tex->height()));
  }
  ++frame_quads_;
  add_quad(tex, make_quad(a, b, uv, c));
}

// pos keeps the given corner order, so a mirrored quad stays mirrored, while dest always has a
// non-negative size.
Quad Renderer::make_quad(Vec2 a, Vec2 b, const Rect& uv, Color c) {
  Quad q;
  q.pos[0] = a;
  q.pos[1] = {b.x, a.y};
  q.pos[2] = b;
  q.pos[3] = {a.x, b.y};
  const float u1 = uv.x + uv.w, v1 = uv.y + uv.h;
  q.uv[0] = {uv.x, uv.y};
  q.uv[1] = {u1, uv.y};
  q.uv[2] = {u1, v1};
  q.uv[3] = {uv.x, v1};
  q.color = c;
  // Axis-aligned: the bounds come from two corners.
  q.dest = Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
  return q;
}

void Renderer::draw_texture(const Texture& tex, const Rect& src, const Rect& dst, Color modulate) {
  add_rect_quad(&tex, src, dst, modulate);
}

void Renderer::fill_rect(const Rect& r, Color c) { add_rect_quad(nullptr, Rect(), r, c); }

void Renderer::draw_rect_outline(const Rect& r, const Sides& w, Color c) {
  // Left and top win when the borders do not fit: with r.w 10, left 8 and right 5, right is cut to
  // 2. The strips therefore never overlap, and a translucent border is not blended twice.
  float l = std::clamp(w.left, 0.0f, r.w), rt = std::clamp(w.right, 0.0f, r.w - l);
  float t = std::clamp(w.top, 0.0f, r.h), b = std::clamp(w.bottom, 0.0f, r.h - t);
  // Top and bottom run the full width; left and right fill between them.
  if (t > 0) fill_rect({r.x, r.y, r.w, t}, c);
  if (b > 0) fill_rect({r.x, r.y + r.h - b, r.w, b}, c);
  float mid_h = r.h - t - b;
  if (mid_h > 0) {
    if (l > 0) fill_rect({r.x, r.y + t, l, mid_h}, c);
    if (rt > 0) fill_rect({r.x + r.w - rt, r.y + t, rt, mid_h}, c);
  }
}

void Renderer::draw_nine_patch(const Texture& tex, const Rect& src, const Rect& dst, const Sides& m, Color modulate,
                               bool draw_center) {
  // Margins keep their size unless the destination is too small for them.
  float ml = std::max(0.0f, m.left), mr = std::max(0.0f, m.right), mt = std::max(0.0f, m.top),
        mb = std::max(0.0f, m.bottom);
  // Only the destination margins shrink, both by the same factor; the source margins stay whole,
  // so corners are scaled down rather than cropped. Margins of 8 and 8 in a width of 12 give k =
  // 0.75, so 6 and 6, and the middle column vanishes.
  float dl = ml, dr = mr, dt = mt, db = mb;
  if (dl + dr > dst.w && dl + dr > 0) {
    float k = dst.w / (dl + dr);
    dl *= k;
    dr *= k;
  }
  if (dt + db > dst.h && dt + db > 0) {
    float k = dst.h / (dt + db);
    dt *= k;
    db *= k;
  }
  // Four cut lines per axis bound the three columns and rows; cell (row, col) lies between lines
  // col and col + 1, and row and row + 1.
  const float sx[4] = {src.x, src.x + ml, src.x + src.w - mr, src.x + src.w};
  const float sy[4] = {src.y, src.y + mt, src.y + src.h - mb, src.y + src.h};
  const float dx[4] = {dst.x, dst.x + dl, dst.x + dst.w - dr, dst.x + dst.w};
  const float dy[4] = {dst.y, dst.y + dt, dst.y + dst.h - db, dst.y + dst.h};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && !draw_center) continue;
      Rect s(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
      Rect d(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      // Empty cells are normal here: a zero margin or margins that meet produce them.
      if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
      add_rect_quad(&tex, s, d, modulate);
    }
  }
}

void Renderer::draw_polyline(std::span<const Vec2> points, Color c, float width, bool closed) {
  std::size_t n = points.size();
  if (n < 2 || width <= 0.0f || c.a <= 0.0f) return;
  const Transform2D& t = transform();
  float half = width * 0.5f;
  // Four points make three segments when open, four when closed; the modulo below leads the last
  // one back to the first point.
  std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    Vec2 p0 = points[i], p1 = points[(i + 1) % n];
    Vec2 d = p1 - p0;
    float len = std::hypot(d.x, d.y);
    // Repeated points have no direction, and dividing by their length would give NaN.
    if (len <= 0.0f) continue;
    Vec2 dir = d / len;
    // Interior joints (and every joint of a closed line) reach half a width further so that
    // corners have no notch.
    bool ext0 = closed || i > 0, ext1 = closed || i + 1 < segments;
    if (ext0) p0 -= dir * half;
    if (ext1) p1 += dir * half;
    // Perpendicular to the segment and half the width long, in local units; the transform is
    // applied afterwards, so its scale also affects the line's thickness.
    Vec2 nrm(-dir.y * half, dir.x * half);
    Quad q;
    q.pos[0] = t.apply(p0 + nrm);
    q.pos[1] = t.apply(p1 + nrm);
    q.pos[2] = t.apply(p1 - nrm);
    q.pos[3] = t.apply(p0 - nrm);
    q.uv[0] = {0, 0};
    q.uv[1] = {1, 0};
    q.uv[2] = {1, 1};
    q.uv[3] = {0, 1};
    q.color = c;
    q.dest = bounds_of(q.pos);
    // A slanted segment is tested by its bounding box, so one that only passes near a clip corner
    // may still be sent.
    if (q.dest.intersection(clip()).empty()) continue;
    ++frame_quads_;
    add_quad(nullptr, q);
  }
}

void Renderer::draw_text(CachedText& text, Vec2 pos, Color modulate) {
  const std::vector<GlyphQuad>& glyphs = text.glyphs();
  if (glyphs.empty()) return;
  const Color& c = text.style().color;
  const Color mono = c * modulate;
  // Colour glyphs take only the alpha of the text's colour, so their own hues survive.
  const Color colour = Color(1, 1, 1, c.a) * modulate;
  const Transform2D& t = transform();
  const Rect ink = text.ink_bounds();
  const Rect box = t.apply(Rect(pos.x + ink.x, pos.y + ink.y, ink.w, ink.h));
  const Rect shown = box.intersection(clip());
  if (shown.empty()) return;
  if (!(shown == box)) {
    // Partly clipped: cut glyph by glyph.
    for (const auto& g : glyphs)
      add_rect_quad(g.page, g.src, Rect(pos.x + g.dst.x, pos.y + g.dst.y, g.dst.w, g.dst.h), g.colour ? colour : mono);
    return;
  }
  // Wholly shown, the common case: no clip test per glyph, and the quads of the last drawing
  // when nothing about it changed.
  CachedText::Drawn& d = text.drawn_;
  // Quads hold 0..1 coordinates, which go stale when a page grows: texel 64 is 0.25 on a 256 page
  // but 0.125 on a 512 one. Every input of the quads must be part of the comparison below, or old
  // ones would be drawn again.
  const std::uint64_t resizes = text.chain().atlas().resizes();
  if (!d.valid || !(d.transform == t) || !(d.pos == pos) || !(d.mono == mono) || !(d.colour == colour) ||
      d.raster_count != text.raster_count() || d.atlas_resizes != resizes) {
    d.valid = true;
    d.transform = t;
    d.pos = pos;
    d.mono = mono;
    d.colour = colour;
    d.raster_count = text.raster_count();
    d.atlas_resizes = resizes;
    d.pages.clear();
    d.quads.clear();
    d.pages.reserve(glyphs.size());
    d.quads.reserve(glyphs.size());
    // The text's origin in window pixels, worked out once; each glyph then only needs scaling and
    // adding.
    const float ox = t.offset.x + pos.x * t.scale.x, oy = t.offset.y + pos.y * t.scale.y;
    const float sx = t.scale.x, sy = t.scale.y;
    const Texture* page = nullptr;
    float inv_w = 0.0f, inv_h = 0.0f;
    for (const auto& g : glyphs) {
      const Color& gc = g.colour ? colour : mono;
      // Skipped glyphs enter neither list, so pages and quads stay index for index in step.
      if (gc.a <= 0.0f) continue;
      // Neighbouring glyphs often share a page, so the divisions are done only when it changes.
      if (g.page != page) {
        page = g.page;
        inv_w = 1.0f / float(page->width());
        inv_h = 1.0f / float(page->height());
      }
      const Vec2 a{ox + g.dst.x * sx, oy + g.dst.y * sy};
      const Vec2 b{ox + (g.dst.x + g.dst.w) * sx, oy + (g.dst.y + g.dst.h) * sy};
      d.pages.push_back(page);
      d.quads.push_back(make_quad(a, b, Rect(g.src.x * inv_w, g.src.y * inv_h, g.src.w * inv_w, g.src.h * inv_h), gc));
    }
  }
  // Counted here because this path bypasses add_rect_quad, which does its own counting.
  frame_quads_ += int(d.quads.size());
  for (std::size_t i = 0; i < d.quads.size(); ++i) add_quad(d.pages[i], d.quads[i]);
}

// --- NullRenderer ---

void NullRenderer::begin_frame(int width, int height) {
  Renderer::begin_frame(width, height);
  items_.clear();
}

void NullRenderer::record(Kind k, const Rect& local, Color c, const Texture* tex, std::string text) {
  Item it;
  it.kind = k;
  // The full rectangle is kept, not cut to the clip, so items outside the clip are recorded too.
  it.rect = transform().apply(local);
  it.color = c;
  it.texture = tex;
  it.program = program();
  it.clip = clip();
  it.text = std::move(text);
  items_.push_back(std::move(it));
}

void NullRenderer::draw_texture(const Texture& tex, const Rect& src, const Rect& dst, Color modulate) {
  // Recorded before the base call, which may drop the item as transparent or clipped; the base
  // call keeps the quad count going.
  record(Kind::Texture, dst, modulate, &tex);
  Renderer::draw_texture(tex, src, dst, modulate);
}

void NullRenderer::fill_rect(const Rect& r, Color c) {
  record(Kind::FillRect, r, c, nullptr);
  Renderer::fill_rect(r, c);
}

void NullRenderer::draw_rect_outline(const Rect& r, const Sides& widths, Color c) {
  // The base version is not called: it would go through the virtual fill_rect and record each side
  // as another item. Outlines therefore add nothing to the quad count.
  record(Kind::RectOutline, r, c, nullptr);
  (void)widths;
}

void NullRenderer::draw_nine_patch(const Texture& tex, const Rect& src, const Rect& dst, const Sides& margins,
                                   Color modulate, bool draw_center) {
  record(Kind::NinePatch, dst, modulate, &tex);
  (void)src;
  (void)margins;
  (void)draw_center;
}

// Records the box of the points alone, without the line width. A single point still gives an item,
// of zero size, though the base class would draw nothing for it.
void NullRenderer::draw_polyline(std::span<const Vec2> points, Color c, float width, bool closed) {
  if (points.empty()) return;
  float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const auto& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  record(Kind::Polyline, Rect(x0, y0, x1 - x0, y1 - y0), c, nullptr);
  (void)width;
  (void)closed;
}

// The recorded colour is modulate alone, without the text's own colour, and the rectangle is the
// laid-out size rather than the ink bounds.
void NullRenderer::draw_text(CachedText& text, Vec2 pos, Color modulate) {
  // Laid out but not rasterised: headless tests need no pixels.
  record(Kind::Text, Rect(pos, text.size()), modulate, nullptr, text.text());
}

}  // namespace platform::gfx
