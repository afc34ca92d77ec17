/*
 * Draws textured, coloured quads through OpenGL ES 2.0, joining neighbours that share a texture
 * into one draw call. add_quad() appends four vertices to a CPU-side batch, and flush() sends the
 * batch when the texture changes, the index range is full, state is about to change or the frame
 * ends. Quads with a valid shader program of their own skip the batch and are drawn one at a time.
 * Textures and programs keep their GL names in slots stamped with a renderer generation, so names
 * made by another renderer are recognised and replaced. The creating GL context has to be current
 * for the calls here, including destruction.
 */
#include "platform/gfx/gl_renderer.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/image.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"

namespace platform::gfx {

namespace {

// GL entry points, looked up through SDL so the same code runs on Mesa and on Android.
#define TINDRAL_GL_FUNCTIONS(X)                                                                              \
  X(void, ActiveTexture, (GLenum))                                                                            \
  X(void, AttachShader, (GLuint, GLuint))                                                                     \
  X(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                                \
  X(void, BindBuffer, (GLenum, GLuint))                                                                       \
  X(void, BindTexture, (GLenum, GLuint))                                                                      \
  X(void, BlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                                                \
  X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                              \
  X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                                         \
  X(void, Clear, (GLbitfield))                                                                                \
  X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                   \
  X(void, CompileShader, (GLuint))                                                                            \
  X(GLuint, CreateProgram, ())                                                                                \
  X(GLuint, CreateShader, (GLenum))                                                                           \
  X(void, DeleteBuffers, (GLsizei, const GLuint*))                                                            \
  X(void, DeleteProgram, (GLuint))                                                                            \
  X(void, DeleteShader, (GLuint))                                                                             \
  X(void, DeleteTextures, (GLsizei, const GLuint*))                                                           \
  X(void, Disable, (GLenum))                                                                                  \
  X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                               \
  X(void, Enable, (GLenum))                                                                                   \
  X(void, EnableVertexAttribArray, (GLuint))                                                                  \
  X(void, Finish, ())                                                                                         \
  X(void, GenBuffers, (GLsizei, GLuint*))                                                                     \
  X(void, GenTextures, (GLsizei, GLuint*))                                                                    \
  X(GLenum, GetError, ())                                                                                     \
  X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                            \
  X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                             \
  X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                             \
  X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                              \
  X(const GLubyte*, GetString, (GLenum))                                                                      \
  X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                                       \
  X(void, LinkProgram, (GLuint))                                                                              \
  X(void, PixelStorei, (GLenum, GLint))                                                                       \
  X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                                \
  X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                          \
  X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                                \
  X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))           \
  X(void, TexParameteri, (GLenum, GLenum, GLint))                                                             \
  X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))        \
  X(void, Uniform1f, (GLint, GLfloat))                                                                        \
  X(void, Uniform1i, (GLint, GLint))                                                                          \
  X(void, Uniform2f, (GLint, GLfloat, GLfloat))                                                               \
  X(void, UseProgram, (GLuint))                                                                               \
  X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))                      \
  X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))

struct GlApi {
// Each list entry becomes a function pointer that starts as null, which lets the destructor tell
// whether loading ever took place.
#define TINDRAL_GL_MEMBER(ret, name, args) ret(GL_APIENTRY* name) args = nullptr;
  TINDRAL_GL_FUNCTIONS(TINDRAL_GL_MEMBER)
#undef TINDRAL_GL_MEMBER

