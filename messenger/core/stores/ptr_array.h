#pragma once
// CPtrArrayEx: the locked record array that every store (and every list of windows)
// keeps its elements in; CNvUIntArray: a list of user sequence numbers; and three small
// helpers (CThreadParam, PumpMessages, IsAllDigits).
//
// Elements are std::shared_ptr: the array shares ownership, so a reader that still holds
// an element after the array was emptied keeps a live object. Every operation takes the
// array's lock (a recursive mutex, so a callback may use the same array again) and
// releases it before returning, also when a callback throws. Several arrays may share one
// lock (a store with several arrays, a room and its members).
//
// Lookups scan from the newest element back, so among equal elements the newest wins.
// An array built with a key function also keeps an index by key, for lookups in constant
// time (FindByKey); the index follows every add and removal made through the array. The
// key of an element must not change while it is in an indexed array. The index also
// answers the duplicate test of Add (one hash insert per element); an array without a key
// function keeps a set of element addresses for it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/messages.h"

namespace orvi {

using RecordLock = std::recursive_mutex;
using RecordGuard = std::unique_lock<RecordLock>;

// A text of a store (the version of its list) kept under the store's own lock.
class StoreText {
public:
    explicit StoreText(std::shared_ptr<RecordLock> lock) : lock_(std::move(lock)) {}
    std::string Get() const {
        RecordGuard g(*lock_);
        return text_;
    }
    void Set(std::string text) {
        RecordGuard g(*lock_);
        text_ = std::move(text);
    }

private:
    std::shared_ptr<RecordLock> lock_;
    std::string text_;
};

template <class T>
class CPtrArrayEx {
public:
    using Ptr = std::shared_ptr<T>;
    using KeyFn = std::int64_t (*)(const T&);

    // lock: the lock to use (shared with other arrays), or null for a lock of its own.
    // keyOf: the key of an element for the index, or null for no index.
    explicit CPtrArrayEx(std::shared_ptr<RecordLock> lock = nullptr, KeyFn keyOf = nullptr)
        : lock_(lock ? std::move(lock) : std::make_shared<RecordLock>()), keyOf_(keyOf) {}
    CPtrArrayEx(const CPtrArrayEx&) = delete;
    CPtrArrayEx& operator=(const CPtrArrayEx&) = delete;

    // Appends the element; a null element or one already present is refused. The test
    // and the append run under one lock, so two threads never add one element twice.
    // Always 0.
    int Add(Ptr element) {
        if (!element) return 0;
        RecordGuard g(*lock_);
        if (keyOf_) {
            auto placed = index_.try_emplace(keyOf_(*element), element);
            if (!placed.second) {
                // Another element of that key is indexed (or this one): the rare case of
                // equal keys, answered by a scan.
                if (placed.first->second == element || ContainsLocked(element.get())) return 0;
                placed.first->second = element;  // the newest of its key
            }
        } else if (!members_.insert(element.get()).second) {
            return 0;
        }
        items_.push_back(std::move(element));
        return 0;
    }

    // Room for n elements in all, so that a large load grows nothing on the way.
    void Reserve(std::size_t n) {
        RecordGuard g(*lock_);
        items_.reserve(n);
        if (keyOf_)
            index_.reserve(n);
        else
            members_.reserve(n);
    }

    // The element (compared by address), scanning from the newest; with remove set that
    // entry is taken out of the array. Null for a null element or one not present.
    Ptr Find(const T* element, bool remove = false) {
        if (!element) return nullptr;
        RecordGuard g(*lock_);
        if (!keyOf_ && !members_.count(element)) return nullptr;
        for (std::size_t i = items_.size(); i-- > 0;) {
            if (items_[i].get() == element) {
                Ptr found = items_[i];
                if (remove) RemoveIndexLocked(i);
                return found;
            }
        }
        return nullptr;
    }
    Ptr Find(const Ptr& element, bool remove = false) { return Find(element.get(), remove); }

    // Calls fn(const Ptr&) for indexes 0 up to the count read when the call began (an
    // element removed meanwhile ends the walk early). The result of fn is ignored; an
    // exception from fn ends the walk quietly.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        RecordGuard g(*lock_);
        const std::size_t n = items_.size();
        try {
            for (std::size_t i = 0; i < n && i < items_.size(); ++i) {
                Ptr e = items_[i];  // fn may remove it from the array
                fn(e);
            }
        } catch (...) {
        }
    }

