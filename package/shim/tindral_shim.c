/*
 * libtindralshim.so: preloaded into the console process (LD_PRELOAD), it stands between the
 * console and SDL2. It captures every presented 128x128 picture and writes it as a video packet
 * into <pipe dir>/pico8.vid, and turns the 8-byte input records read from <pipe dir>/pico8.in
 * into SDL events and into the answers of the SDL state queries.
 *
 * The pipe dir is $TINDRAL_PIPE_DIR, else "tmp" relative to the working directory.
 *
 * SDL is reached only through dlsym(RTLD_NEXT): the headers give types and constants, no symbol
 * of libSDL2 is linked. Nothing starts until the process calls one of the SDL functions below,
 * so shells and tools that inherit LD_PRELOAD from the console stay untouched.
 *
 * Threads: the console's own thread captures pictures and delivers queued input; the video
 * thread owns the video pipe (blocking open and writes); the input thread owns the input pipe
 * (blocking open and reads). Neither lock below is held across pipe I/O, so the console's frame
 * loop never waits for the app: frames are dropped while the app is not reading.
 */
#define _GNU_SOURCE
#include <SDL.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum {
  SCREEN = 128,
  PICTURE_BYTES = SCREEN * SCREEN * 4,
  HEADER_BYTES = 16,
  PACKET_BYTES = HEADER_BYTES + PICTURE_BYTES,
  RECORD_BYTES = 8,
  QUEUE_RECORDS = 1024,
  MAX_ROW_PIXELS = 8192,
  MAX_LOCKED = 8,
};

enum { REC_MOUSE = 1, REC_KEY = 2, REC_CHAR = 3 };

static const char SYNC_SEQ[11] = {'P', 'I', 'C', 'O', '8', 'S', 'Y', 'N', 'C', '_', '_'};

/* ---- the real SDL ------------------------------------------------------------------------ */

static struct {
  int (*UpdateTexture)(SDL_Texture*, const SDL_Rect*, const void*, int);
  int (*LockTexture)(SDL_Texture*, const SDL_Rect*, void**, int*);
  int (*LockTextureToSurface)(SDL_Texture*, const SDL_Rect*, SDL_Surface**);
  void (*UnlockTexture)(SDL_Texture*);
  void (*RenderPresent)(SDL_Renderer*);
  int (*UpdateWindowSurface)(SDL_Window*);
  int (*UpdateWindowSurfaceRects)(SDL_Window*, const SDL_Rect*, int);
  int (*PollEvent)(SDL_Event*);
  void (*PumpEvents)(void);
  int (*WaitEvent)(SDL_Event*);
  int (*WaitEventTimeout)(SDL_Event*, int);
  const Uint8* (*GetKeyboardState)(int*);
  SDL_Keymod (*GetModState)(void);
  Uint32 (*GetMouseState)(int*, int*);

  int (*QueryTexture)(SDL_Texture*, Uint32*, int*, int*, int*);
  int (*ConvertPixels)(int, int, Uint32, const void*, int, Uint32, void*, int);
  int (*PushEvent)(SDL_Event*);
  SDL_Keycode (*GetKeyFromScancode)(SDL_Scancode);
  SDL_Surface* (*GetWindowSurface)(SDL_Window*);
  int (*LockSurface)(SDL_Surface*);
  void (*UnlockSurface)(SDL_Surface*);
  SDL_Window* (*RenderGetWindow)(SDL_Renderer*);
  SDL_Renderer* (*GetRenderer)(SDL_Window*);
  Uint32 (*GetWindowID)(SDL_Window*);
  void (*GetWindowSize)(SDL_Window*, int*, int*);
  void (*RenderGetLogicalSize)(SDL_Renderer*, int*, int*);
  void (*RenderLogicalToWindow)(SDL_Renderer*, float, float, int*, int*);
  Uint32 (*GetTicks)(void);
} real;

static pthread_once_t resolve_once = PTHREAD_ONCE_INIT;

