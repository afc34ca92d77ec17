#pragma once
// The launcher as the main screen's node "runcmd": drives RunPicoCmd once per displayed frame.
#include "platform/ui/node.h"
#include "runtime/run_pico_cmd.h"

#include <memory>

namespace runtime {

class RunPicoCmdNode : public platform::ui::Node {
 public:
  RunPicoCmdNode(LauncherHub* hub, RunPicoCmd::Hooks hooks) : Node("runcmd"), cmd_(hub, std::move(hooks)) {}
  RunPicoCmd& cmd() { return cmd_; }

 protected:
  void process(double) override { cmd_.frame_step(); }

 private:
  RunPicoCmd cmd_;
};

}  // namespace runtime
