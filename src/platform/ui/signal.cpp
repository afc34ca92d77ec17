/*
 * Hands out weak handles to one static token kept by the process.
 */
#include "platform/ui/signal.h"

namespace platform::ui {

std::weak_ptr<const void> forever() {
  static const std::shared_ptr<const int> token = std::make_shared<const int>(0);
  return token;
}

}  // namespace platform::ui