#define RESOLVE(field, name)              \
  do {                                    \
    void* sym = dlsym(RTLD_NEXT, name);   \
    memcpy(&real.field, &sym, sizeof sym); \
  } while (0)

static void resolve_real(void) {
  RESOLVE(UpdateTexture, "SDL_UpdateTexture");
  RESOLVE(LockTexture, "SDL_LockTexture");
  RESOLVE(LockTextureToSurface, "SDL_LockTextureToSurface");
  RESOLVE(UnlockTexture, "SDL_UnlockTexture");
  RESOLVE(RenderPresent, "SDL_RenderPresent");
  RESOLVE(UpdateWindowSurface, "SDL_UpdateWindowSurface");
  RESOLVE(UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
  RESOLVE(PollEvent, "SDL_PollEvent");
  RESOLVE(PumpEvents, "SDL_PumpEvents");
  RESOLVE(WaitEvent, "SDL_WaitEvent");
  RESOLVE(WaitEventTimeout, "SDL_WaitEventTimeout");
  RESOLVE(GetKeyboardState, "SDL_GetKeyboardState");
  RESOLVE(GetModState, "SDL_GetModState");
  RESOLVE(GetMouseState, "SDL_GetMouseState");
  RESOLVE(QueryTexture, "SDL_QueryTexture");
  RESOLVE(ConvertPixels, "SDL_ConvertPixels");
  RESOLVE(PushEvent, "SDL_PushEvent");
  RESOLVE(GetKeyFromScancode, "SDL_GetKeyFromScancode");
  RESOLVE(GetWindowSurface, "SDL_GetWindowSurface");
  RESOLVE(LockSurface, "SDL_LockSurface");
  RESOLVE(UnlockSurface, "SDL_UnlockSurface");
  RESOLVE(RenderGetWindow, "SDL_RenderGetWindow");
  RESOLVE(GetRenderer, "SDL_GetRenderer");
  RESOLVE(GetWindowID, "SDL_GetWindowID");
  RESOLVE(GetWindowSize, "SDL_GetWindowSize");
  RESOLVE(RenderGetLogicalSize, "SDL_RenderGetLogicalSize");
  RESOLVE(RenderLogicalToWindow, "SDL_RenderLogicalToWindow");
  RESOLVE(GetTicks, "SDL_GetTicks");
}

/* ---- link state ------------------------------------------------------------------------- */

static char vid_path[4096];
static char in_path[4096];

static atomic_uint navstate;
static atomic_uint master_state;
static atomic_uint volume_half = 128;
static atomic_uint echo_seq;

/* Console thread only. */
static uint8_t frame[PICTURE_BYTES];
static int have_frame;
static uint8_t row_buffer[MAX_ROW_PIXELS * 4];
static SDL_Renderer* last_renderer;
static SDL_Window* last_window;

/* The newest packet waiting for the video thread: replaced whole by each presented frame. */
static pthread_mutex_t slot_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t slot_cond = PTHREAD_COND_INITIALIZER;
static uint8_t slot[PACKET_BYTES];
static int slot_full;
static uint8_t outgoing[PACKET_BYTES];

/* Records read by the input thread, delivered on the console thread. */
static pthread_mutex_t queue_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queue_space = PTHREAD_COND_INITIALIZER;
static uint8_t queue[QUEUE_RECORDS][RECORD_BYTES];
static unsigned queue_head, queue_count;

/* What the injected input holds down (console thread only). */
static Uint8 injected_keys[SDL_NUM_SCANCODES];
static Uint8 merged_keys[SDL_NUM_SCANCODES];
static const Uint8* real_keys;
static int real_key_count;
static Uint16 last_record_mod;
static Uint16 injected_mod;
static int mouse_known;
static int mouse_x, mouse_y;
static Uint32 mouse_buttons;
static int taken_any;

static void log_line(const char* text) {
  fprintf(stderr, "tindral shim: %s\n", text);
}

static void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

/* A write into a pipe whose reader left raises SIGPIPE in the writing thread; the link threads
 * block it and take a pending one away, so the console never sees it. */
static void block_sigpipe(void) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, NULL);
}

