// The hub's update notice: the once-a-day check at set-up and the dialog it opens.
#include "platform/android/bridge.h"
#include "platform/net/interfaces.h"
#include "platform/net/url_open.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/update_check.h"
#include "runtime/update_dialog.h"
#include "runtime/video_streamer.h"

namespace runtime {

bool PicoVideoStreamer::_is_version_newer(const std::string& local, const std::string& remote) {
  return UpdateCheck::is_version_newer(local, remote);
}

void PicoVideoStreamer::_check_for_updates() {
  auto* check = find_as<UpdateCheck>(UpdateCheck::NODE_NAME);
  if (!check) {
    check = add_child(std::make_unique<UpdateCheck>([this](const std::string& tag, const std::string& link) {
      auto* t = tree();
      if (!t) return;
      auto opener = options_.open_url;
      auto* dialog = t->push_window(std::make_unique<UpdateDialog>(
          [opener](const std::string& url) {
            if (opener)
              opener(url);
            else
              platform::open_url(url);
          }));
      dialog->setup(tag, link);
      // The dialog is modal and takes every key, controller and back event while it is open, so
      // neither the hub's own input nor its unhandled roads see any until it has closed.
      if (PicoBootManager::get_setting("settings", "haptic_enabled").as_bool(false)) {
        if (auto* b = platform::android::bridge()) b->vibrate(50, 1.0f);
      }
    }));
  }
  check->start(platform::list_network_interfaces());
}

}  // namespace runtime
