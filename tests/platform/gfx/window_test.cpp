// The frame driver and window services on the offscreen driver; the NullRenderer's records.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gl_test_support.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"

using namespace platform;
using namespace platform::gfx;
using namespace platform::window;
namespace in = platform::input;

namespace {

class WindowTest : public gltest::GlFixture {};

TEST_F(WindowTest, FrameRunsQueueEventsFrameAndDrawInOrder) {
  std::vector<std::string> order;
  window_->set_event_sink([&](in::InputEvent& e) {
    order.push_back("event " + in::describe(e));
    // True marks the event as consumed; for the quit this keeps the loop going, so step_frame
    // still returns true.
    return true;
  });
  window_->set_frame_callback([&](double) { order.push_back("frame"); });
  window_->set_draw_callback([&](Renderer&) { order.push_back("draw"); });
  ASSERT_TRUE(window_->step_frame());  // settles start-up events
  order.clear();
  platform::sleep_ms(20);  // past the 60 Hz swap slot of the frame just drawn
  // The sources are filled in another order than they are served: the quit goes into SDL's queue
  // after the key is injected, yet is expected ahead of it, and the queued call comes before both.
  platform::post_to_ui([&] { order.push_back("queued"); });
  window_->inject(in::make_key("A", true, 0, U'a'));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  ASSERT_TRUE(window_->step_frame());  // the sink consumed the quit
  const std::vector<std::string> want = {"queued", "event quit", "event key A down scancode=4 mods=0 char=97", "frame",
                                         "draw"};
  EXPECT_EQ(order, want);
}

// Once a quit goes unconsumed the state sticks: the second step gets no new quit and still returns
// false, and run() leaves without waiting for one.
TEST_F(WindowTest, UnconsumedQuitEndsTheLoop) {
  window_->set_event_sink([](in::InputEvent&) { return false; });
  window_->inject(in::QuitEvent{});
  EXPECT_FALSE(window_->step_frame());
  EXPECT_TRUE(window_->quitting());
  EXPECT_FALSE(window_->step_frame());
  EXPECT_EQ(window_->run(), 0);  // returns at once
}

// The first frame has no predecessor and reports 0. The 250 ms gap comes through whole as 0.250,
// so a pause of that length is not clamped.
TEST_F(WindowTest, DtFollowsTheClock) {
  ManualClock clock(5000);
  platform::set_clock(&clock);
  std::vector<double> dts;
  window_->set_frame_callback([&](double dt) { dts.push_back(dt); });
  window_->step_frame();
  clock.advance_ms(20);
  window_->step_frame();
  clock.advance_ms(250);
  window_->step_frame();
  // Takes the local clock out of global use before it is destroyed, and ahead of the ASSERT, which
  // may leave the test early.
  platform::set_clock(nullptr);
  ASSERT_EQ(dts.size(), 3u);
  EXPECT_EQ(dts[0], 0.0);
  EXPECT_NEAR(dts[1], 0.020, 1e-6);
  EXPECT_NEAR(dts[2], 0.250, 1e-6);
}

// Frames are drawn only when something changed; what counts as a change for the driver itself.
TEST_F(WindowTest, DrawsOnlyFramesWithAChange) {
  bool scene_changed = false;
  // Reading the flag also clears it, so one scene change asks for one redraw instead of one in
  // every later frame.
  window_->set_redraw_query([&] { return std::exchange(scene_changed, false); });
  window_->set_event_sink([](in::InputEvent&) { return true; });
  auto tex = Texture::create(2, 2);
  auto prog = ShaderProgram::create("p", "void main(){}");
  for (int i = 0; i < 4; ++i) window_->step_frame();  // start-up events and the first frame
  const long settled = window_->frames_drawn();
  for (int i = 0; i < 4; ++i) window_->step_frame();
  EXPECT_EQ(window_->frames_drawn(), settled) << "unchanged frames neither draw nor swap";

  // 2 × 2 texels of 4 bytes: the first byte is 255 and the other 15 are zero.
  const std::uint8_t px[16] = {255};
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the scene says it changed", [&] { scene_changed = true; }},
      {"a texture's pixels changed", [&] { tex->update(px, sizeof px); }},
      {"a shader value changed", [&] { prog->set_uniform("strength", 0.25f); }},
      {"a call was queued for the UI thread", [] { platform::post_to_ui([] {}); }},
      {"an input event", [&] { window_->inject(in::make_key("A", true)); }},
  };
  // Each change must cost exactly one drawn frame: up to three steps may pass until the counter
  // moves, then three more must leave it at before + 1.
  for (const auto& c : cases) {
    const long before = window_->frames_drawn();
    c.change();
    // Drawn at the latest once the swap slot of the previous frame has come.
    for (int i = 0; i < 3 && window_->frames_drawn() == before; ++i) window_->step_frame();
    EXPECT_EQ(window_->frames_drawn(), before + 1) << c.what;
    for (int i = 0; i < 3; ++i) window_->step_frame();
    EXPECT_EQ(window_->frames_drawn(), before + 1) << "and nothing after: " << c.what;
  }
  const long before = window_->frames_drawn();
  // 0.25 is the value the shader case in the table has already set, so this check depends on that
  // case having run.
  prog->set_uniform("strength", 0.25f);
  platform::wake_ui();
  for (int i = 0; i < 3; ++i) window_->step_frame();
  EXPECT_EQ(window_->frames_drawn(), before) << "the same shader value and a bare wake-up change nothing";
}

