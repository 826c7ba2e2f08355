// A model's list of observers: whoever shows the model subscribes a
// callback, and the model calls every callback when it changes. The
// subscription is an object; when it goes (the window that made it is
// destroyed) the callback goes with it, whichever of the two lives longer.
//
//   struct GosubList { Observers<> Changed; ... };
//   Subscription s = rows.Changed.Subscribe([this] { Repaint(); });
//   rows.Changed.Notify();   // calls Repaint()
//
// Plain C++ on one thread: a callback may subscribe or unsubscribe others
// (or itself) while the list is being notified.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace talvoc {

// Ends its subscription when destroyed (or reset); move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

template <typename... Args>
class Observers {
 public:
  Observers() = default;
  // A model's observers belong to it: a copy of the model starts with none.
  Observers(const Observers&) : Observers() {}
  Observers& operator=(const Observers&) { return *this; }

  [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> callback) {
    const uint64_t id = list_->nextId++;
    list_->entries.push_back({id, std::move(callback)});
    return Subscription([weak = std::weak_ptr<List>(list_), id] {
      if (const auto list = weak.lock()) list->Remove(id);
    });
  }

  // Calls every callback subscribed when the call began and still subscribed.
  void Notify(Args... args) const {
    const std::shared_ptr<List> list = list_;  // lives on if a callback destroys the model
    ++list->depth;
    const size_t count = list->entries.size();
    for (size_t i = 0; i < count; ++i) {
      // A copy: a callback may add entries, which can move the list.
      const std::function<void(Args...)> callback = list->entries[i].callback;
      if (callback) callback(args...);
    }
    if (--list->depth == 0) list->Compact();
  }

  size_t Count() const {
    size_t n = 0;
    for (const Entry& e : list_->entries) n += e.callback ? 1 : 0;
    return n;
  }

 private:
  struct Entry {
    uint64_t id;
    std::function<void(Args...)> callback;
  };
  struct List {
    std::vector<Entry> entries;
    uint64_t nextId = 1;
    int depth = 0;  // notifications under way
    void Remove(uint64_t id) {
      for (Entry& e : entries)
        if (e.id == id) e.callback = nullptr;
      if (depth == 0) Compact();
    }
    void Compact() { std::erase_if(entries, [](const Entry& e) { return !e.callback; }); }
  };
  std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace talvoc
