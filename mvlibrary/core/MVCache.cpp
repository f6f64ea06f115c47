/*
 * Keeps spare objects in bounded queues, one per id. An owner finds a pool by comparing ids in
 * turn, so an id needs only equality. Adding or taking through an unknown id makes an empty pool
 * first, while the cleanup calls make none.
 */
#include "mvlibrary/core/MVCache.h"

#include "platform/core/Modules.h"

#include <algorithm>

namespace mvlibrary {

bool ObjectCache::addObjectToCache(const mv::Value& object) {
    if (std::find(objects_.begin(), objects_.end(), object) != objects_.end()) return true;
    // With size 2 holding A and B, C is refused but A still gives true; after A is taken out, C
    // fits.
    if (objects_.size() >= size_) return false;
    objects_.push_back(object);
    return true;
}

mv::Value ObjectCache::getObjectFromCache() {
    if (objects_.empty()) return {};
    mv::Value oldest = std::move(objects_.front());
    objects_.pop_front();
    return oldest;
}

void ObjectCache::cleanupCache(const std::function<void(const mv::Value&)>& callback) {
    // Taken out first, so a callback that pools an object again starts a fresh pool.
    std::deque<mv::Value> objects;
    objects.swap(objects_);
    if (callback)
        for (const mv::Value& object : objects)
            callback(object);
}

ObjectCachePtr CacheOwner::findCache(const mv::Value& id) const {
    for (const auto& [key, cache] : caches_)
        if (key == id) return cache;
    return nullptr;
}

ObjectCachePtr CacheOwner::addCacheForId(const mv::Value& id, std::size_t size) {
    auto cache = std::make_shared<ObjectCache>(size);
    for (auto& [key, existing] : caches_) {
        if (key == id) {
            // The old pool is dropped without cleanup, so its objects reach no callback; a holder
            // of its pointer keeps using it apart from this owner.
            existing = cache;
            return cache;
        }
    }
    caches_.emplace_back(id, cache);
    return cache;
}

ObjectCachePtr CacheOwner::getCacheForId(const mv::Value& id) {
    if (ObjectCachePtr cache = findCache(id)) return cache;
    return addCacheForId(id);
}

bool CacheOwner::addObjectToCacheId(const mv::Value& id, const mv::Value& object) {
    return getCacheForId(id)->addObjectToCache(object);
}

mv::Value CacheOwner::getObjectFromCacheId(const mv::Value& id) {
    return getCacheForId(id)->getObjectFromCache();
}

void CacheOwner::cleanupCacheId(const mv::Value& id, const std::function<void(const mv::Value&)>& callback) {
    if (const ObjectCachePtr cache = findCache(id)) cache->cleanupCache(callback);
}

void CacheOwner::cleanupAllCaches(const std::function<void(const mv::Value&)>& callback) {
    // Iterates over a copy, as a callback that adds a pool would otherwise change the vector under
    // the loop. Pools made meanwhile are not cleaned.
    const auto caches = caches_;
    for (const auto& entry : caches)
        entry.second->cleanupCache(callback);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVCache", [](platform::Engine&) {
    return mv::Value(std::make_shared<MVCache>());
});
}  // namespace

}  // namespace mvlibrary
