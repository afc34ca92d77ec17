// Tindral's entry point. The boot screen and the main screen are not built yet: for now the app
// reports where its files live and exits.
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

int main() {
  platform::log("Tindral: data directory " + platform::paths::appdata_folder());
  platform::log("Tindral: public folder " + platform::paths::public_folder());
  platform::log("Tindral: the window and the console link are not built yet.");
  return 0;
}
