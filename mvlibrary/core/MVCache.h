#pragma once
// Object pools: bounded first-in, first-out pools of spare objects that an owner puts aside and takes
// back instead of making new ones, one pool per id of the owner.

#include "platform/core/Value.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace mvlibrary {

class ObjectCache final : public mv::Object {
public:
    explicit ObjectCache(std::size_t size) : size_(size) {}
    std::string_view typeName() const override { return "MVCache.cache"; }

    // True when the object is in the pool afterwards: already there (not added twice) or added;
    // false when the pool is full. Membership is asked first, so a full pool still accepts what it
    // holds.
    bool addObjectToCache(const mv::Value& object);
    // The oldest object, taken out; nil when the pool is empty.
    mv::Value getObjectFromCache();
    // Calls `callback` for each pooled object, oldest first (when given), then empties the pool.
    void cleanupCache(const std::function<void(const mv::Value&)>& callback = {});

    std::size_t size() const { return size_; }
    const std::deque<mv::Value>& objects() const { return objects_; }

private:
    std::size_t size_;
    std::deque<mv::Value> objects_;
};

using ObjectCachePtr = std::shared_ptr<ObjectCache>;

// The pools of one owner, by id (any value but nil).
class CacheOwner {
public:
    static constexpr std::size_t kDefaultSize = 10;

    // A new pool under the id, replacing the one it had.
    ObjectCachePtr addCacheForId(const mv::Value& id, std::size_t size = kDefaultSize);
    // The id's pool, made with the default size when missing.
    ObjectCachePtr getCacheForId(const mv::Value& id);
    bool addObjectToCacheId(const mv::Value& id, const mv::Value& object);
    mv::Value getObjectFromCacheId(const mv::Value& id);
    // Cleans the id's pool; makes none when there is none.
    void cleanupCacheId(const mv::Value& id, const std::function<void(const mv::Value&)>& callback = {});
    void cleanupAllCaches(const std::function<void(const mv::Value&)>& callback = {});

    // The pool of the id, or null; nothing made.
    ObjectCachePtr findCache(const mv::Value& id) const;

private:
    std::vector<std::pair<mv::Value, ObjectCachePtr>> caches_;
};

// The module value of "mvlibrary.MVCache" (the global `MVCache`).
class MVCache final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVCache"; }
    static ObjectCachePtr newCache(std::size_t size = CacheOwner::kDefaultSize) {
        return std::make_shared<ObjectCache>(size);
    }
};

}  // namespace mvlibrary
