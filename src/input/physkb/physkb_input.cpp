#include "input/physkb/physkb_input.h"

#include "input/physkb/physkb.h"
#include "runtime/video_streamer.h"

namespace input {

PhysKbInput::PhysKbInput(PhysKb* engine) : Node(NODE_NAME), engine_(engine) {}

void PhysKbInput::on_enter_tree() {
  auto* hub = dynamic_cast<runtime::PicoVideoStreamer*>(parent());
  if (!hub) return;
  // The hub may outlive this node (and the other way round at teardown): the hook asks for the
  // node through its lifetime and never touches the hub when it goes.
  std::weak_ptr<const void> life = lifetime();
  hub->physical_key_filter = [this, life](const platform::input::KeyEvent& e) {
    return !life.expired() && filter(e);
  };
}

bool PhysKbInput::filter(const platform::input::KeyEvent& e) {
  PhysKb* engine = engine_.get();
  if (!engine || !engine->hub_takes_input()) return false;
  return engine->handle_key(e);
}

}  // namespace input
