/*
 * Plain float value types with constexpr arithmetic, cheap to copy and usable in constant
 * expressions. Points and sizes are Vec2, areas are Rect, and Transform2D carries both from a
 * local space to an outer one by scaling first and offsetting second. Nested spaces are combined
 * with then_inner(), and inverse_apply() takes a point back. Nothing here checks or normalises its
 * input, and equality is an exact float comparison.
 */
#pragma once
// Small value types shared by drawing, input and the scene tree. Window pixels, origin top-left,
// y downwards.
#include <algorithm>
#include <cstdint>

namespace platform {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
  constexpr Rect(Vec2 pos, Vec2 size) : x(pos.x), y(pos.y), w(size.x), h(size.y) {}
  constexpr Vec2 position() const { return {x, y}; }
  constexpr Vec2 size() const { return {w, h}; }
  constexpr Vec2 end() const { return {x + w, y + h}; }
  // A negative width or height counts as empty too, so a rect that was shrunk past zero needs no
  // separate check.
  constexpr bool empty() const { return w <= 0.0f || h <= 0.0f; }
  // Right and bottom edges are outside.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  // Rects that are apart or only touch give a zero-sized rect, never a negative size. (0,0,10,10)
  // with (5,5,10,10) gives (5,5,5,5).
  constexpr Rect intersection(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0.0f, 0.0f};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Colour with components 0..1, straight (not premultiplied) alpha.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  // 0xRRGGBB or 0xRRGGBBAA given with has_alpha.
  static constexpr Color hex(std::uint32_t v, bool has_alpha = false) {
    // Without has_alpha the top byte is ignored and alpha is 1: 0xFF8000 gives r 1, g 128/255, b
    // 0. With it, every component sits one byte higher and the lowest byte is the alpha.
    return has_alpha ? rgba8(v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255)
                     : rgba8((v >> 16) & 255, (v >> 8) & 255, v & 255, 255);
  }
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
};

// Offset plus per-axis scale: p' = offset + p * scale. Enough for the scene tree (no rotation).
struct Transform2D {
  Vec2 offset{0.0f, 0.0f};
  Vec2 scale{1.0f, 1.0f};

  constexpr Vec2 apply(Vec2 p) const { return {offset.x + p.x * scale.x, offset.y + p.y * scale.y}; }
  // Maps two opposite corners and sorts them, so a negative scale still gives a non-negative size:
  // x 2, w 3 under offset 10 and scale -1 maps to 8 and 5, hence x 5, w 3.
  constexpr Rect apply(const Rect& r) const {
    Vec2 a = apply(r.position());
    Vec2 b = apply(r.end());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - std::min(a.x, b.x),
            std::max(a.y, b.y) - std::min(a.y, b.y)};
  }
  // this ∘ inner: applies `inner` first, then this.
  constexpr Transform2D then_inner(const Transform2D& inner) const {
    // Outer offset 10, scale 2 with inner offset 3, scale 4 gives offset 16, scale 8; the point 1
    // goes to 24 either way.
    return {apply(inner.offset), {scale.x * inner.scale.x, scale.y * inner.scale.y}};
  }
  // An axis with scale 0 has no inverse and yields 0 instead of dividing by zero.
  constexpr Vec2 inverse_apply(Vec2 p) const {
    return {scale.x != 0 ? (p.x - offset.x) / scale.x : 0.0f, scale.y != 0 ? (p.y - offset.y) / scale.y : 0.0f};
  }
  constexpr bool operator==(const Transform2D&) const = default;
};

}  // namespace platform