TEST_F(WindowTest, AMinimisedWindowDrawsNothingButTakesInput) {
  // With a scene that always asks for a redraw, a frame counter that stands still can only come
  // from the window being hidden.
  window_->set_redraw_query([] { return true; });  // a scene that changes every frame
  int keys = 0;
  window_->set_event_sink([&](in::InputEvent& e) {
    keys += in::is<in::KeyEvent>(e);
    return true;
  });
  window_->step_frame();
  auto window_event = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    // The event has to carry the window's SDL id, which is found through the window whose GL
    // context is current.
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&e);
  };
  // Minimised and hidden are tried in turn, each undone by its own counterpart (restored, shown),
  // so the second pass starts from a visible window again.
  for (Uint8 hide : {Uint8(SDL_WINDOWEVENT_MINIMIZED), Uint8(SDL_WINDOWEVENT_HIDDEN)}) {
    window_event(hide);
    window_->step_frame();
    const long hidden_at = window_->frames_drawn();
    keys = 0;
    for (int i = 0; i < 4; ++i) {
      // Alternates key down (i = 0, 2) and key up (i = 1, 3); both count as key events, hence 4.
      window_->inject(in::make_key("A", i % 2 == 0));
      window_->step_frame();
    }
    EXPECT_EQ(window_->frames_drawn(), hidden_at) << "nothing drawn while hidden (event " << int(hide) << ")";
    EXPECT_EQ(keys, 4) << "input still arrives";
    window_event(hide == SDL_WINDOWEVENT_MINIMIZED ? SDL_WINDOWEVENT_RESTORED : SDL_WINDOWEVENT_SHOWN);
    for (int i = 0; i < 3; ++i) window_->step_frame();
    EXPECT_GT(window_->frames_drawn(), hidden_at) << "drawn again once shown";
  }
}

TEST_F(WindowTest, OrientationRequestsSwapTheSides) {
  window_->set_size(200, 100);
  ASSERT_EQ(window_->width(), 200);
  struct Step {
    Orientation o;
    int w, h;
  };
  // The steps build on each other: Sensor follows a portrait step and keeps its 100 × 200, while
  // ReverseLandscape swaps back to 200 × 100. The sizes are read without a step_frame in between.
  const Step steps[] = {
      {Orientation::Landscape, 200, 100}, {Orientation::Portrait, 100, 200}, {Orientation::ReversePortrait, 100, 200},
      {Orientation::Sensor, 100, 200},    {Orientation::ReverseLandscape, 200, 100},
  };
  for (const auto& s : steps) {
    window_->request_orientation(s.o);
    EXPECT_EQ(window_->width(), s.w) << int(s.o);
    EXPECT_EQ(window_->height(), s.h) << int(s.o);
  }
}

TEST_F(WindowTest, ResizeReachesTheSinkAndTheViewport) {
  std::vector<in::WindowResizedEvent> sizes;
  window_->set_event_sink([&](in::InputEvent& e) {
    // as() gives null for other event types, so only resizes are collected. Returning false leaves
    // them unconsumed, and the new size must still reach the renderer.
    if (auto* r = in::as<in::WindowResizedEvent>(e)) sizes.push_back(*r);
    return false;
  });
  int drawn_w = 0;
  window_->set_draw_callback([&](Renderer& r) { drawn_w = r.width(); });
  window_->set_size(80, 48);
  window_->step_frame();
  // Only the last size is compared, which leaves room for earlier resize events. drawn_w starts at
  // 0, so 80 also proves that the draw callback ran in the same step.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().width, 80);
  EXPECT_EQ(sizes.back().height, 48);
  EXPECT_EQ(drawn_w, 80);
}

