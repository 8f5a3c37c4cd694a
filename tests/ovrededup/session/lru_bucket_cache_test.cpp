// The bucket-id cache of a cloud restore: insertion order, eviction of the
// least recently inserted ids, and re-insertion moving an id to the front.

#include <gtest/gtest.h>

#include "ovrededup/session/lru_bucket_cache.h"

using Protocol::LRUCache;

TEST(LRUCacheTest, EvictsTheLeastRecentlyInserted)
{
    LRUCache cache;
    cache.setCacheSize(2);
    EXPECT_TRUE(cache.insert({1, 2}).empty());
    EXPECT_EQ(cache.insert({3}), (std::set<int32_t>{1}));
    EXPECT_FALSE(cache.exist(1));
    EXPECT_TRUE(cache.exist(2));
    EXPECT_TRUE(cache.exist(3));

    // 2 again moves to the front without counting twice; 3 is then the oldest.
    EXPECT_TRUE(cache.insert({2}).empty());
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.insert({4}), (std::set<int32_t>{3}));

    cache.erase(99);  // absent: nothing changes
    EXPECT_EQ(cache.size(), 2u);
    cache.erase(2);
    EXPECT_EQ(cache.size(), 1u);

    // A smaller capacity evicts its surplus at the next insert.
    EXPECT_EQ(cache.insert({5, 6}), (std::set<int32_t>{4}));
    cache.setCacheSize(1);
    EXPECT_EQ(cache.clean(), (std::set<int32_t>{5}));
    EXPECT_TRUE(cache.exist(6));
}
