#pragma once
// A small least-recently-used cache: a fixed capacity, a map from key to value
// and place, and the keys most recently used first.

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

template <typename Key, typename Value>
class lru_cache {
public:
    explicit lru_cache(size_t capacity) : capacity_(capacity) {}

    size_t capacity() const { return capacity_; }
    size_t size() const { return map_.size(); }

    // A copy of the value, the key made the most recent; empty when absent.
    std::optional<Value> get(const Key& key)
    {
        auto it = map_.find(key);
        if (it == map_.end()) {
            return std::nullopt;
        }
        if (it->second.second != order_.begin()) {
            order_.splice(order_.begin(), order_, it->second.second);
        }
        return it->second.first;
    }

    // A key already present changes nothing, neither value nor recency.
    void insert(const Key& key, const Value& value)
    {
        if (map_.count(key) != 0 || capacity_ == 0) {
            return;
        }
        if (map_.size() >= capacity_) {
            map_.erase(order_.back());
            order_.pop_back();
        }
        order_.push_front(key);
        map_.emplace(key, std::make_pair(value, order_.begin()));
    }

private:
    size_t capacity_;
    std::unordered_map<Key, std::pair<Value, typename std::list<Key>::iterator>> map_;
    std::list<Key> order_;
};