  bool load() {
    bool ok = true;
// Loading goes on after a missing function, so the log names every missing one in a single run.
// The name is pasted as text: Finish is looked up as "glFinish".
#define TINDRAL_GL_LOAD(ret, name, args)                                                 \
  name = reinterpret_cast<ret(GL_APIENTRY*) args>(SDL_GL_GetProcAddress("gl" #name)); \
  if (!name) {                                                                           \
    platform::log("GlRenderer: missing GL function gl" #name);                          \
    ok = false;                                                                          \
  }
    TINDRAL_GL_FUNCTIONS(TINDRAL_GL_LOAD)
#undef TINDRAL_GL_LOAD
    return ok;
  }
};

// The layout is read by the GPU through the offsets given in draw(). Colour is packed into four
// bytes, and lx, ly run from 0 to 1 across the quad whatever its texture coordinates are.
struct Vertex {
  float x, y;
  float u, v;
  std::uint8_t r, g, b, a;
  float lx, ly;
};
// Two floats, two floats, four bytes and two floats: 8 + 8 + 4 + 8 bytes with no padding.
static_assert(sizeof(Vertex) == 28);

// These numbers tie compile(), which binds the shader's attribute names to them, to draw(), which
// points them at the Vertex fields. Both must use the same ones, or programs would read the wrong
// data.
constexpr GLuint ATTR_POSITION = 0, ATTR_TEXCOORD = 1, ATTR_COLOR = 2, ATTR_LOCAL = 3;
// uint16 indices address 65536 vertices: 16384 quads per draw call.
constexpr int kMaxQuadsPerDraw = 16384;

const char* kDefaultFragment = R"(#version 100
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texcoord;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_texture, v_texcoord) * v_color;
}
)";

// Each renderer is one generation; GL names made by an earlier one are stale.
unsigned next_generation() {
  // The first renderer gets 1. The counter is a plain static without a lock, so renderers must not
  // be constructed on several threads at once.
  static unsigned g = 0;
  return ++g;
}

// Clamps before scaling, as a value above 1 would otherwise wrap around in the byte. 0.5 becomes
// 127.5 and rounds to 128.
std::uint8_t to_byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

struct GlRenderer::Impl {
  GlApi gl;
  unsigned generation = next_generation();
  GLuint vbo = 0;
  GLuint ibo = 0;
  // Size of the storage allocated on the GPU, not of the data in it; draw() grows it and it does
  // not shrink.
  std::size_t vbo_capacity = 0;  // bytes
  // Four per quad, in the corner order that the prebuilt indices expect.
  std::vector<Vertex> vertices;
  std::shared_ptr<ShaderProgram> default_program;
  TexturePtr white;
  // Scratch list for names taken from the release queues, kept as a member so its memory is reused
  // from frame to frame.
  std::vector<unsigned> released;
  std::int64_t start_us = 0;

  // The batch being collected.
  GLuint batch_texture = 0;
  // Not owned. use_program() may read its size when the batch is flushed, so the texture has to
  // outlive the quads collected from it.
  const Texture* batch_texture_obj = nullptr;
  Rect batch_clip;
  int draw_calls = 0;
  int viewport_w = 1, viewport_h = 1;
  // Lets use_program() skip a redundant glUseProgram. It mirrors GL state, so code that binds a
  // program elsewhere would have to reset it.
  ShaderProgram* bound_program = nullptr;

  bool compile(ShaderProgram& p);
  // A program that was compiled, or rejected, under another generation is reset first, since its
  // GL name and uniform locations mean nothing in this context.
  void adopt(ShaderProgram& p) {
    if (p.gpu_slot().context != generation && p.state() != ShaderProgram::State::NotCompiled) p.reset_gpu();
  }
  void upload(const Texture& t);
  void use_program(ShaderProgram& p, const Texture* tex, const Rect& dest);
  void set_scissor(const Rect& clip);
  void draw(std::size_t quads);
  void flush();
  void push_vertices(const Quad& q);
};

