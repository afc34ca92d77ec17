// Usage: android_instance_helper DATA [SOCKET]. Exit 0 when the running instance took DATA, 1 when
// not, 2 on bad usage.
#include "platform/android/instance_socket.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  const auto result = argc == 3 ? platform::android::hand_to_running_instance(argv[1], argv[2])
                                : platform::android::hand_to_running_instance(argv[1]);
  return result == platform::android::HandOver::TAKEN ? 0 : 1;
}