    // The newest element for which pred(const T&) is true, or null; with remove set it is
    // taken out of the array (the element itself lives on in the returned pointer). An
    // exception from pred ends the scan with null.
    template <class Pred>
    Ptr FindIf(Pred&& pred, bool remove = false) {
        RecordGuard g(*lock_);
        try {
            for (std::size_t i = items_.size(); i-- > 0;) {
                if (pred(static_cast<const T&>(*items_[i]))) {
                    Ptr found = items_[i];
                    if (remove) RemoveIndexLocked(i);
                    return found;
                }
            }
        } catch (...) {
        }
        return nullptr;
    }
    template <class Pred>
    Ptr FindIf(Pred&& pred) const {
        return const_cast<CPtrArrayEx*>(this)->FindIf(std::forward<Pred>(pred), false);
    }

    // The element with the key (indexed arrays only; null without an index).
    Ptr FindByKey(std::int64_t key) const {
        if (!keyOf_) return nullptr;
        RecordGuard g(*lock_);
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second;
    }
    // Runs fn(const T&) on the element with the key under the array's lock, without
    // handing out a reference to it; false when there is none (indexed arrays only).
    template <class Fn>
    bool VisitByKey(std::int64_t key, Fn&& fn) const {
        if (!keyOf_) return false;
        RecordGuard g(*lock_);
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        fn(static_cast<const T&>(*it->second));
        return true;
    }
    // Takes the element with the key out of the array and returns it.
    Ptr RemoveByKey(std::int64_t key) {
        if (!keyOf_) return nullptr;
        RecordGuard g(*lock_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        Ptr found = it->second;
        for (std::size_t i = items_.size(); i-- > 0;)
            if (items_[i] == found) {
                RemoveIndexLocked(i);
                break;
            }
        return found;
    }

    // Takes every element for which pred(const T&) is true out of the array in one pass
    // (the others keep their order) and returns them in array order.
    template <class Pred>
    std::vector<Ptr> RemoveIf(Pred&& pred) {
        RecordGuard g(*lock_);
        std::vector<Ptr> removed;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (pred(static_cast<const T&>(*items_[i]))) {
                removed.push_back(std::move(items_[i]));
            } else {
                if (kept != i) items_[kept] = std::move(items_[i]);
                ++kept;
            }
        }
        items_.resize(kept);
        if (removed.empty()) return removed;
        if (!keyOf_) {
            for (const Ptr& e : removed) members_.erase(e.get());
            return removed;
        }
        // Keys whose indexed element went: another element of that key, if any, takes its
        // place (the newest), found in one pass over what is left.
        std::unordered_set<std::int64_t> vacated;
        for (const Ptr& e : removed) {
            auto it = index_.find(keyOf_(*e));
            if (it != index_.end() && it->second == e) {
                index_.erase(it);
                vacated.insert(keyOf_(*e));
            }
        }
        if (!vacated.empty() && !items_.empty())
            for (const Ptr& e : items_) {
                const std::int64_t k = keyOf_(*e);
                if (vacated.count(k)) index_[k] = e;
            }
        return removed;
    }

    // The element at the index, or null when the index is out of range. Takes the lock
    // (cheap; recursive inside callbacks), so it is safe on any thread.
    Ptr GetAt(std::ptrdiff_t index) const {
        RecordGuard g(*lock_);
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
        return items_[static_cast<std::size_t>(index)];
    }
    int GetCount() const {
        RecordGuard g(*lock_);
        return static_cast<int>(items_.size());
    }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return GetCount() == 0; }

    // Empties the array. Records still held by readers stay alive.
    void RemoveAll() {
        RecordGuard g(*lock_);
        items_.clear();
        members_.clear();
        index_.clear();
    }

    // A copy of the element pointers in array order.
    std::vector<Ptr> Snapshot() const {
        RecordGuard g(*lock_);
        return items_;
    }

    // Sorts in place; before(a, b) answers whether a belongs before b. Elements that
    // neither belongs before keep their order (as an insertion sort would leave them).
    template <class Before>
    void Sort(Before&& before) {
        RecordGuard g(*lock_);
        std::stable_sort(items_.begin(), items_.end(),
                         [&](const Ptr& a, const Ptr& b) { return before(*a, *b); });
    }

    // Runs fn(T&) on the element under the array's lock; false when it is not present.
    template <class Fn>
    bool Modify(const T* element, Fn&& fn) {
        if (!element) return false;
        RecordGuard g(*lock_);
        if (!ContainsLocked(element)) return false;
        fn(*const_cast<T*>(element));
        return true;
    }
    template <class Fn>
    bool ModifyByKey(std::int64_t key, Fn&& fn) {
        RecordGuard g(*lock_);
        Ptr e = FindByKey(key);
        if (!e) return false;
        fn(*e);
        return true;
    }

    // The array's lock: hold it to read several fields of its elements consistently.
    RecordGuard Guard() const { return RecordGuard(*lock_); }
    const std::shared_ptr<RecordLock>& GetLock() const { return lock_; }