// Compiles at most once per generation: later calls return the stored result, so a broken shader
// is logged once and not retried for every quad. On failure the program ends up Invalid with the
// GL log as its message, and the GL objects made on the way are deleted.
bool GlRenderer::Impl::compile(ShaderProgram& p) {
  adopt(p);
  if (p.state() != ShaderProgram::State::NotCompiled) return p.is_valid();
  p.gpu_slot().context = generation;
  // Returns the shader name, or 0 after logging why. The raw log is also appended to all_log, so
  // errors from both stages can reach set_state() together.
  auto stage = [&](GLenum type, const std::string& source, std::string& all_log) -> GLuint {
    const char* stage_name = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
    GLuint s = gl.CreateShader(type);
    if (!s) {
      platform::log("Shader " + p.name() + ": cannot create a " + stage_name + " shader");
      return 0;
    }
    const char* src = source.c_str();
    gl.ShaderSource(s, 1, &src, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    GLint len = 0;
    gl.GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one byte, so there is room for the terminator even when the driver reports an empty
    // log. Cutting at strlen afterwards drops the terminator and any unused tail.
    std::string text(std::size_t(std::max(len, 1)), '\0');
    gl.GetShaderInfoLog(s, GLsizei(text.size()), nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    all_log += text;
    auto lines = parse_shader_log(text);
    if (lines.empty()) platform::log("Shader " + p.name() + ": " + stage_name + " shader failed to compile");
    for (const auto& l : lines) {
      if (l.line >= 0) {
        platform::log("Shader " + p.name() + ": " + stage_name + " shader line " + std::to_string(l.line) + ": " +
                      l.text);
      } else {
        platform::log("Shader " + p.name() + ": " + stage_name + " shader: " + l.text);
      }
    }
    gl.DeleteShader(s);
    return 0;
  };

  std::string log_text;
  const std::string vsrc = p.vertex_source().empty() ? std::string(ShaderProgram::default_vertex_source())
                                                     : p.vertex_source();
  // Both stages are compiled before either result is checked, so one attempt reports the errors of
  // both.
  GLuint vs = stage(GL_VERTEX_SHADER, vsrc, log_text);
  GLuint fs = stage(GL_FRAGMENT_SHADER, p.fragment_source(), log_text);
  // One stage may have succeeded while the other failed; its shader still has to be deleted.
  if (!vs || !fs) {
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    p.set_state(ShaderProgram::State::Invalid, log_text);
    return false;
  }
  GLuint prog = gl.CreateProgram();
  gl.AttachShader(prog, vs);
  gl.AttachShader(prog, fs);
  // Attribute bindings take effect at link time, so they must come before glLinkProgram.
  // Afterwards they would change nothing until another link.
  gl.BindAttribLocation(prog, ATTR_POSITION, "a_position");
  gl.BindAttribLocation(prog, ATTR_TEXCOORD, "a_texcoord");
  gl.BindAttribLocation(prog, ATTR_COLOR, "a_color");
  gl.BindAttribLocation(prog, ATTR_LOCAL, "a_local");
  gl.LinkProgram(prog);
  // The linked program no longer needs the shader objects. While attached they are only marked for
  // deletion, and they go away together with the program.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    gl.GetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::string text(std::size_t(std::max(len, 1)), '\0');
    gl.GetProgramInfoLog(prog, GLsizei(text.size()), nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    auto lines = parse_shader_log(text);
    if (lines.empty()) platform::log("Shader " + p.name() + ": link failed");
    for (const auto& l : lines) platform::log("Shader " + p.name() + ": link failed: " + l.text);
    gl.DeleteProgram(prog);
    p.set_state(ShaderProgram::State::Invalid, text);
    return false;
  }
  auto& slot = p.gpu_slot();
  slot.program = prog;
  // A uniform the shader does not use gets location -1, and use_program() skips it.
  slot.loc_viewport = gl.GetUniformLocation(prog, "u_viewport");
  slot.loc_texture = gl.GetUniformLocation(prog, "u_texture");
  slot.loc_texture_size = gl.GetUniformLocation(prog, "u_texture_size");
  slot.loc_output_size = gl.GetUniformLocation(prog, "u_output_size");
  slot.loc_output_origin = gl.GetUniformLocation(prog, "u_output_origin");
  slot.loc_time = gl.GetUniformLocation(prog, "u_time");
  // -2 means "not looked up yet", as opposed to GL's -1 for "not in the program". use_program()
  // resolves it on first use, so a missing uniform is searched for once and not at every draw.
  for (auto& u : p.uniforms()) u.location = -2;
  p.set_state(ShaderProgram::State::Valid);
  return true;
}

// Brings the GL copy of a texture up to date, sending as little as it can: nothing, some rows, the
// whole picture, or new storage. It leaves the texture bound to the active unit, so callers select
// GL_TEXTURE0 first and must have flushed quads that still need the old texels.
void GlRenderer::Impl::upload(const Texture& t) {
  auto& slot = t.gpu_slot();
  // A name from another generation is forgotten, not deleted: in this context the same number
  // could belong to a different texture. The cleared slot has id 0 and so takes the path for a new
  // texture.
  if (slot.context != generation) slot = Texture::GpuSlot{};
  slot.context = generation;
  bool fresh = slot.id == 0;
  if (fresh) gl.GenTextures(1, &slot.id);
  gl.BindTexture(GL_TEXTURE_2D, slot.id);
  // Filtering is handled before the version check, so changing just the filter sends no pixels.
  // Clamping to the edge is also what lets ES 2.0 sample textures whose sides are not powers of
  // two.
  if (fresh || !slot.filter_set || slot.filter != t.filter()) {
    GLint f = t.filter() == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    slot.filter = t.filter();
    slot.filter_set = true;
  }
  if (slot.uploaded_version == t.version()) return;
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // glTexSubImage2D cannot change the size of a texture, so a new or resized one gets fresh
  // storage and all its pixels.
  if (fresh || slot.width != t.width() || slot.height != t.height()) {
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
    slot.width = t.width();
    slot.height = t.height();
  } else if (slot.changed_all) {
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
  } else if (slot.changed_y1 > slot.changed_y0) {
    // Whole rows: ES 2.0 has no unpack row length for narrower rectangles.
    int y0 = std::clamp(slot.changed_y0, 0, t.height()), y1 = std::clamp(slot.changed_y1, y0, t.height());
    // With width 256 and rows 10 to 14 (end excluded), this sends 4 rows starting 10 * 256 * 4 =
    // 10240 bytes into the pixels.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, t.width(), y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels().data() + std::size_t(y0) * std::size_t(t.width()) * 4);
  }
  // The change marks describe what differs from uploaded_version, so they are cleared together
  // with storing the new version. Left set, they would make later uploads send rows that are
  // already there.
  slot.changed_all = false;
  slot.changed_y0 = slot.changed_y1 = 0;
  slot.uploaded_version = t.version();
}

// GL measures the scissor box from the bottom-left, clips from the top-left. In a viewport 720
// high, a clip at y 100 with height 50 ends at 150 and starts at GL row 570. Edges are rounded
// rather than sizes, so clips that meet at 10.4 both use 10, with no gap or overlap. A negative
// size would be a GL error, hence the floor of 0.
void GlRenderer::Impl::set_scissor(const Rect& clip) {
  int x0 = int(std::lround(clip.x)), y0 = int(std::lround(clip.y));
  int x1 = int(std::lround(clip.x + clip.w)), y1 = int(std::lround(clip.y + clip.h));
  gl.Scissor(x0, viewport_h - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Binds the program and sets its uniforms. The program must have been compiled for this
// generation. Uniforms are written even if the program was already bound, because dest, texture
// size and time can differ from one draw to the next.
void GlRenderer::Impl::use_program(ShaderProgram& p, const Texture* tex, const Rect& dest) {
  auto& slot = p.gpu_slot();
  if (bound_program != &p) {
    gl.UseProgram(slot.program);
    bound_program = &p;
  }
  if (slot.loc_viewport >= 0) gl.Uniform2f(slot.loc_viewport, float(viewport_w), float(viewport_h));
  if (slot.loc_texture >= 0) gl.Uniform1i(slot.loc_texture, 0);
  if (slot.loc_texture_size >= 0 && tex) gl.Uniform2f(slot.loc_texture_size, float(tex->width()), float(tex->height()));
  if (slot.loc_output_size >= 0) gl.Uniform2f(slot.loc_output_size, dest.w, dest.h);
  if (slot.loc_output_origin >= 0) gl.Uniform2f(slot.loc_output_origin, dest.x, dest.y);
  // Seconds since create(): 1500000 microseconds become 1.5. Subtracting as integers first keeps
  // the precision that a float of the raw clock would lose.
  if (slot.loc_time >= 0) gl.Uniform1f(slot.loc_time, float(platform::now_us() - start_us) / 1.0e6f);
  for (auto& u : p.uniforms()) {
    if (u.location == -2) u.location = gl.GetUniformLocation(slot.program, u.name.c_str());
    if (u.location >= 0) gl.Uniform1f(u.location, u.value);
  }
}

// Sends the collected vertices and draws them with whatever program, texture and scissor are set,
// so those must be in place first. `quads` must match the vertices and stay within
// kMaxQuadsPerDraw, the range of the index buffer.
void GlRenderer::Impl::draw(std::size_t quads) {
  std::size_t bytes = vertices.size() * sizeof(Vertex);
  gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
  if (bytes > vbo_capacity) {
    // At least doubling keeps reallocations rare. The initial 114688 bytes hold 1024 quads; a
    // batch of 1025 needs 114800 and grows the buffer to 229376.
    vbo_capacity = std::max(bytes, vbo_capacity * 2);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbo_capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices.data());
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  const auto stride = GLsizei(sizeof(Vertex));
  // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, and the last
  // argument is a byte offset into it, not an address.
  gl.VertexAttribPointer(ATTR_POSITION, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  gl.VertexAttribPointer(ATTR_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  // GL_TRUE turns the bytes 0..255 into 0..1 for the shader.
  gl.VertexAttribPointer(ATTR_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  gl.VertexAttribPointer(ATTR_LOCAL, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, lx)));
  // Six indices per quad, read from the start of the bound index buffer; the null pointer stands
  // for offset 0 there.
  gl.DrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, nullptr);
  ++draw_calls;
  // Clearing keeps the vector's memory for the next batch, and the empty vector is how flush()
  // knows that nothing is pending.
  vertices.clear();
}

// Draws the batch with the default program; does nothing when it is empty, so it can be called
// freely before any state change. A batch has no single destination, so the output uniforms cover
// the whole viewport.
void GlRenderer::Impl::flush() {
  if (vertices.empty()) return;
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, batch_texture);
  Rect whole(0, 0, float(viewport_w), float(viewport_h));
  use_program(*default_program, batch_texture_obj, whole);
  set_scissor(batch_clip);
  draw(vertices.size() / 4);
}

void GlRenderer::Impl::push_vertices(const Quad& q) {
  // Corners go around the quad from the top-left. The indices 0,1,2 and 0,2,3 split it along the
  // diagonal from corner 0 to corner 2, so q.pos and q.uv must follow the same order.
  static constexpr float kLocal[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::uint8_t r = to_byte(q.color.r), g = to_byte(q.color.g), b = to_byte(q.color.b), a = to_byte(q.color.a);
  for (int i = 0; i < 4; ++i) {
    vertices.push_back({q.pos[i].x, q.pos[i].y, q.uv[i].x, q.uv[i].y, r, g, b, a, kLocal[i][0], kLocal[i][1]});
  }
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  auto& gl = impl_->gl;
  // Null when create() gave up before loading the functions, in which case no GL object was made.
  if (!gl.DeleteBuffers) return;
  // The renderer's own texture and program are let go before the queues are emptied, so names that
  // their owners queue on destruction are deleted here too.
  impl_->white.reset();
  impl_->default_program.reset();
  impl_->released.clear();
  take_released_gl_textures(impl_->generation, impl_->released);
  if (!impl_->released.empty()) gl.DeleteTextures(GLsizei(impl_->released.size()), impl_->released.data());
  // Texture and program names are separate number ranges, and taking from a queue appends. Without
  // this clear, texture numbers would be passed to glDeleteProgram.
  impl_->released.clear();
  take_released_gl_programs(impl_->generation, impl_->released);
  for (unsigned p : impl_->released) gl.DeleteProgram(p);
  if (impl_->vbo) gl.DeleteBuffers(1, &impl_->vbo);
  if (impl_->ibo) gl.DeleteBuffers(1, &impl_->ibo);
}

// Returns null, after logging, when no context is current, a GL function is missing or the default
// program fails to compile. The half-built renderer then cleans up through its destructor.
std::unique_ptr<GlRenderer> GlRenderer::create() {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  Impl& d = *r->impl_;
  if (!SDL_GL_GetCurrentContext()) {
    platform::log("GlRenderer: no current GL context");
    return nullptr;
  }
  if (!d.gl.load()) return nullptr;
  d.start_us = platform::now_us();
  d.vertices.reserve(4 * 1024);
  d.gl.GenBuffers(1, &d.vbo);
  d.gl.GenBuffers(1, &d.ibo);
  std::vector<GLushort> idx;
  idx.reserve(std::size_t(kMaxQuadsPerDraw) * 6);
  for (int q = 0; q < kMaxQuadsPerDraw; ++q) {
    // The last quad starts at vertex 65532 and its highest index is 65535, the largest a GLushort
    // can hold. Quad 1 gets the indices 4,5,6 and 4,6,7.
    auto b = GLushort(q * 4);
    for (GLushort k : {GLushort(0), GLushort(1), GLushort(2), GLushort(0), GLushort(2), GLushort(3)})
      idx.push_back(GLushort(b + k));
  }
  d.gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ibo);
  d.gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(GLushort)), idx.data(), GL_STATIC_DRAW);
  // Must equal the size allocated just below, since draw() trusts it when deciding whether the
  // data fits.
  d.vbo_capacity = sizeof(Vertex) * 4 * 1024;
  d.gl.BindBuffer(GL_ARRAY_BUFFER, d.vbo);
  d.gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vbo_capacity), nullptr, GL_DYNAMIC_DRAW);
  d.default_program = ShaderProgram::create("default", kDefaultFragment);
  if (!d.compile(*d.default_program)) {
    platform::log("GlRenderer: the default program does not compile");
    return nullptr;
  }
  const std::uint8_t white_px[4] = {255, 255, 255, 255};
  // One white texel lets untextured quads share the default shader: white times the vertex colour
  // is the colour itself. It is uploaded when add_quad() first uses it.
  d.white = Texture::create(1, 1, white_px, Filter::Nearest);
  return r;
}

