// Game controllers: SDL's virtual joystick plus mapping strings, through the real SDL layer.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/input/events.h"
#include "platform/input/gamepads.h"
#include "platform/input/sdl_translate.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

using namespace platform;
using namespace platform::input;

namespace {

// Holds what the last rumble callback received; calls shows whether there was more than one.
struct RumbleLog {
  int calls = 0;
  Uint16 low = 0, high = 0;
};

// SDL passes back the userdata pointer set in attach(), here the fixture's rumble_. Returning 0
// tells SDL that the effect worked.
int SDLCALL record_rumble(void* userdata, Uint16 low, Uint16 high) {
  auto* r = static_cast<RumbleLog*>(userdata);
  ++r->calls;
  r->low = low;
  r->high = high;
  return 0;
}

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Drops whatever initialisation queued, so a test sees only the events it causes itself.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    // Runs while SDL is still up and the virtual devices still exist; SDL_Quit has to come last.
    Gamepads::close_all();
    // Counts down because detaching a joystick shifts the indices of those after it.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
    SDL_Quit();
  }

  // Attaches a pad SDL has no mapping for; returns its joystick index and GUID.
  int attach(const char* name, std::string& guid) {
    SDL_VirtualJoystickDesc d;
    // Fields not set below, such as the other callbacks, must be null and not stack garbage.
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    d.naxes = 6;
    d.nbuttons = 16;
    d.vendor_id = 0x1234;
    d.product_id = 0x5678;
    d.name = name;
    // SDL keeps this pointer as long as the device exists. TearDown detaches the device before the
    // fixture and its rumble_ are destroyed.
    d.userdata = &rumble_;
    d.Rumble = record_rumble;
    int index = SDL_JoystickAttachVirtualEx(&d);
    // A GUID prints as 32 hex digits, plus the terminating zero.
    char buf[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), buf, sizeof buf);
    guid = buf;
    return index;
  }

  // Drains the queue through the translator. finish() gets the same vector after the last event,
  // so whatever it adds belongs to this batch.
  std::vector<InputEvent> poll() {
    std::vector<InputEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) tr_.translate(e, out);
    tr_.finish(out);
    return out;
  }

  // Copies out the events of one type in their original order, so a test can ignore other kinds in
  // the same batch.
  template <typename T>
  static std::vector<T> only(const std::vector<InputEvent>& events) {
    std::vector<T> out;
    for (const auto& e : events) {
      if (const T* t = as<T>(e)) out.push_back(*t);
    }
    return out;
  }

  SdlInputTranslator tr_;
  RumbleLog rumble_;
};

// Takes one pad through its whole life: attached, mapped, used, rumbled, detached. The stages
// build on each other, and the device id from the connect event is used in all later ones.
TEST_F(GamepadTest, MappedVirtualPadSendsNamedButtonsAndAxes) {
  std::string guid;
  int index = attach("Tindral Test Pad", guid);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_EQ(guid.size(), 32u);
  // Clears the events of the attach itself, so the batch after add_mapping holds only what the
  // mapping caused.
  poll();
  EXPECT_FALSE(SDL_IsGameController(index));
  EXPECT_TRUE(Gamepads::connected().empty());

  // A mapping for an already connected pad makes it appear.
  EXPECT_EQ(Gamepads::add_mapping(guid + ",Tindral Test Pad,a:b0,b:b1,x:b2,y:b3,back:b4,start:b6,"
                                         "dpup:b11,dpdown:b12,leftx:a0,lefty:a1,lefttrigger:a4,platform:Linux,\r\n"),
            1);
  // The 1 above means a new mapping, and the trailing line break in the string did no harm. The
  // pad is announced through an event on the next poll.
  auto added = only<GamepadDeviceEvent>(poll());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].connected);
  EXPECT_EQ(added[0].guid, guid);
  EXPECT_EQ(added[0].name, "Tindral Test Pad");
  EXPECT_EQ(added[0].vendor, 0x1234);
  EXPECT_EQ(added[0].product, 0x5678);
  // This is SDL's instance id, which stays with the device, unlike the joystick index from
  // attach().
  int device = added[0].device;
  ASSERT_TRUE(Gamepads::is_connected(device));
  ASSERT_EQ(Gamepads::connected().size(), 1u);
  EXPECT_EQ(Gamepads::connected()[0].guid, guid);
  EXPECT_NE(Gamepads::info(device).info().find(guid), std::string::npos);

  // SDL finds only opened joysticks by instance id, so a result here also shows that the pad was
  // opened.
  SDL_Joystick* joy = SDL_JoystickFromInstanceID(device);
  ASSERT_NE(joy, nullptr);
  // Setting virtual state only stores it; SDL_PollEvent inside poll() updates the joysticks and
  // makes the events. Raw buttons 0, 3 and 11 are a, y and dpup in the mapping above.
  SDL_JoystickSetVirtualButton(joy, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(joy, 3, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(joy, 11, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joy, 0, -32768);
  // Half of the positive range, so lefty reads about 0.5; the tolerance below allows for dividing
  // by 32767 or 32768.
  SDL_JoystickSetVirtualAxis(joy, 1, 16384);
  auto events = poll();
  auto buttons = only<GamepadButtonEvent>(events);
  auto axes = only<GamepadAxisEvent>(events);
  std::vector<std::string> names;
  for (const auto& b : buttons) {
    EXPECT_EQ(b.device, device);
    EXPECT_TRUE(b.pressed);
    EXPECT_FALSE(b.swapped);
    names.push_back(b.button);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "y", "dpup"}));
  // Only a lower bound, since other mapped axes such as the trigger may report as well. The loop
  // therefore picks its two axes by name.
  ASSERT_GE(axes.size(), 2u);
  bool saw_leftx = false, saw_lefty = false;
  for (const auto& a : axes) {
    if (a.axis == "leftx") {
      saw_leftx = true;
      EXPECT_FLOAT_EQ(a.value, -1.0f);
    }
    if (a.axis == "lefty") {
      saw_lefty = true;
      EXPECT_NEAR(a.value, 0.5f, 0.001f);
    }
  }
  EXPECT_TRUE(saw_leftx && saw_lefty);
  EXPECT_TRUE(Gamepads::button_down(device, "a"));
  EXPECT_FALSE(Gamepads::button_down(device, "b"));
  // An unknown button name reads as not pressed, and an unknown device below reads as a centred
  // axis.
  EXPECT_FALSE(Gamepads::button_down(device, "nonsense"));
  EXPECT_FLOAT_EQ(Gamepads::axis(device, "leftx"), -1.0f);
  EXPECT_EQ(Gamepads::axis(device + 100, "leftx"), 0.0f);

  SDL_JoystickSetVirtualButton(joy, 0, SDL_RELEASED);
  buttons = only<GamepadButtonEvent>(poll());
  // y and dpup are still held and have not changed, so the release of a is the only button event.
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].button, "a");
  EXPECT_FALSE(buttons[0].pressed);

  // Rumble reaches the first pad, strengths scaled to SDL's range.
  EXPECT_TRUE(Gamepads::rumble(1.0f, 0.5f, 35));
  EXPECT_EQ(rumble_.calls, 1);
  EXPECT_EQ(rumble_.low, 65535);
  // 0.5 * 65535 is 32767.5, which has to round up; cutting it off would give 32767.
  EXPECT_EQ(rumble_.high, 32768);

  SDL_JoystickDetachVirtual(index);
  auto removed = only<GamepadDeviceEvent>(poll());
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_FALSE(removed[0].connected);
  EXPECT_EQ(removed[0].device, device);
  // The pad is already gone from SDL here, yet the removal event still has to carry its GUID.
  EXPECT_EQ(removed[0].guid, guid);
  EXPECT_TRUE(Gamepads::connected().empty());
  EXPECT_FALSE(Gamepads::rumble(1.0f, 1.0f, 35));
}