static void discard_pending_sigpipe(void) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  struct timespec zero = {0, 0};
  while (sigtimedwait(&set, NULL, &zero) == SIGPIPE) {
  }
}

static int write_all(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    data += w;
    n -= (size_t)w;
  }
  return 0;
}

static void* video_thread(void* arg) {
  (void)arg;
  block_sigpipe();
  for (;;) {
    /* Blocks until the app opens its end for reading. */
    int fd = open(vid_path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      sleep_ms(500);
      continue;
    }
    log_line("video pipe open");
    for (;;) {
      pthread_mutex_lock(&slot_lock);
      while (!slot_full) pthread_cond_wait(&slot_cond, &slot_lock);
      memcpy(outgoing, slot, PACKET_BYTES);
      slot_full = 0;
      pthread_mutex_unlock(&slot_lock);
      if (write_all(fd, outgoing, PACKET_BYTES) != 0) break;
    }
    discard_pending_sigpipe();
    close(fd);
    log_line("video pipe closed by the app, reopening");
  }
  return NULL;
}

static void enqueue_record(const uint8_t* record) {
  pthread_mutex_lock(&queue_lock);
  while (queue_count == QUEUE_RECORDS) pthread_cond_wait(&queue_space, &queue_lock);
  memcpy(queue[(queue_head + queue_count) % QUEUE_RECORDS], record, RECORD_BYTES);
  queue_count++;
  pthread_mutex_unlock(&queue_lock);
}

static void* input_thread(void* arg) {
  (void)arg;
  block_sigpipe();
  uint8_t record[RECORD_BYTES];
  for (;;) {
    /* Blocks until the app opens its end for writing; the app opens this pipe first. */
    int fd = open(in_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      sleep_ms(500);
      continue;
    }
    log_line("input pipe open");
    size_t have = 0;
    for (;;) {
      ssize_t r = read(fd, record + have, RECORD_BYTES - have);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break; /* the app closed its end: reconnect */
      have += (size_t)r;
      if (have == RECORD_BYTES) {
        enqueue_record(record);
        have = 0;
      }
    }
    close(fd);
    log_line("input pipe closed by the app, reopening");
  }
  return NULL;
}

static pthread_once_t start_once = PTHREAD_ONCE_INIT;

static void start_link(void) {
  pthread_once(&resolve_once, resolve_real);
  const char* dir = getenv("TINDRAL_PIPE_DIR");
  if (!dir || !*dir) dir = "tmp";
  snprintf(vid_path, sizeof vid_path, "%s/pico8.vid", dir);
  snprintf(in_path, sizeof in_path, "%s/pico8.in", dir);

  pthread_t t;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  /* The input thread first: its open is the one the app waits on first. */
  if (pthread_create(&t, &attr, input_thread, NULL) != 0) log_line("cannot start the input thread");
  if (pthread_create(&t, &attr, video_thread, NULL) != 0) log_line("cannot start the video thread");
  pthread_attr_destroy(&attr);
}

static void ensure_started(void) {
  pthread_once(&start_once, start_link);
}

/* ---- hooks a console can find with dlsym(RTLD_DEFAULT, ...) ------------------------------- */

EXPORT void tindral_shim_set_navstate(unsigned char value) {
  atomic_store(&navstate, value);
}

EXPORT void tindral_shim_set_master_state(unsigned char value) {
  atomic_store(&master_state, value);
}

/* volume 0..510; the packet carries it halved. */
EXPORT void tindral_shim_set_volume(int volume) {
  if (volume < 0) volume = 0;
  if (volume > 510) volume = 510;
  atomic_store(&volume_half, (unsigned)volume / 2);
}

/* ---- pictures ----------------------------------------------------------------------------- */

/* Copies a picture of w x h pixels into `frame` as RGBA bytes. A picture larger than 128x128 is
 * taken when it is the same whole multiple in both directions (nearest sample of each block). */
