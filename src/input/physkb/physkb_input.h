#pragma once
// "PhysKbInput": the engine's filter under the hub. It sees each key event that no UI element
// took, before the hub's default road, and hands it to the engine while the hub takes input;
// what the engine takes never reaches the default road.
#include "platform/input/events.h"
#include "platform/ui/node.h"
#include "platform/ui/node_ref.h"

namespace input {

class PhysKb;

class PhysKbInput : public platform::ui::Node {
 public:
  static constexpr const char* NODE_NAME = "PhysKbInput";
  explicit PhysKbInput(PhysKb* engine);

  // True when the engine took the key.
  bool filter(const platform::input::KeyEvent& e);

 protected:
  void on_enter_tree() override;

 private:
  platform::ui::NodeRef<PhysKb> engine_;
};

}  // namespace input
