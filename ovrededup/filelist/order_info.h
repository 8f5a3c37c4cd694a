#pragma once
// How a folder listing is sorted: one field, a direction, or no order at all.
// Whatever the field, folders come first, then files, then links.

#include <cstdint>
#include <memory>
#include <string>

struct ORDER_INFO_PRIVATE;

class ORDER_INFO {
public:
    enum FIELD : int32_t {
        FIELD_NULL = 0,
        FIELD_NAME = 1,
        FIELD_MTIME = 2,
        FIELD_SIZE = 3,
        FIELD_CHTIME = 4,
    };

    ORDER_INFO();
    ORDER_INFO(const ORDER_INFO& other);
    ORDER_INFO& operator=(const ORDER_INFO& other);
    ~ORDER_INFO();

    bool setFieldName(FIELD field);
    bool setAscendingOrder(bool ascending);
    bool setIsOrder(bool isOrder);
    FIELD getFieldName() const;
    bool getAscendingOrder() const;
    bool getIsOrder() const;

    std::string toString() const;

    // The ordering clause: empty when ordering is off.
    static std::string getSqlite3Condition(const ORDER_INFO& order);

private:
    std::unique_ptr<ORDER_INFO_PRIVATE> d_;
};