void GlRenderer::begin_frame(int width, int height) {
  // The base class goes first because width_, height_ and clip() are read below.
  Renderer::begin_frame(width, height);
  Impl& d = *impl_;
  auto& gl = d.gl;
  d.released.clear();
  // Deletion waits until here because the context is current now, while an owner may have died
  // where it was not.
  take_released_gl_textures(d.generation, d.released);
  if (!d.released.empty()) gl.DeleteTextures(GLsizei(d.released.size()), d.released.data());
  d.released.clear();
  take_released_gl_programs(d.generation, d.released);
  for (unsigned p : d.released) gl.DeleteProgram(p);
  d.released.clear();

  d.viewport_w = width_;
  d.viewport_h = height_;
  d.draw_calls = 0;
  d.vertices.clear();
  d.batch_texture = 0;
  d.batch_texture_obj = nullptr;
  d.batch_clip = clip();
  // Forces a glUseProgram at the first draw, so nothing carried over from the previous frame is
  // relied on.
  d.bound_program = nullptr;
  gl.Viewport(0, 0, width_, height_);
  // glClear obeys the scissor box, so with the test left on, just the last clip area of the
  // previous frame would be cleared.
  gl.Disable(GL_SCISSOR_TEST);
  gl.ClearColor(clear_color_.r, clear_color_.g, clear_color_.b, clear_color_.a);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Enable(GL_BLEND);
  // Colours have straight alpha, so they are weighted by source alpha, but alpha itself uses a
  // factor of one to add up coverage. Alpha 0.5 over 0.5 gives 0.75; the colour factors would give
  // 0.5.
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.EnableVertexAttribArray(ATTR_POSITION);
  gl.EnableVertexAttribArray(ATTR_TEXCOORD);
  gl.EnableVertexAttribArray(ATTR_COLOR);
  gl.EnableVertexAttribArray(ATTR_LOCAL);
}

