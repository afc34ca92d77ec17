#pragma once
// The drawing interface of the scene tree. Coordinates are local: the current transform (offset
// and scale, composed by push_transform) maps them to window pixels; clip rectangles are given in
// local coordinates too and intersect with the enclosing clip. Colours are multipliers with
// straight alpha (opacity goes in .a).
//
// Implementations: GlRenderer (gl_renderer.h) draws through OpenGL ES 2.0; NullRenderer draws
// nothing and records the items of the frame, for headless tests.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/quad.h"
#include "platform/gfx/shader.h"
#include "platform/gfx/texture.h"

namespace platform::gfx {

// Border widths (or nine-patch margins) per side.
struct Sides {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  static constexpr Sides all(float v) { return {v, v, v, v}; }
  bool operator==(const Sides&) const = default;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // --- Frame ---
  // Starts a frame on a viewport of width × height pixels and clears it with the clear colour.
  // Resets the transform, clip and program stacks.
  virtual void begin_frame(int width, int height);
  // Flushes everything drawn.
  virtual void end_frame();
  void set_clear_color(Color c) { clear_color_ = c; }
  Color clear_color() const { return clear_color_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // --- State ---
  void push_transform(const Transform2D& t);  // composed inside the current one
  void push_offset(Vec2 offset) { push_transform({offset, {1.0f, 1.0f}}); }
  void pop_transform();
  const Transform2D& transform() const { return transform_stack_.back(); }

  void push_clip(const Rect& local_rect);
  void pop_clip();
  // The current clip in window pixels (the whole viewport when none is pushed).
  const Rect& clip() const { return clip_stack_.back(); }
  bool clipping() const { return clip_stack_.size() > 1; }

  // Textured and filled items drawn until pop_program go through `program` (null: plain).
  void push_program(ShaderProgram* program);
  void pop_program();
  ShaderProgram* program() const { return program_stack_.back(); }

  // --- Items ---
  // `src` in texels of the texture; `dst` in local coordinates.
  virtual void draw_texture(const Texture& tex, const Rect& src, const Rect& dst, Color modulate = Color::white());
  void draw_texture(const Texture& tex, const Rect& dst, Color modulate = Color::white()) {
    draw_texture(tex, Rect(0, 0, float(tex.width()), float(tex.height())), dst, modulate);
  }
  virtual void fill_rect(const Rect& r, Color c);
  // Borders drawn inside `r`, each side its own width.
  virtual void draw_rect_outline(const Rect& r, const Sides& widths, Color c);
  // Nine-patch: `margins` in texels of `src` stay unscaled (in local units), the edges stretch
  // along one axis and the centre along both.
  virtual void draw_nine_patch(const Texture& tex, const Rect& src, const Rect& dst, const Sides& margins,
                               Color modulate = Color::white(), bool draw_center = true);
  // Line segments through `points`, `width` local units wide.
  virtual void draw_polyline(std::span<const Vec2> points, Color c, float width = 1.0f, bool closed = false);
  // A cached text with its top-left corner at `pos`, glyph by glyph from its chain's atlas:
  // monochrome glyphs in the text's colour, colour glyphs in their own with its alpha, both
  // times `modulate`.
  virtual void draw_text(CachedText& text, Vec2 pos, Color modulate = Color::white());

  // Waits until everything drawn so far is done (GL: glFinish), for measurements.
  virtual void finish() {}

  // Compiles a program now (GL) and reports whether it is usable. NullRenderer: true.
  virtual bool prepare(ShaderProgram& program) { (void)program; return true; }

  // Reads the frame drawn so far into `rgba` (rows top to bottom). False when not supported.
  virtual bool read_pixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    (void)rgba; (void)width; (void)height;
    return false;
  }

  // Number of quads and draw calls of the last finished frame (for tests and metrics).
  int last_frame_quads() const { return last_quads_; }
  int last_frame_draw_calls() const { return last_draw_calls_; }

 protected:
  // The one primitive the GL renderer implements: a quad already in window pixels.
  // `tex` null means a plain colour.
  virtual void add_quad(const Texture* tex, const Quad& q) = 0;
  // Called when the clip or program changes, before the change.
  virtual void state_changing() {}

  void add_rect_quad(const Texture* tex, const Rect& src_uv_texels, const Rect& local_dst, Color c);
  // The axis-aligned quad from window corner a to corner b.
  static Quad make_quad(Vec2 a, Vec2 b, const Rect& uv, Color c);

  int width_ = 0;
  int height_ = 0;
  Color clear_color_ = Color::black();
  std::vector<Transform2D> transform_stack_{Transform2D{}};
  std::vector<Rect> clip_stack_{Rect{}};
  std::vector<ShaderProgram*> program_stack_{nullptr};
  int frame_quads_ = 0;
  int frame_draw_calls_ = 0;
  int last_quads_ = 0;
  int last_draw_calls_ = 0;
};

// Draws nothing; keeps the items of the current frame (until the next begin_frame) so headless
// tests can check what was drawn, where and how.
class NullRenderer : public Renderer {
 public:
  enum class Kind { Texture, FillRect, RectOutline, NinePatch, Polyline, Text };
  struct Item {
    Kind kind;
    Rect rect;      // destination in window pixels (bounding box for polylines)
    Color color;    // colour multiplier
    const Texture* texture = nullptr;
    const ShaderProgram* program = nullptr;
    Rect clip;      // clip in force, window pixels
    std::string text;  // for text items
  };

  using Renderer::draw_texture;
  void begin_frame(int width, int height) override;
  void draw_texture(const Texture& tex, const Rect& src, const Rect& dst, Color modulate = Color::white()) override;
  void fill_rect(const Rect& r, Color c) override;
  void draw_rect_outline(const Rect& r, const Sides& widths, Color c) override;
  void draw_nine_patch(const Texture& tex, const Rect& src, const Rect& dst, const Sides& margins,
                       Color modulate = Color::white(), bool draw_center = true) override;
  void draw_polyline(std::span<const Vec2> points, Color c, float width = 1.0f, bool closed = false) override;
  void draw_text(CachedText& text, Vec2 pos, Color modulate = Color::white()) override;

  const std::vector<Item>& items() const { return items_; }
  void clear_items() { items_.clear(); }

 protected:
  void add_quad(const Texture*, const Quad&) override {}

 private:
  void record(Kind k, const Rect& local, Color c, const Texture* tex, std::string text = {});
  std::vector<Item> items_;
};

}  // namespace platform::gfx
