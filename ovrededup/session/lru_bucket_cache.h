#pragma once
// The bucket ids a cloud restore has released but still keeps in its restore
// cache, most recently inserted first. Inserting beyond the capacity evicts
// the least recently inserted ids, which the caller then deletes from the cache.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>

namespace Protocol {

class LRUCache {
public:
    LRUCache() = default;

    // An existing surplus is evicted by the next insert.
    void setCacheSize(size_t capacity) { capacity_ = capacity; }
    // Moves each id to the front, in ascending order; the evicted ids.
    std::set<int32_t> insert(const std::set<int32_t>& ids);
    // Evicts down to the capacity; the evicted ids.
    std::set<int32_t> clean();
    void erase(int32_t id);
    bool exist(int32_t id) const { return index_.count(id) != 0; }
    size_t size() const { return count_; }

private:
    std::list<int32_t> recency_;
    std::map<int32_t, std::list<int32_t>::iterator> index_;
    size_t capacity_ = 0;
    size_t count_ = 0;
};

}  // namespace Protocol
