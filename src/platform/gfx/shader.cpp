/*
 * Holds shader sources, float uniforms and the last compile result on the CPU; no GL call is made
 * here. The renderer fills in the GPU slot, the uniform locations and the state. Uniform changes
 * move the same content counter that textures use, so they lead to a new frame. A destroyed
 * program leaves its GL name in a process-wide queue, to be collected through
 * take_released_gl_programs. Log parsing stands apart and needs no program object.
 */
#include "platform/gfx/shader.h"
#include "platform/gfx/texture.h"

#include "platform/gfx/gl_name_queue.h"

#include <cctype>
#include <mutex>

namespace platform::gfx {

namespace {
GlNameQueue& released_names() {
  // Allocated once and never destroyed, so a program that dies during static destruction can still
  // queue its name.
  static auto* q = new GlNameQueue;
  return *q;
}

// Reads digits at s[i], advancing i; -1 when there are none.
int read_number(std::string_view s, std::size_t& i) {
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
  int v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + (s[i] - '0');
    // Stops long digit runs before the int can overflow: v is at most 10000000 here, so the next
    // step gives at most 100000009.
    if (v > 10000000) return -1;
    ++i;
  }
  return v;
}

// Finds "<file>:<line>" or "<file>(<line>)" with a numeric file index (the forms of Mesa, Adreno,
// Mali and the reference compiler).
int line_of(std::string_view text) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!std::isdigit(static_cast<unsigned char>(text[start]))) continue;
    if (start > 0 && std::isalnum(static_cast<unsigned char>(text[start - 1]))) continue;
    std::size_t i = start;
    if (read_number(text, i) < 0 || i >= text.size()) continue;
    if (text[i] == ':' || text[i] == '(') {
      ++i;
      int line = read_number(text, i);
      // "ERROR: 0:12: ..." gives 12: the 0 is the file index and the digits after the colon are
      // the line. If no digits follow, the search goes on from the next character.
      if (line >= 0) return line;
    }
  }
  return -1;
}
}  // namespace

void queue_gl_program_release(unsigned id, unsigned context) { released_names().queue(id, context); }

void take_released_gl_programs(unsigned context, std::vector<unsigned>& out) { released_names().take(context, out); }

ShaderProgram::ShaderProgram(std::string name, std::string fragment, std::string vertex)
    : name_(std::move(name)), fragment_(std::move(fragment)), vertex_(std::move(vertex)) {}

ShaderProgram::~ShaderProgram() { queue_gl_program_release(gpu_.program, gpu_.context); }

std::shared_ptr<ShaderProgram> ShaderProgram::create(std::string name, std::string fragment_source,
                                                     std::string vertex_source) {
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<ShaderProgram>(
      new ShaderProgram(std::move(name), std::move(fragment_source), std::move(vertex_source)));
}

void ShaderProgram::set_uniform(std::string_view name, float value) {
  for (auto& u : uniforms_) {
    if (u.name == name) {
      // An equal value leaves the counter alone, so setting the same uniform every frame causes no
      // redraw. The cached location stays good because it depends on the name only.
      if (u.value != value) content_changed();
      u.value = value;
      return;
    }
  }
  content_changed();
  uniforms_.push_back({std::string(name), value, -2});
}

float ShaderProgram::uniform(std::string_view name, float fallback) const {
  for (const auto& u : uniforms_) {
    if (u.name == name) return u.value;
  }
  return fallback;
}

void ShaderProgram::reset_gpu() {
  // The old GL name is dropped without being queued, since it belonged to a renderer that has
  // ended. Uniform values survive; their locations came from the old link and must be looked up
  // again.
  gpu_ = GpuSlot{};
  for (auto& u : uniforms_) u.location = -2;
  state_ = State::NotCompiled;
  error_log_.clear();
}

void ShaderProgram::set_state(State s, std::string error_log) {
  state_ = s;
  error_log_ = std::move(error_log);
}

const char* ShaderProgram::default_vertex_source() {
  return R"(#version 100
attribute vec2 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
attribute vec2 a_local;
uniform vec2 u_viewport;
varying vec2 v_texcoord;
varying vec4 v_color;
varying vec2 v_local;
void main() {
  vec2 ndc = a_position / u_viewport * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
  v_texcoord = a_texcoord;
  v_color = a_color;
  v_local = a_local;
}
)";
}

std::vector<ShaderLogLine> parse_shader_log(std::string_view log) {
  std::vector<ShaderLogLine> out;
  while (!log.empty()) {
    std::size_t nl = log.find('\n');
    std::string_view line = log.substr(0, nl);
    // Without a newline the rest of the log is the last line, and the emptied view ends the loop.
    log = nl == std::string_view::npos ? std::string_view() : log.substr(nl + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0')) line.remove_suffix(1);
    // Blank lines yield no entry, so an entry's position is not its line position in the log.
    if (line.empty()) continue;
    out.push_back({line_of(line), std::string(line)});
  }
  return out;
}

}  // namespace platform::gfx
