/*
 * Holds a listing's sort settings in a privately allocated record and turns them into an SQLite
 * ORDER BY clause. Each setter writes the record and returns true, and getSqlite3Condition reads
 * it back through the getters. With ordering off, the clause is empty. With no field, it sorts by
 * file_name ascending. Otherwise it sorts by the mode's type bits and then by the chosen column.
 */
#include "ovrededup/filelist/order_info.h"

#include "ovrededup/core/img_error_code.h"

// Defaults are no field, descending and ordering on, so a fresh ORDER_INFO yields "ORDER BY
// file_name ASC".
struct ORDER_INFO_PRIVATE {
    ORDER_INFO::FIELD fieldName = ORDER_INFO::FIELD_NULL;
    bool ascending = false;
    bool isOrder = true;
};

namespace {

const char* fieldDebugName(ORDER_INFO::FIELD field)
{
    switch (field) {
    case ORDER_INFO::FIELD_NULL:
        return "null";
    case ORDER_INFO::FIELD_NAME:
        return "name";
    case ORDER_INFO::FIELD_MTIME:
        return "mtime";
    case ORDER_INFO::FIELD_SIZE:
        return "size";
    case ORDER_INFO::FIELD_CHTIME:
        return "chtime";
    }
    // Reached only for a value outside the enumerators, such as an integer 7 cast to FIELD.
    return "unknown";
}

}  // namespace

ORDER_INFO::ORDER_INFO() : d_(new ORDER_INFO_PRIVATE) {}

// Each copy gets its own private record, so two objects never share settings, and assignment
// overwrites this object's record in place.
ORDER_INFO::ORDER_INFO(const ORDER_INFO& other) : d_(new ORDER_INFO_PRIVATE(*other.d_)) {}

ORDER_INFO& ORDER_INFO::operator=(const ORDER_INFO& other)
{
    *d_ = *other.d_;
    return *this;
}

ORDER_INFO::~ORDER_INFO() = default;

bool ORDER_INFO::setFieldName(FIELD field)
{
    d_->fieldName = field;
    return true;
}

bool ORDER_INFO::setAscendingOrder(bool ascending)
{
    d_->ascending = ascending;
    return true;
}

bool ORDER_INFO::setIsOrder(bool isOrder)
{
    d_->isOrder = isOrder;
    return true;
}

ORDER_INFO::FIELD ORDER_INFO::getFieldName() const
{
    return d_->fieldName;
}

bool ORDER_INFO::getAscendingOrder() const
{
    return d_->ascending;
}

bool ORDER_INFO::getIsOrder() const
{
    return d_->isOrder;
}

std::string ORDER_INFO::toString() const
{
    if (!d_->isOrder) {
        return "{No order}";
    }
    // For example, FIELD_MTIME with ascending false prints "{field: mtime, by order: DESC}".
    return std::string("{") + "field: " + fieldDebugName(d_->fieldName) +
           ", by order: " + (d_->ascending ? "ASC" : "DESC") + "}";
}

std::string ORDER_INFO::getSqlite3Condition(const ORDER_INFO& order)
{
    if (!order.getIsOrder()) {
        return std::string();
    }
    if (order.getFieldName() == FIELD_NULL) {
        return "ORDER BY file_name ASC";
    }
    // The type bits (0xF000) first, ascending in both directions: folders
    // (0x4000) before files (0x8000) before links (0xA000).
    std::string clause = "ORDER BY (mode & 61440) ASC, ";
    const char* column = nullptr;
    switch (order.getFieldName()) {
    case FIELD_NAME:
        column = "file_name";
        break;
    case FIELD_MTIME:
        column = "mtime_sec";
        break;
    case FIELD_SIZE:
        column = "size";
        break;
    case FIELD_CHTIME:
        column = "ctime_sec";
        break;
    default:
        IMGERR(0, "Error: not expectation value");
        return clause;
    }
    // For example, FIELD_SIZE descending gives "ORDER BY (mode & 61440) ASC, size DESC".
    return clause + column + " " + (order.getAscendingOrder() ? "ASC" : "DESC");
}
