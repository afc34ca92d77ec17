#pragma once
// Shader programs compiled at run time from GLSL ES 1.00 source (`#version 100`), with named
// float uniforms. A program is a CPU-side object; the GL renderer compiles it on first use (or
// when asked by Renderer::prepare). Compile and link errors are logged with the program's name
// and the source line numbers; a failed program is marked invalid and items drawn with it are
// drawn plain.
//
// Contract with the sources. The default vertex shader gives the fragment shader
//   varying vec2 v_texcoord;   // texture coordinate of the source rectangle
//   varying vec4 v_color;      // the item's colour multiplier (opacity in .a)
//   varying vec2 v_local;      // 0..1 across the destination rectangle
// and the renderer sets, when the program declares them,
//   uniform sampler2D u_texture;     // the item's texture (white 1x1 for rectangles)
//   uniform vec2 u_texture_size;     // in texels
//   uniform vec2 u_output_size;      // destination rectangle size in window pixels
//   uniform vec2 u_output_origin;    // its top-left corner in window pixels
//   uniform float u_time;            // seconds since the renderer started
// plus every float uniform set with set_uniform. A vertex shader of one's own must use the
// attributes a_position (vec2, window pixels), a_texcoord (vec2), a_color (vec4), a_local (vec2)
// and the uniform u_viewport (vec2, window size in pixels).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gfx {

class ShaderProgram {
 public:
  enum class State { NotCompiled, Valid, Invalid };

  // `fragment_source` is required; an empty `vertex_source` takes the default vertex shader.
  static std::shared_ptr<ShaderProgram> create(std::string name, std::string fragment_source,
                                               std::string vertex_source = {});
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  const std::string& name() const { return name_; }
  const std::string& fragment_source() const { return fragment_; }
  const std::string& vertex_source() const { return vertex_; }  // empty: default

  // Sets a named float uniform, applied whenever the program draws. Setting an existing name
  // allocates nothing.
  void set_uniform(std::string_view name, float value);
  // The value set for a name, or `fallback`.
  float uniform(std::string_view name, float fallback = 0.0f) const;
  struct Uniform {
    std::string name;
    float value = 0.0f;
    int location = -2;  // GL location, -2 until looked up, -1 when the program lacks it
  };
  std::vector<Uniform>& uniforms() { return uniforms_; }
  const std::vector<Uniform>& uniforms() const { return uniforms_; }

  State state() const { return state_; }
  bool is_valid() const { return state_ != State::Invalid; }
  // The log text of the last failed compile or link.
  const std::string& error_log() const { return error_log_; }

  // The default vertex shader source.
  static const char* default_vertex_source();

  // Renderer's record.
  struct GpuSlot {
    unsigned program = 0;
    unsigned context = 0;  // renderer generation that made `program`
    int loc_viewport = -1, loc_texture = -1, loc_texture_size = -1, loc_output_size = -1,
        loc_output_origin = -1, loc_time = -1;
  };
  GpuSlot& gpu_slot() { return gpu_; }
  void set_state(State s, std::string error_log = {});
  // Forgets a compiled program of an ended renderer so that the next one compiles anew.
  void reset_gpu();

 private:
  ShaderProgram(std::string name, std::string fragment, std::string vertex);
  std::string name_;
  std::string fragment_;
  std::string vertex_;
  std::vector<Uniform> uniforms_;
  State state_ = State::NotCompiled;
  std::string error_log_;
  GpuSlot gpu_;
};

using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;

// GL program names of dropped programs, deleted by the GL renderer at its next frame.
void queue_gl_program_release(unsigned id, unsigned context);
void take_released_gl_programs(unsigned context, std::vector<unsigned>& out);

// Finds the line numbers a GL info log names ("0:12(3): error", "ERROR: 0:12: ...", "0(12) : ").
// Returns one entry per log line: the line number (or -1) and the line's text.
struct ShaderLogLine {
  int line = -1;
  std::string text;
};
std::vector<ShaderLogLine> parse_shader_log(std::string_view log);

}  // namespace platform::gfx
