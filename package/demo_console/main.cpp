// The demo console: a small SDL2 program that stands in for the user's console binary. It draws an
// animated 128x128 scene that shows the input it receives, quits on Ctrl+Q, toggles mute on Ctrl+M
// and pause on P, plays a tone on each key press, opens a web address on Ctrl+U, and tells the
// shim its navstate through the hook `tindral_shim_set_navstate` when the shim is loaded.
//
// Environment:
//   TINDRAL_DEMO_ARGS_LOG   file that receives the command-line arguments, one per line
//                           (default /home/public/logs/demo_console_args.txt, the public folder's
//                           logs folder as the console sees it, else $HOME/demo_console_args.txt)
//   TINDRAL_DEMO_PRESENT    "texture" (SDL_UpdateTexture, default), "lock" (SDL_LockTexture) or
//                           "surface" (SDL_UpdateWindowSurface on a 256x256 window)
//   TINDRAL_DEMO_FPS        frames per second, default 60; 0 runs unthrottled
//   TINDRAL_DEMO_NO_NAVSTATE  when set, the console never calls the navstate hook
//   TINDRAL_DEMO_URL        address opened with xdg-open on Ctrl+U
//   TINDRAL_DEMO_INPUT_LOG  file to which each key press ("d <scancode>"), release ("u ...") and
//                           typed character ("c <code>") is appended as it arrives, one a line
//
// The bottom row of the picture is a probe strip that spells the received input as exact byte
// values, so that the far end of the link can check what arrived (see `draw_probe`).
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font.h"

extern char** environ;

namespace {

constexpr int W = 128;
constexpr int H = 128;

constexpr uint8_t NAV_GAME = 2;
constexpr uint8_t NAV_SPLORE = 8;
constexpr uint8_t NAV_CONSOLE = 16;
constexpr uint8_t NAV_PAUSED = 64;
constexpr uint8_t NAV_MUTED = 128;

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xff000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// Colours of the scene (the first four are what the link tests look for).
constexpr uint32_t MARKER = rgb(255, 0, 77);
constexpr uint32_t POINTER = rgb(255, 241, 232);
constexpr uint32_t POINTER_PRESSED = rgb(255, 236, 39);
constexpr uint32_t BACKGROUND = rgb(29, 43, 83);
constexpr uint32_t TEXT = rgb(194, 195, 199);
constexpr uint32_t ACCENT = rgb(255, 163, 0);
constexpr uint32_t HIGHLIGHT = rgb(0, 228, 54);

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string(fallback);
}

// ---- sound: a square-wave beep mixed in the audio callback -----------------------------------

struct Beeper {
  SDL_AudioDeviceID device = 0;
  std::atomic<int> samples_left{0};
  int phase = 0;
  int rate = 22050;

  static void callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Beeper*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int n = len / 2;
    int left = self->samples_left.load();
    const int half_period = self->rate / (2 * 660);
    for (int i = 0; i < n; ++i) {
      if (left > 0) {
        out[i] = ((self->phase / half_period) % 2) ? 6000 : -6000;
        ++self->phase;
        --left;
      } else {
        out[i] = 0;
      }
    }
    self->samples_left.store(left);
  }

  void open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "demo console: no audio: %s\n", SDL_GetError());
      return;
    }
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Beeper::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device stays open and playing (silence between beeps): a sound server then keeps one
    // stream running instead of waking up for each beep.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
      std::fprintf(stderr, "demo console: no audio device: %s\n", SDL_GetError());
      return;
    }
    rate = have.freq;
    SDL_PauseAudioDevice(device, 0);
    std::printf("demo console: audio on %s at %d Hz\n", SDL_GetCurrentAudioDriver(), have.freq);
  }

  void beep() {
    if (device) samples_left.store(rate * 150 / 1000);
  }
};

// ---- the console ------------------------------------------------------------------------------

enum class Present { TEXTURE, LOCK, SURFACE };

struct Console {
  uint32_t pixels[W * H]{};
  std::vector<std::string> args;
  std::string title = "TINDRAL DEMO";
  std::string cart;  // the -run argument
  bool cart_readable = false;
  uint8_t screen = NAV_CONSOLE;
  bool paused = false;
  bool muted = false;
  bool quit = false;

  int last_scancode = 0;
  int last_sym = 0;
  std::string last_key_name = "-";
  unsigned keydowns = 0;
  unsigned keyups = 0;
  unsigned beeps = 0;
  unsigned text_count = 0;
  unsigned last_char = 0;
  std::string typed;
  int event_mouse_x = 0, event_mouse_y = 0;
  unsigned event_buttons = 0;
  int mouse_x = -1, mouse_y = -1;
  unsigned mouse_buttons = 0;
  bool last_key_held = false;
  unsigned mods = 0;
  unsigned frame = 0;
  int bounce_x = 0, bounce_dir = 1;