static int capture_pixels(const void* pixels, int pitch, Uint32 format, int w, int h, int x0, int y0) {
  if (!pixels || !real.ConvertPixels) return 0;
  if (w <= 0 || h <= 0) return 0;
  if (x0 >= 0 && x0 + w <= SCREEN && y0 >= 0 && y0 + h <= SCREEN) {
    uint8_t* dst = frame + ((size_t)y0 * SCREEN + (size_t)x0) * 4;
    return real.ConvertPixels(w, h, format, pixels, pitch, SDL_PIXELFORMAT_RGBA32, dst, SCREEN * 4) == 0;
  }
  if (x0 != 0 || y0 != 0) return 0;
  if (w % SCREEN != 0 || h % SCREEN != 0 || w / SCREEN != h / SCREEN || w > MAX_ROW_PIXELS) return 0;
  const int scale = w / SCREEN;
  for (int y = 0; y < SCREEN; ++y) {
    const uint8_t* src = (const uint8_t*)pixels + (size_t)(y * scale + scale / 2) * (size_t)pitch;
    if (real.ConvertPixels(w, 1, format, src, pitch, SDL_PIXELFORMAT_RGBA32, row_buffer, w * 4) != 0) return 0;
    uint8_t* dst = frame + (size_t)y * SCREEN * 4;
    for (int x = 0; x < SCREEN; ++x) memcpy(dst + x * 4, row_buffer + (size_t)(x * scale + scale / 2) * 4, 4);
  }
  return 1;
}

static void capture_texture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  Uint32 format = 0;
  int w = 0, h = 0;
  if (!real.QueryTexture || real.QueryTexture(texture, &format, NULL, &w, &h) != 0) return;
  int ok;
  if (rect && !(rect->x == 0 && rect->y == 0 && rect->w == w && rect->h == h)) {
    if (w != SCREEN || h != SCREEN) return;
    ok = capture_pixels(pixels, pitch, format, rect->w, rect->h, rect->x, rect->y);
  } else {
    ok = capture_pixels(pixels, pitch, format, w, h, 0, 0);
  }
  if (ok) have_frame = 1;
}

static void submit_frame(void) {
  if (!have_frame) return;
  const unsigned echo = atomic_load(&echo_seq);
  pthread_mutex_lock(&slot_lock);
  memcpy(slot, SYNC_SEQ, sizeof SYNC_SEQ);
  slot[11] = (uint8_t)atomic_load(&navstate);
  slot[12] = (uint8_t)atomic_load(&master_state);
  slot[13] = (uint8_t)atomic_load(&volume_half);
  slot[14] = (uint8_t)(echo & 0xff);
  slot[15] = (uint8_t)(echo >> 8);
  memcpy(slot + HEADER_BYTES, frame, PICTURE_BYTES);
  slot_full = 1;
  pthread_cond_signal(&slot_cond);
  pthread_mutex_unlock(&slot_lock);
}

/* Streaming textures locked by the console, so that their pixels can be read at unlock. */
static struct {
  SDL_Texture* texture;
  void* pixels;
  int pitch;
  SDL_Rect rect;
  int has_rect;
} locked[MAX_LOCKED];

static void remember_lock(SDL_Texture* texture, const SDL_Rect* rect, void* pixels, int pitch) {
  int free_slot = -1;
  for (int i = 0; i < MAX_LOCKED; ++i) {
    if (locked[i].texture == texture || (free_slot < 0 && !locked[i].texture)) free_slot = i;
    if (locked[i].texture == texture) break;
  }
  if (free_slot < 0) return;
  locked[free_slot].texture = texture;
  locked[free_slot].pixels = pixels;
  locked[free_slot].pitch = pitch;
  locked[free_slot].has_rect = rect != NULL;
  if (rect) locked[free_slot].rect = *rect;
}

/* ---- input -------------------------------------------------------------------------------- */