TEST_F(WindowTest, SystemKeyboardAndPointerState) {
  EXPECT_EQ(window_->system_keyboard_height(), 0);
  window_->show_system_keyboard();
  EXPECT_TRUE(window_->system_keyboard_visible());
  window_->hide_system_keyboard();
  EXPECT_FALSE(window_->system_keyboard_visible());
  // Typing still works on the desktop while the keyboard is hidden.
  EXPECT_TRUE(SDL_IsTextInputActive());
  // The height is stored apart from visibility: it reads back as 300 although the keyboard was
  // hidden just above.
  window_->set_system_keyboard_height(300);
  EXPECT_EQ(window_->system_keyboard_height(), 300);
  window_->set_pointer_shape(PointerShape::PointingHand);
  window_->set_pointer_visible(false);
  // Hiding the pointer does not reset its shape.
  EXPECT_EQ(window_->pointer_shape(), PointerShape::PointingHand);
  EXPECT_FALSE(window_->pointer_visible());
  EXPECT_GT(window_->screen_dpi(), 0.0f);
}

// The fixture's window is still alive here, so a second create() must return null. It also means
// that each test has to release its window before the next one can open its own.
TEST_F(WindowTest, OnlyOneWindowAtATime) {
  EXPECT_EQ(AppWindow::current(), window_.get());
  EXPECT_EQ(AppWindow::create(), nullptr);
}

TEST(NullRenderer, RecordsItemsInWindowPixelsWithClipAndProgram) {
  NullRenderer r;
  auto tex = Texture::create(4, 4);
  auto prog = ShaderProgram::create("p", "void main(){}");
  r.begin_frame(100, 50);
  // Coordinates are scaled, then offset: the rect at (1, 1) sized 3 × 3 is recorded at (1 * 2 +
  // 10, 1 * 2 + 5) = (12, 7) sized 6 × 6, and the clip becomes (10, 5) sized 20 × 20.
  r.push_transform(Transform2D{{10, 5}, {2, 2}});
  r.push_clip(Rect(0, 0, 10, 10));
  r.fill_rect(Rect(1, 1, 3, 3), Color(1, 0, 0, 0.5f));
  r.push_program(prog.get());
  r.draw_texture(*tex, Rect(0, 0, 4, 4));
  r.pop_program();
  r.pop_clip();
  r.pop_transform();
  // Drawn after all the pops, so it is recorded with the whole 100 × 50 frame as its clip and no
  // program.
  r.draw_nine_patch(*tex, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), Sides::all(1));
  r.end_frame();
  const auto& items = r.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, NullRenderer::Kind::FillRect);
  EXPECT_EQ(items[0].rect, Rect(12, 7, 6, 6));
  EXPECT_EQ(items[0].clip, Rect(10, 5, 20, 20));
  EXPECT_EQ(items[0].color.a, 0.5f);
  EXPECT_EQ(items[1].kind, NullRenderer::Kind::Texture);
  EXPECT_EQ(items[1].program, prog.get());
  EXPECT_EQ(items[1].texture, tex.get());
  EXPECT_EQ(items[2].kind, NullRenderer::Kind::NinePatch);
  EXPECT_EQ(items[2].clip, Rect(0, 0, 100, 50));
  EXPECT_EQ(items[2].program, nullptr);
  // Beginning a frame drops the records of the previous one, so items() has to be read before
  // that.
  r.begin_frame(100, 50);
  EXPECT_TRUE(r.items().empty());
}

// The leading 0 in these formats is the source string's number and must not be taken for the line;
// a message without a place gets -1.
TEST(ShaderLog, LineNumbersOfTheCommonCompilerFormats) {
  struct Case {
    const char* log;
    int line;
  };
  const Case cases[] = {
      {"0:4(22): error: syntax error, unexpected '*'", 4},         // Mesa
      {"ERROR: 0:17: 'foo' : undeclared identifier", 17},         // Adreno, glslang
      {"0(9) : error C0000: syntax error", 9},                     // NVIDIA
      {"warning: something without a place", -1},
  };
  for (const auto& c : cases) {
    auto lines = parse_shader_log(c.log);
    ASSERT_EQ(lines.size(), 1u) << c.log;
    EXPECT_EQ(lines[0].line, c.line) << c.log;
  }
  // The blank line and the final newline add no entries, leaving "a" and "b".
  EXPECT_EQ(parse_shader_log("a\n\nb\n").size(), 2u);
}

}  // namespace