  void (*set_navstate)(unsigned char) = nullptr;
  int reported_navstate = -1;
  Beeper beeper;
  std::string url = "https://www.lexaloffle.com/bbs/?cat=7";

  uint8_t navstate() const {
    return uint8_t(screen | (paused ? NAV_PAUSED : 0) | (muted ? NAV_MUTED : 0));
  }

  void report_navstate() {
    const int now = navstate();
    if (now == reported_navstate) return;
    reported_navstate = now;
    if (set_navstate) set_navstate(uint8_t(now));
  }

  // ---- drawing ----
  void put(int x, int y, uint32_t c) {
    if (x >= 0 && x < W && y >= 0 && y < H) pixels[y * W + x] = c;
  }

  void fill(int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) put(i, j, c);
  }

  void text(int x, int y, const std::string& s, uint32_t c) {
    for (unsigned char ch : s) {
      if (ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
      if (ch < 32 || ch > 95) ch = '?';
      const char* g = demo::FONT[ch - 32];
      for (int j = 0; j < demo::GLYPH_H; ++j)
        for (int i = 0; i < demo::GLYPH_W; ++i)
          if (g[j * demo::GLYPH_W + i] == '#') put(x + i, y + j, c);
      x += demo::GLYPH_W + 1;
      if (x > W - demo::GLYPH_W) return;
    }
  }

  std::string nav_letters() const {
    static const char letters[] = "EGDSCLPM";
    std::string s;
    const uint8_t n = navstate();
    for (int bit = 0; bit < 8; ++bit) s += (n & (1 << bit)) ? letters[bit] : '-';
    return s;
  }

  // Bottom row, one pixel per value (R, G, B):
  //   0: last key-down scancode, its key code (low byte), key-down count
  //   1: last typed character code, typed count, 0
  //   2: pointer x, y (0..127) and buttons from SDL_GetMouseState
  //   3: 255 while SDL_GetKeyboardState holds the last key, SDL_GetModState low and high byte
  //   4: navstate, frame counter low and high byte
  //   5: pointer x, y and buttons from the mouse events
  //   6: 255 when the -run cart is readable, argument count, key-up count
  //   7: beep count, 255 when an audio device is open, 0
  void draw_probe() {
    auto px = [&](int i, unsigned r, unsigned g, unsigned b) { put(i, H - 1, rgb(uint8_t(r), uint8_t(g), uint8_t(b))); };
    fill(0, H - 1, W, 1, rgb(0, 0, 0));
    px(0, unsigned(last_scancode), unsigned(last_sym), keydowns);
    px(1, last_char, text_count, 0);
    px(2, unsigned(mouse_x < 0 ? 0 : mouse_x), unsigned(mouse_y < 0 ? 0 : mouse_y), mouse_buttons);
    px(3, last_key_held ? 255 : 0, mods & 0xff, (mods >> 8) & 0xff);
    px(4, navstate(), frame & 0xff, (frame >> 8) & 0xff);
    px(5, unsigned(event_mouse_x), unsigned(event_mouse_y), event_buttons);
    px(6, cart_readable ? 255 : 0, unsigned(args.size()), keyups);
    px(7, beeps, beeper.device ? 255 : 0, 0);
  }

  void draw() {
    fill(0, 0, W, H, BACKGROUND);
    fill(0, 0, 8, 8, MARKER);
    text(10, 2, title, POINTER);
    // Something that moves, so that each frame differs.
    if (!paused) {
      bounce_x += bounce_dir;
      if (bounce_x <= 0 || bounce_x >= W - 6) bounce_dir = -bounce_dir;
    }
    fill(bounce_x, 11, 6, 6, ACCENT);
    fill(0, 19, W, 1, rgb(uint8_t(frame * 3), uint8_t(frame * 5), uint8_t(frame * 7)));

    text(2, 23, "KEY " + last_key_name, TEXT);
    text(2, 31, "TXT " + (typed.size() > 27 ? typed.substr(typed.size() - 27) : typed), TEXT);
    std::string cart_name = cart.empty() ? "-" : cart.substr(cart.find_last_of('/') + 1);
    text(2, 39, "CART " + cart_name, cart_readable ? HIGHLIGHT : TEXT);
    text(2, 47, "NAV " + nav_letters(), TEXT);
    if (last_key_held) text(2, 55, "HELD", HIGHLIGHT);
    if (mods & KMOD_CTRL) text(22, 55, "CTRL", HIGHLIGHT);
    if (mods & KMOD_SHIFT) text(42, 55, "SHIFT", HIGHLIGHT);
    if (mods & KMOD_ALT) text(66, 55, "ALT", HIGHLIGHT);
    if (paused) text(2, 63, "PAUSED", ACCENT);
    if (muted) text(30, 63, "MUTED", ACCENT);

    if (mouse_x >= 0) {
      const uint32_t c = (mouse_buttons & SDL_BUTTON_LMASK) ? POINTER_PRESSED : POINTER;
      for (int d = -2; d <= 2; ++d) {
        if (mouse_y + d < H - 1) put(mouse_x, mouse_y + d, c);
        if (mouse_y < H - 1) put(mouse_x + d, mouse_y, c);
      }
    }
    draw_probe();
  }

  // ---- input ----
  void open_url() {
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
      std::fprintf(stderr, "demo console: cannot run xdg-open\n");
  }

  int input_log = -1;
  void log_input(char what, unsigned value) {
    if (input_log < 0) return;
    char line[24];
    const int n = std::snprintf(line, sizeof line, "%c %u\n", what, value);
    if (write(input_log, line, size_t(n)) != n) std::fprintf(stderr, "demo console: input log write failed\n");
  }

  void on_key_down(const SDL_KeyboardEvent& k) {
    if (!k.repeat) log_input('d', unsigned(k.keysym.scancode));
    last_scancode = k.keysym.scancode;
    last_sym = k.keysym.sym;
    const char* name = SDL_GetScancodeName(k.keysym.scancode);
    last_key_name = (name && *name) ? name : "?";
    if (k.repeat) return;
    ++keydowns;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    if (ctrl && k.keysym.scancode == SDL_SCANCODE_Q) quit = true;
    else if (ctrl && k.keysym.scancode == SDL_SCANCODE_M) muted = !muted;
    else if (ctrl && k.keysym.scancode == SDL_SCANCODE_U) open_url();
    else if (!ctrl && k.keysym.scancode == SDL_SCANCODE_P) paused = !paused;
    if (!muted && beeper.device) {
      beeper.beep();
      ++beeps;
    }
  }

  void on_text(const char* utf8) {
    const auto b0 = static_cast<unsigned char>(utf8[0]);
    unsigned code = b0;
    if ((b0 & 0xe0) == 0xc0) code = ((b0 & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3fu);
    last_char = code & 0xff;
    log_input('c', code);
    ++text_count;
    typed += (code >= 32 && code < 127) ? char(code) : '?';
    if (typed.size() > 64) typed.erase(0, typed.size() - 64);
  }

  void handle(const SDL_Event& e, int window_scale) {
    switch (e.type) {
      case SDL_QUIT: quit = true; break;
      case SDL_KEYDOWN: on_key_down(e.key); break;
      case SDL_KEYUP:
        log_input('u', unsigned(e.key.keysym.scancode));
        ++keyups;
        break;
      case SDL_TEXTINPUT: on_text(e.text.text); break;
      case SDL_MOUSEMOTION:
        event_mouse_x = e.motion.x / window_scale;
        event_mouse_y = e.motion.y / window_scale;
        event_buttons = e.motion.state;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event_mouse_x = e.button.x / window_scale;
        event_mouse_y = e.button.y / window_scale;
        if (e.type == SDL_MOUSEBUTTONDOWN) event_buttons |= SDL_BUTTON(e.button.button);
        else event_buttons &= ~SDL_BUTTON(e.button.button);
        break;
      default: break;
    }
  }
};

void write_args_log(const std::vector<std::string>& args) {
  std::string path = env_or("TINDRAL_DEMO_ARGS_LOG", "");
  if (path.empty()) {
    struct stat st{};
    if (stat("/home/public", &st) == 0 && S_ISDIR(st.st_mode)) {
      mkdir("/home/public/logs", 0755);
      path = "/home/public/logs/demo_console_args.txt";
    } else {
      path = env_or("HOME", "/tmp") + "/demo_console_args.txt";
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "demo console: cannot write %s\n", path.c_str());
    return;
  }
  for (const auto& a : args) std::fprintf(f, "%s\n", a.c_str());
  std::fclose(f);
}

std::string read_title() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = 0;
  std::string dat(exe);
  dat = dat.substr(0, dat.find_last_of('/') + 1) + "pico8.dat";
  FILE* f = std::fopen(dat.c_str(), "rb");
  if (!f) return {};
  char line[64] = {};
  const bool ok = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!ok) return {};
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  Console c;
  for (int i = 1; i < argc; ++i) c.args.emplace_back(argv[i]);
  write_args_log(c.args);
  for (size_t i = 0; i < c.args.size(); ++i) {
    if (c.args[i] == "-run" && i + 1 < c.args.size()) {
      c.cart = c.args[i + 1];
      c.screen = NAV_GAME;
    } else if (c.args[i] == "-splore") {
      c.screen = NAV_SPLORE;
    }
  }
  c.cart_readable = !c.cart.empty() && access(c.cart.c_str(), R_OK) == 0;
  if (std::string t = read_title(); !t.empty()) c.title = t;
  c.url = env_or("TINDRAL_DEMO_URL", c.url.c_str());
  if (const char* log = std::getenv("TINDRAL_DEMO_INPUT_LOG"))
    c.input_log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (!std::getenv("TINDRAL_DEMO_NO_NAVSTATE"))
    c.set_navstate = reinterpret_cast<void (*)(unsigned char)>(dlsym(RTLD_DEFAULT, "tindral_shim_set_navstate"));

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "demo console: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  const std::string mode_name = env_or("TINDRAL_DEMO_PRESENT", "texture");
  const Present mode = mode_name == "lock" ? Present::LOCK : mode_name == "surface" ? Present::SURFACE : Present::TEXTURE;
  const int window_size = mode == Present::SURFACE ? 256 : 512;
  SDL_Window* window = SDL_CreateWindow("demo console", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_size,
                                        window_size, 0);
  if (!window) {
    std::fprintf(stderr, "demo console: no window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  if (mode != Present::SURFACE) {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer) {
      SDL_RenderSetLogicalSize(renderer, W, H);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, W, H);
    }
    if (!renderer || !texture) {
      std::fprintf(stderr, "demo console: no renderer: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
  }
  c.beeper.open();
  std::printf("demo console: %zu arguments, presenting through %s\n", c.args.size(), mode_name.c_str());
  std::fflush(stdout);

  const int fps = std::atoi(env_or("TINDRAL_DEMO_FPS", "60").c_str());
  // Paced in nanoseconds from one start time: 60.0 frames a second, not 1000/60 ms (62.5).
  const Uint64 frame_ns = fps > 0 ? Uint64(1000000000) / Uint64(fps) : 0;
  const int event_scale = mode == Present::SURFACE ? window_size / W : 1;
  const Uint64 counter_hz = SDL_GetPerformanceFrequency();
  auto now_ns = [counter_hz] {
    const Uint64 c = SDL_GetPerformanceCounter();
    return (c / counter_hz) * 1000000000ull + (c % counter_hz) * 1000000000ull / counter_hz;
  };
  Uint64 next = now_ns();
  while (!c.quit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) c.handle(e, event_scale);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }

    int mx = 0, my = 0;
    c.mouse_buttons = SDL_GetMouseState(&mx, &my);
    if (renderer) {
      float lx = 0, ly = 0;
      SDL_RenderWindowToLogical(renderer, mx, my, &lx, &ly);
      mx = int(lx);
      my = int(ly);
    } else {
      mx /= event_scale;
      my /= event_scale;
    }
    c.mouse_x = mx < 0 ? 0 : mx > W - 1 ? W - 1 : mx;
    c.mouse_y = my < 0 ? 0 : my > H - 1 ? H - 1 : my;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    c.last_key_held = c.last_scancode > 0 && keys[c.last_scancode];
    c.mods = SDL_GetModState();
    c.report_navstate();
    c.draw();

    if (mode == Present::TEXTURE) {
      SDL_UpdateTexture(texture, nullptr, c.pixels, W * 4);
    } else if (mode == Present::LOCK) {
      void* dst = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture, nullptr, &dst, &pitch) == 0) {
        for (int y = 0; y < H; ++y) std::memcpy(static_cast<uint8_t*>(dst) + y * pitch, c.pixels + y * W, W * 4);
        SDL_UnlockTexture(texture);
      }
    }
    if (renderer) {
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    } else if (SDL_Surface* s = SDL_GetWindowSurface(window); s && s->format->BytesPerPixel == 4) {
      SDL_LockSurface(s);
      const int scale = s->w / W;
      for (int y = 0; y < H * scale && y < s->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < W * scale && x < s->w; ++x) {
          const uint32_t p = c.pixels[(y / scale) * W + x / scale];
          row[x] = SDL_MapRGB(s->format, uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
        }
      }
      SDL_UnlockSurface(s);
      SDL_UpdateWindowSurface(window);
    }
    ++c.frame;

    if (frame_ns > 0) {
      next += frame_ns;
      const Uint64 now = now_ns();
      if (next > now) {
        const struct timespec wait = {time_t((next - now) / 1000000000ull), long((next - now) % 1000000000ull)};
        nanosleep(&wait, nullptr);
      } else {
        next = now;
      }
    }
  }
  std::printf("demo console: quit after %u frames\n", c.frame);
  std::fflush(stdout);
  if (c.beeper.device) SDL_CloseAudioDevice(c.beeper.device);
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