static Uint16 held_modifiers(void) {
  static const struct { SDL_Scancode code; Uint16 mod; } table[] = {
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
      {SDL_SCANCODE_LCTRL, KMOD_LCTRL},   {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
      {SDL_SCANCODE_LALT, KMOD_LALT},     {SDL_SCANCODE_RALT, KMOD_RALT},
      {SDL_SCANCODE_LGUI, KMOD_LGUI},     {SDL_SCANCODE_RGUI, KMOD_RGUI},
  };
  Uint16 mod = 0;
  for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i)
    if (injected_keys[table[i].code]) mod |= table[i].mod;
  return mod;
}

static void refresh_keyboard_state(void) {
  if (!real_keys && real.GetKeyboardState) real_keys = real.GetKeyboardState(&real_key_count);
  for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
    Uint8 r = (real_keys && i < real_key_count) ? real_keys[i] : 0;
    merged_keys[i] = (Uint8)(r | injected_keys[i]);
  }
}

static Uint32 current_window_id(void) {
  if (!last_window && last_renderer && real.RenderGetWindow) last_window = real.RenderGetWindow(last_renderer);
  return (last_window && real.GetWindowID) ? real.GetWindowID(last_window) : 0;
}

/* Screen pixel (0..127) to the window coordinates the console's SDL would report. */
static void screen_to_window(int sx, int sy, int* wx, int* wy) {
  SDL_Renderer* renderer = last_renderer;
  if (!renderer && last_window && real.GetRenderer) renderer = real.GetRenderer(last_window);
  int lw = 0, lh = 0;
  if (renderer && real.RenderGetLogicalSize) real.RenderGetLogicalSize(renderer, &lw, &lh);
  if (renderer && lw > 0 && lh > 0 && real.RenderLogicalToWindow) {
    real.RenderLogicalToWindow(renderer, ((float)sx + 0.5f) * (float)lw / SCREEN,
                               ((float)sy + 0.5f) * (float)lh / SCREEN, wx, wy);
    return;
  }
  int ww = 0, wh = 0;
  if (last_window && real.GetWindowSize) real.GetWindowSize(last_window, &ww, &wh);
  if (ww <= 0 || wh <= 0) {
    *wx = sx;
    *wy = sy;
    return;
  }
  *wx = (sx * ww + ww / 2) / SCREEN;
  *wy = (sy * wh + wh / 2) / SCREEN;
}

static void push(SDL_Event* event) {
  if (real.PushEvent) real.PushEvent(event);
}

/* Key and character records are numbered by the app: each new one is the last plus one, 0
 * skipped, and after a pipe reset it writes its unacknowledged ones again. So only a number just
 * ahead of the last one taken is new; one at or behind it was taken already, and one further ahead
 * is none the app made (garbage, or a replay of another session). Neither of those may move the
 * count, or the user's own next keys would read as old ones and be dropped. The first record taken
 * after start sets the count, as the app's counter runs on across console restarts. */
enum { SEQ_WINDOW = 16 };

static int is_next_record(unsigned seq) {
  if (seq == 0) return 0;
  if (!taken_any) return 1;
  const unsigned ahead = (seq - atomic_load(&echo_seq)) & 0xffffu;
  return ahead >= 1 && ahead <= SEQ_WINDOW;
}

static void deliver_key(const uint8_t* r) {
  const SDL_Scancode code = (SDL_Scancode)r[1];
  const int pressed = r[2] != 0;
  injected_keys[code] = (Uint8)pressed;
  last_record_mod = (Uint16)(r[4] | (r[5] << 8));
  injected_mod = (Uint16)(held_modifiers() | last_record_mod);
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = current_window_id();
  e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = r[3] ? 1 : 0;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = real.GetKeyFromScancode ? real.GetKeyFromScancode(code) : SDLK_UNKNOWN;
  e.key.keysym.mod = (Uint16)(injected_mod | (real.GetModState ? real.GetModState() : 0));
  push(&e);
}

static void deliver_char(const uint8_t* r) {
  const unsigned c = r[1];
  if (c == 0) return;
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = current_window_id();
  /* Character codes are Latin-1: one or two UTF-8 bytes. */
  if (c < 0x80) {
    e.text.text[0] = (char)c;
  } else {
    e.text.text[0] = (char)(0xc0 | (c >> 6));
    e.text.text[1] = (char)(0x80 | (c & 0x3f));
  }
  push(&e);
}

