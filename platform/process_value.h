#pragma once
// A value of the whole process that any thread may set and read (a hook, an owner
// window, an override of a setting): one lock, and readers get a copy.

#include <mutex>
#include <utility>

namespace orvi {

template <class T>
class ProcessValue {
public:
    void Set(T value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::move(value);
    }
    T Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    // The value; when it is empty, make()'s result is stored first.
    template <class Make>
    T GetOrMake(Make make) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!value_) value_ = make();
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace orvi
