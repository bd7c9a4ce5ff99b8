#pragma once
// A list of observers of one kind of event on the machine. Each observer
// holds a Subscription; the list calls every live one in the order they
// subscribed, and an observer leaves by letting its Subscription go. So
// two observers never replace one another, and none outlives its owner.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pc {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> leave) : leave_(std::move(leave)) {}
  Subscription(Subscription&& other) noexcept : leave_(std::exchange(other.leave_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      end();
      leave_ = std::exchange(other.leave_, nullptr);
    }
    return *this;
  }
  ~Subscription() { end(); }

  // Leaves the list now.
  void end() {
    if (leave_) std::exchange(leave_, nullptr)();
  }

 private:
  std::function<void()> leave_;
};

template <typename... Args>
class Observers {
 public:
  using Handler = std::function<void(Args...)>;

  [[nodiscard]] Subscription subscribe(Handler handler) {
    const std::uint64_t id = ++last_id_;
    entries_->push_back({id, std::move(handler)});
    // The list may go first (at the end of the process): the subscription
    // then has nothing to leave.
    std::weak_ptr<std::vector<Entry>> list = entries_;
    return Subscription([list, id] {
      if (auto entries = list.lock()) std::erase_if(*entries, [id](const Entry& e) { return e.id == id; });
    });
  }

  // Calls every observer subscribed when the call begins and still
  // subscribed when its turn comes.
  void notify(Args... args) const {
    const std::vector<Entry> snapshot = *entries_;
    for (const Entry& e : snapshot)
      if (subscribed(e.id)) e.handler(args...);
  }

 private:
  struct Entry {
    std::uint64_t id;
    Handler handler;
  };
  bool subscribed(std::uint64_t id) const {
    for (const Entry& e : *entries_)
      if (e.id == id) return true;
    return false;
  }

  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  std::uint64_t last_id_ = 0;
};

}  // namespace pc