private:
    // Whether the element is in the array (the lock held).
    bool ContainsLocked(const T* element) const {
        if (!keyOf_) return members_.count(element) != 0;
        auto it = index_.find(keyOf_(*element));
        if (it == index_.end()) return false;
        if (it->second.get() == element) return true;
        for (const Ptr& e : items_)
            if (e.get() == element) return true;
        return false;
    }

    void RemoveIndexLocked(std::size_t i) {
        Ptr e = items_[i];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!keyOf_) {
            members_.erase(e.get());
            return;
        }
        const std::int64_t k = keyOf_(*e);
        auto it = index_.find(k);
        if (it == index_.end() || it->second != e) return;
        // Another element with the same key, if any, takes its place (the newest).
        for (std::size_t j = items_.size(); j-- > 0;)
            if (keyOf_(*items_[j]) == k) {
                it->second = items_[j];
                return;
            }
        index_.erase(it);
    }

    std::shared_ptr<RecordLock> lock_;
    KeyFn keyOf_;
    std::vector<Ptr> items_;
    std::unordered_set<const T*> members_;  // arrays without a key function
    std::unordered_map<std::int64_t, Ptr> index_;
};

// A list of user sequence numbers (room members, referrers, selections). No lock: each
// list is used on one thread, or under the lock of the record that holds it.
class CNvUIntArray {
public:
    using value_type = unsigned int;

    CNvUIntArray() = default;
    CNvUIntArray(std::initializer_list<unsigned int> values) : values_(values) {}

    // Appends the value unless present. The index of the appended value, or 0 when the
    // value was already there (an append at index 0 also gives 0).
    int AddUnique(unsigned int value);
    // Splits the text at ',' and appends each number not yet present, in text order.
    // Always true. An empty text, or an empty piece, adds nothing (never a user 0).
    bool AddFromText(std::string_view text);
    // Same count, and every value of this array occurs in the other.
    bool SameSet(const CNvUIntArray& other) const;

    int Add(unsigned int value) {
        values_.push_back(value);
        return static_cast<int>(values_.size()) - 1;
    }
    // Index of the first occurrence, or -1.
    int Find(unsigned int value) const;
    bool Contains(unsigned int value) const { return Find(value) >= 0; }
    // Removes the first occurrence; false when absent.
    bool RemoveValue(unsigned int value);
    void RemoveAt(int index);
    void RemoveAll() { values_.clear(); }
    int GetSize() const { return static_cast<int>(values_.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return values_.empty(); }
    unsigned int GetAt(int index) const { return values_.at(static_cast<std::size_t>(index)); }
    unsigned int operator[](int index) const { return GetAt(index); }
    const std::vector<unsigned int>& Values() const { return values_; }
    std::vector<unsigned int>::const_iterator begin() const { return values_.begin(); }
    std::vector<unsigned int>::const_iterator end() const { return values_.end(); }
    bool operator==(const CNvUIntArray& o) const { return values_ == o.values_; }

private:
    std::vector<unsigned int> values_;
};

// Parameter block of a worker thread. It owns its text: whoever receives the block
// frees everything with it.
class CThreadParam {
public:
    CThreadParam() = default;
    CThreadParam(WindowHandle owner, std::string text, int value)
        : owner(std::move(owner)), text(std::move(text)), value(value) {}
    virtual ~CThreadParam();

    WindowHandle owner;  // owner window; empty by default
    std::string text;    // empty by default
    int value = 0;
};

// Runs every call waiting for the UI thread (the stand-in of the thread's message queue)
// and returns; never waits. Does nothing off the UI thread or without a dispatcher.
void PumpMessages();

// True when the text is not empty and every character is '0' to '9'.
bool IsAllDigits(std::string_view text);

}  // namespace orvi
