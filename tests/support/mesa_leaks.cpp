// Mesa's software driver keeps allocations of its compiler and LLVM after a context ends, and
// unloads itself, so LeakSanitizer sees anonymous leaks. Keep the driver loaded (its frames then
// have names) and leave its own allocations out of the leak report.
#include <dlfcn.h>

#include <initializer_list>

namespace {
const bool kDriverPinned = [] {
  for (const char* lib : {"libglapi.so.0", "libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                          "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"}) {
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
  return true;
}();
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libEGL_mesa\n"
         "leak:libglapi\n"
         "leak:libicuuc\n";
}
