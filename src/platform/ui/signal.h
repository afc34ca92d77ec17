#pragma once
// Named notifications with observer lists. Observers are delivered at once, in subscription
// order; each observer names an owner through a weak handle, and an observer whose owner is gone
// is skipped and dropped. Emitting is safe while observers subscribe, unsubscribe, emit again or
// destroy the signal itself.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::ui {

// An owner that never goes away (for observers that live as long as the process).
std::weak_ptr<const void> forever();

// Anything that hands out its lifetime as a weak handle (nodes do).
template <class T>
concept HasLifetime = requires(const T& t) {
  { t.lifetime() } -> std::convertible_to<std::weak_ptr<const void>>;
};

template <class... Args>
class Signal {
 public:
  using Callback = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() {
    if (alive_) *alive_ = false;
  }

  // Returns an id for unsubscribe().
  std::uint64_t subscribe(std::weak_ptr<const void> owner, Callback cb) {
    std::uint64_t id = ++last_id_;
    slots_.push_back(Slot{std::move(owner), std::make_shared<Callback>(std::move(cb)), id, false});
    return id;
  }
  template <HasLifetime Owner>
  std::uint64_t subscribe(const Owner* owner, Callback cb) {
    return subscribe(owner ? owner->lifetime() : std::weak_ptr<const void>{}, std::move(cb));
  }

  void unsubscribe(std::uint64_t id) {
    for (auto& s : slots_)
      if (s.id == id) s.dead = true;
    compact();
  }
  // Drops every observer of this owner.
  void unsubscribe_owner(const std::weak_ptr<const void>& owner) {
    for (auto& s : slots_)
      if (!s.owner.owner_before(owner) && !owner.owner_before(s.owner)) s.dead = true;
    compact();
  }
  template <HasLifetime Owner>
  void unsubscribe_owner(const Owner* owner) {
    if (owner) unsubscribe_owner(owner->lifetime());
  }
  void clear() {
    for (auto& s : slots_) s.dead = true;
    compact();
  }

  // An observer of this owner is listed (and its owner still alive).
  bool has_owner(const std::weak_ptr<const void>& owner) const {
    for (const auto& s : slots_)
      if (!s.dead && !s.owner.expired() && !s.owner.owner_before(owner) && !owner.owner_before(s.owner)) return true;
    return false;
  }

  // Observers whose owner is still alive.
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& s : slots_)
      if (!s.dead && !s.owner.expired()) ++n;
    return n;
  }

  // Delivers to the observers subscribed before this call began.
  void emit(Args... args) {
    if (slots_.empty()) return;
    if (!alive_) alive_ = std::make_shared<bool>(true);
    std::shared_ptr<bool> alive = alive_;
    ++emitting_;
    const std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n && i < slots_.size(); ++i) {
      if (slots_[i].dead) continue;
      // Keeps the owner alive for the length of the call.
      std::shared_ptr<const void> keep = slots_[i].owner.lock();
      if (!keep) {
        slots_[i].dead = true;
        continue;
      }
      std::shared_ptr<Callback> cb = slots_[i].cb;  // the slot may move while the callback runs
      (*cb)(args...);
      if (!*alive) return;  // the signal was destroyed by the callback
    }
    --emitting_;
    compact();
  }
  void operator()(Args... args) { emit(std::forward<Args>(args)...); }

 private:
  struct Slot {
    std::weak_ptr<const void> owner;
    std::shared_ptr<Callback> cb;
    std::uint64_t id;
    bool dead;
  };
  void compact() {
    if (emitting_ > 0) return;
    std::erase_if(slots_, [](const Slot& s) { return s.dead || s.owner.expired(); });
  }

  std::vector<Slot> slots_;
  std::shared_ptr<bool> alive_;
  int emitting_ = 0;
  std::uint64_t last_id_ = 0;
};

}  // namespace platform::ui
