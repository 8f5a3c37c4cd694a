#pragma once
// Which slice of a sorted listing is returned. Both values go unchanged into
// LIMIT and OFFSET; a negative limit lists everything.

#include <cstdint>
#include <memory>
#include <string>

struct PAGING_INFO_PRIVATE;

class PAGING_INFO {
public:
    PAGING_INFO();
    PAGING_INFO(const PAGING_INFO& other);
    PAGING_INFO& operator=(const PAGING_INFO& other);
    ~PAGING_INFO();

    bool setLimit(int64_t limit);
    bool setOffset(int64_t offset);
    int64_t getLimit() const;
    int64_t getOffset() const;
    std::string toString() const;

private:
    std::unique_ptr<PAGING_INFO_PRIVATE> d_;
};
