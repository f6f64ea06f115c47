/*
 * Checks that a pool holds a limited number of objects and gives them back oldest first, and that
 * an owner keeps such pools by id and creates them when an object is asked for or added.
 */
#include "mvlibrary/core/MVCache.h"

#include <gtest/gtest.h>

using mvlibrary::CacheOwner;
using mvlibrary::ObjectCache;

namespace {

TEST(Cache, AFullPoolRefusesNewObjectsButAcceptsOneItHolds) {
    ObjectCache pool(2);
    EXPECT_TRUE(pool.addObjectToCache("a"));
    EXPECT_TRUE(pool.addObjectToCache("b"));
    EXPECT_FALSE(pool.addObjectToCache("c"));
    // The pool is full, but "a" is already in it, so the call succeeds without storing it twice
    // and the size stays 2.
    EXPECT_TRUE(pool.addObjectToCache("a"));
    EXPECT_EQ(pool.objects().size(), 2u);
    EXPECT_EQ(pool.getObjectFromCache(), mv::Value("a"));
    EXPECT_EQ(pool.getObjectFromCache(), mv::Value("b"));
    EXPECT_TRUE(pool.getObjectFromCache().isNil());
}

TEST(Cache, CleanupCallsBackOldestFirstAndEmpties) {
    ObjectCache pool(3);
    auto t1 = mv::table(), t2 = mv::table();
    ASSERT_TRUE(pool.addObjectToCache(mv::Value(t1)));
    ASSERT_TRUE(pool.addObjectToCache(mv::Value(t2)));
    std::vector<mv::Value> seen;
    pool.cleanupCache([&](const mv::Value& v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<mv::Value>{mv::Value(t1), mv::Value(t2)}));
    EXPECT_TRUE(pool.objects().empty());
}

TEST(Cache, OwnersMakePoolsOnDemandButCleaningMakesNone) {
    CacheOwner owner;
    EXPECT_TRUE(owner.getObjectFromCacheId("bullets").isNil());
    ASSERT_NE(owner.findCache("bullets"), nullptr);
    // Nothing was stored, so the 10 is the capacity a pool gets when it is made on demand, not a
    // count of objects.
    EXPECT_EQ(owner.findCache("bullets")->size(), 10u);
    owner.cleanupCacheId("coins");
    EXPECT_EQ(owner.findCache("coins"), nullptr);
}

TEST(Cache, AddingAPoolForAnIdReplacesTheOldOne) {
    CacheOwner owner;
    EXPECT_TRUE(owner.addObjectToCacheId(1, "old"));
    owner.addCacheForId(1, 4);
    EXPECT_EQ(owner.getCacheForId(1)->size(), 4u);
    EXPECT_TRUE(owner.getObjectFromCacheId(1).isNil());
    std::vector<mv::Value> cleaned;
    EXPECT_TRUE(owner.addObjectToCacheId(2, "x"));
    // Only "x" is reported: "old" went away with the replaced pool and is not handed to a later
    // cleanup.
    owner.cleanupAllCaches([&](const mv::Value& v) { cleaned.push_back(v); });
    EXPECT_EQ(cleaned, (std::vector<mv::Value>{mv::Value("x")}));
}

}  // namespace