TEST_F(GamepadTest, SecondMappingOfAGuidReplacesTheFirst) {
  std::string guid;
  int index = attach("Remap Pad", guid);
  ASSERT_GE(index, 0);
  ASSERT_EQ(Gamepads::add_mapping(guid + ",Remap Pad,a:b0,b:b1,platform:Linux,"), 1);
  auto added = only<GamepadDeviceEvent>(poll());
  ASSERT_EQ(added.size(), 1u);
  int device = added[0].device;
  // 0 means an existing mapping was updated, where 1 meant a new one. The different platform field
  // does not keep it from taking effect.
  EXPECT_EQ(Gamepads::add_mapping(guid + ",Remap Pad,a:b1,b:b0,platform:Android,"), 0);
  EXPECT_NE(Gamepads::mapping_for_guid(guid).find("a:b1"), std::string::npos);
  poll();
  // Raw button 1 was b in the first mapping and is a in the second, so the name shows which one is
  // in force.
  SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(device), 1, SDL_PRESSED);
  auto buttons = only<GamepadButtonEvent>(poll());
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].button, "a");
  // Nothing announced twice.
  EXPECT_EQ(Gamepads::connected().size(), 1u);
}

TEST_F(GamepadTest, DatabaseFilesLoadAndBadLinesAreRefused) {
  auto db = fs::read_text(testsupport::shared_testdata("controllers/gamecontrollerdb.txt"));
  ASSERT_TRUE(db.has_value());
  LogCapture log;
  // 2258 mappings, two of them with the non-hex GUID "xinput": SDL takes nearly all.
  int accepted = Gamepads::add_mappings_from_text(*db);
  // A lower bound leaves room for the lines SDL refuses.
  EXPECT_GT(accepted, 2200);
  EXPECT_NE(Gamepads::mapping_for_guid("03000000c82d00001930000011010000").find("8BitDo 64"), std::string::npos);

  auto user = fs::read_text(testsupport::shared_testdata("controllers/ud_mattperrin_sdl_controllers.txt"));
  ASSERT_TRUE(user.has_value());
  EXPECT_GT(Gamepads::add_mappings_from_text(*user), 0);

  struct Bad {
    const char* line;
  };
  // No comma, empty, blanks only, and a GUID that is not hex: each gives -1.
  const Bad bad[] = {{"garbage"}, {""}, {"   "}, {"zz,Name"}};
  for (const auto& b : bad) EXPECT_EQ(Gamepads::add_mapping(b.line), -1) << b.line;
  EXPECT_TRUE(log.contains("Gamepads: "));
  // Loading a whole text skips comments, blank lines and lines without a comma, and counts 0
  // instead of reporting an error.
  EXPECT_EQ(Gamepads::add_mappings_from_text("# comment only\n\nno comma here\n"), 0);
}

// Uses no fixture: the builders look up SDL's enum numbers by name and need no running SDL.
TEST(GamepadEvents, BuiltEventsCarrySdlNumbers) {
  auto b = make_gamepad_button(3, "dpleft", true);
  EXPECT_EQ(b.index, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_FALSE(b.swapped);
  auto a = make_gamepad_axis(3, "righttrigger", 0.25f);
  EXPECT_EQ(a.index, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  EXPECT_EQ(describe(a), "gamepad 3 axis righttrigger 0.250");
}

}  // namespace