void GlRenderer::end_frame() {
  // The remaining batch is drawn before the count is copied, so its draw call is included.
  impl_->flush();
  frame_draw_calls_ = impl_->draw_calls;
  Renderer::end_frame();
}

// Pending quads go out here with the state they were added under, before the new state applies.
void GlRenderer::state_changing() { impl_->flush(); }

// Queues one quad, or draws it at once if the current program is valid. A program that fails to
// compile is passed over and the quad goes into the default batch. A null texture means a plain
// coloured quad.
void GlRenderer::add_quad(const Texture* tex, const Quad& q) {
  Impl& d = *impl_;
  const Texture& t = tex ? *tex : *d.white;
  ShaderProgram* prog = program();
  if (prog) d.compile(*prog);
  if (prog && prog->is_valid()) {
    // Program items are drawn one by one: their uniforms describe this quad.
    d.flush();
    // The pending quads were flushed first: they were added earlier and must end up underneath,
    // and the upload may change texels they use.
    d.gl.ActiveTexture(GL_TEXTURE0);
    d.upload(t);
    // With no batch texture remembered, the next ordinary quad sets up its batch afresh.
    d.batch_texture = 0;
    d.batch_texture_obj = nullptr;
    d.use_program(*prog, &t, q.dest);
    d.set_scissor(clip());
    d.push_vertices(q);
    d.draw(1);
    return;
  }
  // Uploading binds the texture, so do it before the batch check only when it changes.
  bool needs_upload = t.gpu_slot().context != d.generation || t.gpu_slot().id == 0 || t.gpu_slot().uploaded_version != t.version() ||
                      !t.gpu_slot().filter_set || t.gpu_slot().filter != t.filter();
  // The flush must come before the upload, or quads already collected from this texture would be
  // drawn with its new texels. It also caps a batch at 16384 quads, as the index buffer reaches no
  // further.
  if (needs_upload || t.gpu_slot().id != d.batch_texture || d.vertices.size() / 4 >= std::size_t(kMaxQuadsPerDraw)) {
    d.flush();
    d.gl.ActiveTexture(GL_TEXTURE0);
    if (needs_upload) d.upload(t);
    // Read after the upload, which is what gives a new texture its id.
    d.batch_texture = t.gpu_slot().id;
    d.batch_texture_obj = &t;
  }
  // A batch has a single clip, that of its latest quad, so quads collected under another clip must
  // have been flushed by now.
  d.batch_clip = clip();
  d.push_vertices(q);
}

