#pragma once
// GL names (textures, programs) whose owners died, kept until the renderer that made them deletes
// them at its next frame: owners may die where no context is current. Names of another renderer
// generation are dropped (their context is gone). Never destroyed, so owners held by static
// objects can still queue at exit.
#include <mutex>
#include <vector>

namespace platform::gfx {

class GlNameQueue {
 public:
  void queue(unsigned id, unsigned context) {
    if (id == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    names_.push_back({id, context});
  }
  void take(unsigned context, std::vector<unsigned>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& n : names_)
      if (n.context == context) out.push_back(n.id);
    names_.clear();
  }

 private:
  struct Name {
    unsigned id;
    unsigned context;
  };
  std::mutex mutex_;
  std::vector<Name> names_;
};

}  // namespace platform::gfx
