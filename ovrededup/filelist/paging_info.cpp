/*
 * Holds a listing's page window, a limit and an offset, in a privately allocated record that each
 * copy duplicates. The setters store any value unchecked and return true. toString prints both
 * values, and a default object gives "{limit: -1, offset: 0}".
 */
#include "ovrededup/filelist/paging_info.h"

struct PAGING_INFO_PRIVATE {
    int64_t limit = -1;
    int64_t offset = 0;
};

PAGING_INFO::PAGING_INFO() : d_(new PAGING_INFO_PRIVATE) {}

PAGING_INFO::PAGING_INFO(const PAGING_INFO& other) : d_(new PAGING_INFO_PRIVATE(*other.d_)) {}

PAGING_INFO& PAGING_INFO::operator=(const PAGING_INFO& other)
{
    *d_ = *other.d_;
    return *this;
}

PAGING_INFO::~PAGING_INFO() = default;

bool PAGING_INFO::setLimit(int64_t limit)
{
    d_->limit = limit;
    return true;
}

bool PAGING_INFO::setOffset(int64_t offset)
{
    d_->offset = offset;
    return true;
}

int64_t PAGING_INFO::getLimit() const
{
    return d_->limit;
}

int64_t PAGING_INFO::getOffset() const
{
    return d_->offset;
}

std::string PAGING_INFO::toString() const
{
    return "{limit: " + std::to_string(d_->limit) + ", offset: " + std::to_string(d_->offset) + "}";
}