static void deliver_mouse(const uint8_t* r) {
  int wx, wy;
  screen_to_window(r[1] < SCREEN ? r[1] : SCREEN - 1, r[2] < SCREEN ? r[2] : SCREEN - 1, &wx, &wy);
  const Uint32 buttons = r[3] & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK);
  const Uint32 window_id = current_window_id();
  if (!mouse_known || wx != mouse_x || wy != mouse_y) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.state = mouse_buttons; /* buttons change after the move */
    e.motion.x = wx;
    e.motion.y = wy;
    e.motion.xrel = mouse_known ? wx - mouse_x : 0;
    e.motion.yrel = mouse_known ? wy - mouse_y : 0;
    mouse_x = wx;
    mouse_y = wy;
    mouse_known = 1;
    push(&e);
  }
  static const struct { Uint32 mask; Uint8 button; } table[] = {
      {SDL_BUTTON_LMASK, SDL_BUTTON_LEFT}, {SDL_BUTTON_MMASK, SDL_BUTTON_MIDDLE}, {SDL_BUTTON_RMASK, SDL_BUTTON_RIGHT}};
  for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i) {
    const Uint32 mask = table[i].mask;
    if ((buttons & mask) == (mouse_buttons & mask)) continue;
    const int down = (buttons & mask) != 0;
    if (down) mouse_buttons |= mask; else mouse_buttons &= ~mask;
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id;
    e.button.button = table[i].button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = wx;
    e.button.y = wy;
    push(&e);
  }
}

/* Moves every queued record into SDL's event queue, in order, on the console thread. */
static void deliver_input(void) {
  uint8_t batch[64][RECORD_BYTES];
  int delivered_any = 0;
  for (;;) {
    unsigned n = 0;
    pthread_mutex_lock(&queue_lock);
    while (n < 64 && queue_count > 0) {
      memcpy(batch[n++], queue[queue_head], RECORD_BYTES);
      queue_head = (queue_head + 1) % QUEUE_RECORDS;
      queue_count--;
    }
    if (n > 0) pthread_cond_broadcast(&queue_space);
    pthread_mutex_unlock(&queue_lock);
    if (n == 0) break;
    for (unsigned i = 0; i < n; ++i) {
      const uint8_t* r = batch[i];
      if (r[0] == REC_MOUSE) {
        deliver_mouse(r);
        continue;
      }
      if (r[0] != REC_KEY && r[0] != REC_CHAR) continue;
      const unsigned seq = (unsigned)(r[6] | (r[7] << 8));
      if (!is_next_record(seq)) continue;
      if (r[0] == REC_KEY) deliver_key(r); else deliver_char(r);
      atomic_store(&echo_seq, seq);
      taken_any = 1;
    }
    delivered_any = 1;
  }
  if (delivered_any || real_keys) refresh_keyboard_state();
}

/* ---- the interposed SDL functions --------------------------------------------------------- */

EXPORT int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  ensure_started();
  if (!real.UpdateTexture) return -1;
  const int rc = real.UpdateTexture(texture, rect, pixels, pitch);
  if (rc == 0) capture_texture(texture, rect, pixels, pitch);
  return rc;
}

EXPORT int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch) {
  ensure_started();
  if (!real.LockTexture) return -1;
  const int rc = real.LockTexture(texture, rect, pixels, pitch);
  if (rc == 0 && pixels && pitch) remember_lock(texture, rect, *pixels, *pitch);
  return rc;
}

EXPORT int SDL_LockTextureToSurface(SDL_Texture* texture, const SDL_Rect* rect, SDL_Surface** surface) {
  ensure_started();
  if (!real.LockTextureToSurface) return -1;
  const int rc = real.LockTextureToSurface(texture, rect, surface);
  if (rc == 0 && surface && *surface) remember_lock(texture, rect, (*surface)->pixels, (*surface)->pitch);
  return rc;
}

