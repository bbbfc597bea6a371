#pragma once
// Items 0, 1, 2 ... made on worker threads ahead of one consumer that takes them in order.
// The consumer makes an item itself when no worker has started it yet, so with no workers the
// items are made one after the other on the consumer's thread, exactly as a plain loop would.
// Workers run at most `ahead` items beyond the one the consumer waits for, which bounds the
// memory of the items made but not yet taken.
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

template <typename T>
class OrderedPool {
 public:
  // make(index, slot): slot 0 is the consumer, 1..workers the worker threads, so that each
  // caller can keep state of its own (one slot never runs two items at once).
  using Make = std::function<T(int index, int slot)>;

  OrderedPool(int count, int workers, int ahead, Make make)
      : count_(count), ahead_(ahead < 1 ? 1 : ahead), make_(std::move(make)) {
    for (int w = 1; w <= workers && w <= count; ++w) threads_.emplace_back([this, w] { Work(w); });
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Stops the workers after the items they are making; items not taken are dropped.
  ~OrderedPool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // Item `index`, which must be the one after the item taken last (0 first). An exception
  // thrown while making it is thrown here. While a worker makes it, the consumer makes later
  // items rather than wait idle.
  T Take(int index) {
    std::unique_lock<std::mutex> lock(mu_);
    taking_ = index;
    changed_.notify_all();  // the window moved on
    for (;;) {
      if (auto it = done_.find(index); it != done_.end()) {
        Done d = std::move(it->second);
        done_.erase(it);
        lock.unlock();
        if (d.error) std::rethrow_exception(d.error);
        return std::move(d.value);
      }
      if (next_ == index) {
        ++next_;
        lock.unlock();
        return make_(index, 0);
      }
      if (next_ < count_ && next_ < index + ahead_) {
        MakeNext(lock, 0);
        continue;
      }
      changed_.wait(lock);
    }
  }

 private:
  struct Done {
    T value{};
    std::exception_ptr error;
  };

  // Makes the first item nobody has started and files it; called and returns with the lock held.
  void MakeNext(std::unique_lock<std::mutex>& lock, int slot) {
    const int index = next_++;
    lock.unlock();
    Done d;
    try {
      d.value = make_(index, slot);
    } catch (...) {
      d.error = std::current_exception();
    }
    lock.lock();
    done_.emplace(index, std::move(d));
    changed_.notify_all();
  }

  void Work(int slot) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < taking_ + ahead_; });
      if (stop_ || next_ >= count_) return;
      MakeNext(lock, slot);
    }
  }

  const int count_;
  const int ahead_;
  Make make_;
  std::mutex mu_;
  std::condition_variable changed_;
  int next_ = 0;    // the first item nobody has started
  int taking_ = 0;  // the item the consumer takes (or took) last
  bool stop_ = false;
  std::map<int, Done> done_;
  std::vector<std::thread> threads_;
};

}  // namespace qm
