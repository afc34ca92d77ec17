// Which devices are game controllers and which player each one is.
#include <gtest/gtest.h>

#include "input/controller_utils.h"

namespace {

using input::ControllerUtils;
using platform::input::GamepadInfo;

// Roles and the ignore list are static state of ControllerUtils, so they are cleared on both sides
// of each test; otherwise a role set in one test would reorder the pads of the next. order()
// reduces the controllers found to their device numbers, which makes a whole ordering comparable
// in one check.
struct Roles : ::testing::Test {
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    ControllerUtils::controller_assignments.clear();
    ControllerUtils::ignored_devices_by_user.clear();
  }
  static GamepadInfo pad(int device, const std::string& name) { return GamepadInfo{device, name, "", 0, 0}; }
  static std::vector<int> order(const std::vector<GamepadInfo>& devices) {
    std::vector<int> out;
    for (const auto& d : ControllerUtils::get_real_controllers(devices)) out.push_back(d.device);
    return out;
  }
};

TEST_F(Roles, SystemDevicesAreNeverControllersInAnyLetterCase) {
  const struct {
    const char* name;
    bool system;
  } cases[] = {
      {"uinput-fpc", true},         {"UINPUT-FPC Touch", true},  {"Virtual Controller", true},
      {"goodix accelerometer", true}, {"Gyro Sensor", true},     {"sec_touchscreen", true},
      {"qwerty KEYPAD", true},      {"Pen STYLUS", true},        {"Xbox 360 Controller", false},
      {"8BitDo SN30 Pro", false},
  };
  // Each name goes through three calls that have to agree: the ignore test, the connected test and
  // the filtered list.
  for (const auto& c : cases) {
    EXPECT_EQ(ControllerUtils::is_system_ignored(pad(1, c.name)), c.system) << c.name;
    EXPECT_EQ(ControllerUtils::is_real_controller_connected({pad(1, c.name)}), !c.system) << c.name;
    EXPECT_EQ(order({pad(1, c.name)}).size(), c.system ? 0u : 1u) << c.name;
  }
  // Two ignored devices together still do not add up to a controller.
  EXPECT_FALSE(ControllerUtils::is_real_controller_connected({pad(1, "virtual"), pad(2, "uinput-fpc")}));
}

TEST_F(Roles, RolesAreKeyedByTheLowerCasedName) {
  // The device numbers differ and the names differ only in case, so a shared role can come only
  // from the lower-cased name.
  const GamepadInfo a = pad(1, "8BitDo Pro 2"), b = pad(2, "8bitdo pro 2");
  ControllerUtils::set_controller_role(a, ControllerUtils::ROLE_P2);
  EXPECT_EQ(ControllerUtils::get_controller_role(b), ControllerUtils::ROLE_P2) << "the same pad twice shares one role";
  EXPECT_EQ(ControllerUtils::controller_assignments.count("8bitdo pro 2"), 1u);

  ControllerUtils::ignored_devices_by_user = {"old pad"};
  EXPECT_EQ(ControllerUtils::get_controller_role(pad(3, "Old Pad")), ControllerUtils::ROLE_DISABLED);
  EXPECT_FALSE(ControllerUtils::is_real_controller_connected({pad(3, "Old Pad")}));
  ControllerUtils::set_controller_role(pad(3, "Old Pad"), ControllerUtils::ROLE_P1);
  EXPECT_EQ(ControllerUtils::get_controller_role(pad(3, "OLD PAD")), ControllerUtils::ROLE_P1)
      << "a chosen role wins over the user's ignore list";
  // Written straight into the map, as loaded settings could be, because 7 is none of the roles.
  ControllerUtils::controller_assignments["odd"] = 7;
  EXPECT_EQ(ControllerUtils::get_controller_role(pad(4, "Odd")), ControllerUtils::ROLE_AUTO)
      << "a value the settings file should not hold counts as no choice";
}

TEST_F(Roles, PlayerOrderIsP1ThenAutoThenP2) {
  const std::vector<GamepadInfo> three_auto = {pad(10, "pad a"), pad(11, "pad b"), pad(12, "pad c")};
  EXPECT_EQ(order(three_auto), (std::vector<int>{10, 11, 12})) << "connection order; the second is player 2";

  // Device 0 is not in the list: the role reaches device 12 through the name "pad c" alone.
  ControllerUtils::set_controller_role(pad(0, "pad c"), ControllerUtils::ROLE_P1);
  ControllerUtils::set_controller_role(pad(0, "pad a"), ControllerUtils::ROLE_P2);
  // Pad c (12) is P1, pad b (11) has no choice and stays in the middle, and pad a (10) is P2, so
  // connection order is fully reversed.
  EXPECT_EQ(order(three_auto), (std::vector<int>{12, 11, 10}));
  ControllerUtils::set_controller_role(pad(0, "pad b"), ControllerUtils::ROLE_DISABLED);
  // A disabled pad drops out of the list and the others keep their places.
  EXPECT_EQ(order(three_auto), (std::vector<int>{12, 10}));
  // The virtual device comes first in the list but takes no player's place.
  EXPECT_EQ(order({pad(1, "virtual gamepad"), pad(2, "pad c")}), (std::vector<int>{2}));
}

}  // namespace