EXPORT void SDL_UnlockTexture(SDL_Texture* texture) {
  ensure_started();
  for (int i = 0; i < MAX_LOCKED; ++i) {
    if (locked[i].texture != texture) continue;
    capture_texture(texture, locked[i].has_rect ? &locked[i].rect : NULL, locked[i].pixels, locked[i].pitch);
    locked[i].texture = NULL;
    break;
  }
  if (real.UnlockTexture) real.UnlockTexture(texture);
}

EXPORT void SDL_RenderPresent(SDL_Renderer* renderer) {
  ensure_started();
  if (renderer != last_renderer) {
    last_renderer = renderer;
    last_window = NULL;
  }
  submit_frame();
  if (real.RenderPresent) real.RenderPresent(renderer);
}

static void capture_window_surface(SDL_Window* window) {
  if (window != last_window) {
    last_window = window;
    last_renderer = NULL;
  }
  SDL_Surface* s = real.GetWindowSurface ? real.GetWindowSurface(window) : NULL;
  if (!s || !s->format) return;
  const int must_lock = SDL_MUSTLOCK(s);
  if (must_lock && (!real.LockSurface || real.LockSurface(s) != 0)) return;
  if (capture_pixels(s->pixels, s->pitch, s->format->format, s->w, s->h, 0, 0)) have_frame = 1;
  if (must_lock && real.UnlockSurface) real.UnlockSurface(s);
  submit_frame();
}

EXPORT int SDL_UpdateWindowSurface(SDL_Window* window) {
  ensure_started();
  capture_window_surface(window);
  return real.UpdateWindowSurface ? real.UpdateWindowSurface(window) : -1;
}

EXPORT int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int numrects) {
  ensure_started();
  capture_window_surface(window);
  return real.UpdateWindowSurfaceRects ? real.UpdateWindowSurfaceRects(window, rects, numrects) : -1;
}

EXPORT void SDL_PumpEvents(void) {
  ensure_started();
  if (real.PumpEvents) real.PumpEvents();
  deliver_input();
}

EXPORT int SDL_PollEvent(SDL_Event* event) {
  ensure_started();
  deliver_input();
  return real.PollEvent ? real.PollEvent(event) : 0;
}

EXPORT int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  ensure_started();
  if (!real.WaitEventTimeout || !real.GetTicks) return 0;
  const Uint32 start = real.GetTicks();
  /* Short slices, so that records arriving while the console waits are delivered. */
  for (;;) {
    deliver_input();
    int slice = 10;
    if (timeout >= 0) {
      const int left = timeout - (int)(real.GetTicks() - start);
      if (left <= 0) return real.WaitEventTimeout(event, 0);
      if (left < slice) slice = left;
    }
    const int rc = real.WaitEventTimeout(event, slice);
    if (rc) return rc;
  }
}

EXPORT int SDL_WaitEvent(SDL_Event* event) {
  return SDL_WaitEventTimeout(event, -1);
}

EXPORT const Uint8* SDL_GetKeyboardState(int* numkeys) {
  pthread_once(&resolve_once, resolve_real);
  refresh_keyboard_state();
  if (numkeys) *numkeys = SDL_NUM_SCANCODES;
  return merged_keys;
}

EXPORT SDL_Keymod SDL_GetModState(void) {
  pthread_once(&resolve_once, resolve_real);
  const SDL_Keymod r = real.GetModState ? real.GetModState() : KMOD_NONE;
  return (SDL_Keymod)(r | injected_mod);
}

EXPORT Uint32 SDL_GetMouseState(int* x, int* y) {
  pthread_once(&resolve_once, resolve_real);
  int rx = 0, ry = 0;
  const Uint32 r = real.GetMouseState ? real.GetMouseState(&rx, &ry) : 0;
  if (x) *x = mouse_known ? mouse_x : rx;
  if (y) *y = mouse_known ? mouse_y : ry;
  return r | mouse_buttons;
}