bool GlRenderer::prepare(ShaderProgram& program) { return impl_->compile(program); }

void GlRenderer::finish() {
  // Quads still in the batch are unknown to GL, so they are sent before glFinish waits for the
  // drawing to complete.
  impl_->flush();
  impl_->gl.Finish();
}

// Reads the whole viewport as tightly packed RGBA rows, top row first. Quads still pending are
// drawn first so that they appear in the picture. On a GL error it returns false with the outputs
// already resized, so the caller must not use them.
bool GlRenderer::read_pixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  Impl& d = *impl_;
  d.flush();
  width = d.viewport_w;
  height = d.viewport_h;
  rgba.resize(std::size_t(width) * height * 4);
  d.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  d.gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (GLenum err = d.gl.GetError(); err != GL_NO_ERROR) {
    platform::log("GlRenderer: glReadPixels failed, GL error " + std::to_string(err));
    return false;
  }
  // GL rows run bottom to top.
  std::size_t stride = std::size_t(width) * 4;
  std::vector<std::uint8_t> row(stride);
  // Swaps rows from both ends towards the middle. With height 5, rows 0 and 4 then 1 and 3 change
  // places, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = rgba.data() + std::size_t(y) * stride;
    std::uint8_t* b = rgba.data() + std::size_t(height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  return true;
}

std::string GlRenderer::gl_version() const {
  const GLubyte* s = impl_->gl.GetString(GL_VERSION);
  // glGetString can return null, from which a std::string must not be built; the result is then
  // empty.
  return s ? reinterpret_cast<const char*>(s) : "";
}

std::string GlRenderer::gl_renderer_name() const {
  const GLubyte* s = impl_->gl.GetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "";
}

std::size_t GlRenderer::vertex_buffer_capacity() const { return impl_->vbo_capacity; }

bool save_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
  // The buffer must hold exactly four bytes per pixel: 2 by 3 needs 24. The signs are checked
  // first, since a negative size would turn into a huge number in the multiplication.
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * height * 4) {
    platform::log("GlRenderer: no picture to save as " + path);
    return false;
  }
  media::Image img;
  img.width = width;
  img.height = height;
  img.pixels = rgba;
  std::string error;
  if (!media::save_png(img, path, &error)) {
    platform::log("GlRenderer: cannot save " + path + ": " + error);
    return false;
  }
  return true;
}

}  // namespace platform::gfx
