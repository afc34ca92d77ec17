#pragma once
// The OpenGL ES 2.0 renderer: quads batched into one dynamic vertex buffer (grown only when a
// frame needs more), one draw call per run of quads with the same texture and clip, scissor
// clipping, shader-program items drawn one by one. Needs a current GL ES context whose entry
// points SDL can look up (SDL_GL_GetProcAddress).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/renderer.h"

namespace platform::gfx {

class GlRenderer final : public Renderer {
 public:
  // Loads the GL entry points and builds the default program. Null (logged) when the context
  // lacks something.
  static std::unique_ptr<GlRenderer> create();
  ~GlRenderer() override;

  void begin_frame(int width, int height) override;
  void end_frame() override;
  bool prepare(ShaderProgram& program) override;
  void finish() override;
  bool read_pixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;

  // The GL_VERSION and GL_RENDERER strings.
  std::string gl_version() const;
  std::string gl_renderer_name() const;
  // Bytes of the vertex buffer (grows, never shrinks).
  std::size_t vertex_buffer_capacity() const;

  struct Impl;

 protected:
  void add_quad(const Texture* tex, const Quad& q) override;
  void state_changing() override;

 private:
  GlRenderer();
  std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (rows top to bottom) to a PNG file. False and logged on failure.
bool save_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace platform::gfx
