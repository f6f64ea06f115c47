#pragma once
// A game object's book of what it started (timers, tweens): entries under keys, in the order they
// were added, each holding its object weakly so the book never keeps one alive. Each owner keeps its
// own rules for looking keys up and taking entries out; the book sweeps out the entries of objects
// that are gone as it grows, so it stays within about twice its live size.

#include "platform/core/Value.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace mvlibrary {

template <class T>
class WeakBook {
public:
    using Entries = std::vector<std::pair<mv::Value, std::weak_ptr<T>>>;

    Entries& entries() { return entries_; }
    const Entries& entries() const { return entries_; }

    void add(mv::Value key, const std::shared_ptr<T>& item) {
        if (entries_.size() >= pruneAt_) {
            std::erase_if(entries_, [](const auto& e) { return e.second.expired(); });
            pruneAt_ = std::max<std::size_t>(8, entries_.size() * 2);
        }
        entries_.emplace_back(std::move(key), item);
    }

    // The objects that still exist, in book order.
    std::vector<std::shared_ptr<T>> live() const {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(entries_.size());
        for (const auto& [key, weak] : entries_) {
            if (auto item = weak.lock()) out.push_back(std::move(item));
        }
        return out;
    }

private:
    Entries entries_;
    std::size_t pruneAt_ = 8;
};

}  // namespace mvlibrary
