#pragma once
// A weak reference to a node: it reads as null once the node is destroyed, so a screen can keep
// pointers to nodes it does not own (a focus neighbour, an open popup, the dialog it showed)
// without checking lifetimes by hand.
#include <memory>

namespace platform::ui {

template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node) { reset(node); }  // NOLINT: implicit, like a pointer

  void reset(T* node = nullptr) {
    ptr_ = node;
    life_ = node ? node->lifetime() : std::weak_ptr<const void>();
  }
  NodeRef& operator=(T* node) {
    reset(node);
    return *this;
  }

  // The node, or null once it is gone.
  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  // The node's lifetime handle (an owner for observers and deferred calls).
  const std::weak_ptr<const void>& lifetime() const { return life_; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace platform::ui
