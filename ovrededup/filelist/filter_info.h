/*
 * Declares the filter as a handle on a private struct: copy construction and assignment copy every
 * field, so each filter owns its settings. Every setter and getter returns true. The isSame family
 * tells which fields two filters share, and the static getSqlite3Condition builds the WHERE text
 * from a filter's fields.
 */
#pragma once
// Which entries of a folder a listing wants: names (wildcard patterns and
// exact names, to include or exclude), modification and change time, size and
// type. A bound at its extreme value is open. The filter becomes one SQL
// condition in which every user value is a quoted literal.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

struct FILTER_INFO_PRIVATE;

class FILTER_INFO {
public:
    // Numbered apart from BROWSE_INFO::Type, where 1 is a file and 2 a folder. TYPE_NULL leaves
    // the type unfiltered.
    enum TYPE : int32_t {
        TYPE_NULL = 0,
        TYPE_DIR = 1,
        TYPE_FILE = 2,
    };

    FILTER_INFO();
    FILTER_INFO(const FILTER_INFO& other);
    FILTER_INFO& operator=(const FILTER_INFO& other);
    ~FILTER_INFO();

    // An empty string in any of these lists adds no term.
    bool setNameIncludePatternList(const std::list<std::string>& list);
    bool setNameIncludeExactlyList(const std::list<std::string>& list);
    bool setNameExcludePatternList(const std::list<std::string>& list);
    bool setNameExcludeExactlyList(const std::list<std::string>& list);
    bool getNameIncludePatternList(std::list<std::string>& list) const;
    bool getNameIncludeExactlyList(std::list<std::string>& list) const;
    bool getNameExcludePatternList(std::list<std::string>& list) const;
    bool getNameExcludeExactlyList(std::list<std::string>& list) const;

    bool setType(TYPE type);
    bool getType(TYPE& type) const;
    // Inclusive bounds compared with the mtime_sec column; INT64_MIN and INT64_MAX leave a bound
    // open.
    bool setModifyTimeMin(int64_t value);
    bool setModifyTimeMax(int64_t value);
    bool setModifyTimeRange(int64_t min, int64_t max);
    bool getModifyTimeMin(int64_t& value) const;
    bool getModifyTimeMax(int64_t& value) const;
    bool getModifyTimeRange(int64_t& min, int64_t& max) const;
    // Inclusive bounds compared with the size column.
    bool setSizeMin(int64_t value);
    bool setSizeMax(int64_t value);
    bool setSizeRange(int64_t min, int64_t max);
    bool getSizeMin(int64_t& value) const;
    bool getSizeMax(int64_t& value) const;
    bool getSizeRange(int64_t& min, int64_t& max) const;
    // Inclusive bounds compared with the ctime_sec column.
    bool setChangeTimeMin(int64_t value);
    bool setChangeTimeMax(int64_t value);
    bool setChangeTimeRange(int64_t min, int64_t max);
    bool getChangeTimeMin(int64_t& value) const;
    bool getChangeTimeMax(int64_t& value) const;
    bool getChangeTimeRange(int64_t& min, int64_t& max) const;

    // True only when every field is equal; lists are compared in order.
    bool isSame(const FILTER_INFO& other) const;
    bool isSameNameIncludePatternList(const FILTER_INFO& other) const;
    bool isSameNameIncludeExactlyList(const FILTER_INFO& other) const;
    bool isSameNameExcludePatternList(const FILTER_INFO& other) const;
    bool isSameNameExcludeExactlyList(const FILTER_INFO& other) const;
    bool isSameModifyTime(const FILTER_INFO& other) const;
    bool isSameModifyTimeMin(const FILTER_INFO& other) const;
    bool isSameModifyTimeMax(const FILTER_INFO& other) const;
    bool isSameSize(const FILTER_INFO& other) const;
    bool isSameSizeMin(const FILTER_INFO& other) const;
    bool isSameSizeMax(const FILTER_INFO& other) const;
    bool isSameType(const FILTER_INFO& other) const;
    bool isSameChangeTime(const FILTER_INFO& other) const;
    bool isSameChangeTimeMin(const FILTER_INFO& other) const;
    bool isSameChangeTimeMax(const FILTER_INFO& other) const;

    std::string toString() const;

    // The SQL condition: "1" when nothing is filtered.
    static std::string getSqlite3Condition(const FILTER_INFO& filter);

private:
    // Set by every constructor and never reset, so no method checks it for null.
    std::unique_ptr<FILTER_INFO_PRIVATE> d_;
};
