/*
 * Holds a listing filter's settings in a private struct behind a pointer and turns them into one
 * SQLite WHERE condition. Setters and getters only copy values in and out, and each returns true.
 * The isSame family compares field by field, and getSqlite3Condition uses isSame against a newly
 * built filter to answer "1" early. Otherwise it joins with AND one parenthesised term for each
 * set bound, each non-empty exact name and each non-empty pattern. toString gives a debug text of
 * every field.
 */
#include "ovrededup/filelist/filter_info.h"

#include <limits>

#include "ovrededup/core/convert.h"
#include "ovrededup/filelist/sql_text.h"

namespace {

// A bound equal to one of these stays open and getSqlite3Condition writes no term for it, so a
// minimum of INT64_MIN or a maximum of INT64_MAX is the same as leaving the bound unset.
const int64_t kOpenMin = std::numeric_limits<int64_t>::min();
const int64_t kOpenMax = std::numeric_limits<int64_t>::max();

// Debug name of a filter type; a value outside the enum, which a cast can produce, reads
// "unknown".
const char* typeDebugName(FILTER_INFO::TYPE type)
{
    switch (type) {
    case FILTER_INFO::TYPE_NULL:
        return "null";
    case FILTER_INFO::TYPE_DIR:
        return "dir";
    case FILTER_INFO::TYPE_FILE:
        return "file";
    }
    return "unknown";
}

// Debug text of one list: name "x" with items a and b gives "x: [(a)(b)], ", and an empty list
// gives "x: [], ".
std::string listDebugText(const char* name, const std::list<std::string>& list)
{
    std::string out = std::string(name) + ": [";
    for (const std::string& item : list) {
        out += "(" + item + ")";
    }
    return out + "], ";
}

// Appends "(term)", joined to what is there by " AND ".
void addTerm(std::string& condition, const std::string& term)
{
    // Example: "" plus term "a" gives "(a)"; adding "b" then gives "(a) AND (b)". The parentheses
    // keep each term's own operators inside the AND.
    if (!condition.empty()) {
        condition += " AND ";
    }
    condition += "(" + term + ")";
}

// Decimal text of a 64-bit value through IntToStr, e.g. "-9223372036854775808" for kOpenMin.
std::string number(int64_t value)
{
    return IntToStr(static_cast<long long>(value));
}

}  // namespace

// A new one filters nothing: empty lists, open bounds and TYPE_NULL.
struct FILTER_INFO_PRIVATE {
    std::list<std::string> nameIncludePatternList;
    std::list<std::string> nameIncludeExactlyList;
    std::list<std::string> nameExcludePatternList;
    std::list<std::string> nameExcludeExactlyList;
    int64_t modifyTimeMin = kOpenMin;
    int64_t modifyTimeMax = kOpenMax;
    int64_t sizeMin = kOpenMin;
    int64_t sizeMax = kOpenMax;
    FILTER_INFO::TYPE type = FILTER_INFO::TYPE_NULL;
    int64_t changeTimeMin = kOpenMin;
    int64_t changeTimeMax = kOpenMax;
};

// Every constructor allocates d_, and the declared copy constructor means no implicit move exists,
// so d_ is never null in a live object and the methods dereference it unchecked.
FILTER_INFO::FILTER_INFO() : d_(new FILTER_INFO_PRIVATE) {}

// A deep copy: the new object gets its own private struct, so later changes to either filter leave
// the other alone.
FILTER_INFO::FILTER_INFO(const FILTER_INFO& other) : d_(new FILTER_INFO_PRIVATE(*other.d_)) {}

FILTER_INFO& FILTER_INFO::operator=(const FILTER_INFO& other)
{
    // Copies the fields into the existing struct; the self check skips copying a struct onto
    // itself.
    if (this != &other) {
        *d_ = *other.d_;
    }
    return *this;
}

FILTER_INFO::~FILTER_INFO() = default;

// Each list setter replaces the whole list with a copy of the argument and always returns true; an
// empty list turns that kind of term off.
bool FILTER_INFO::setNameIncludePatternList(const std::list<std::string>& list)
{
    d_->nameIncludePatternList = list;
    return true;
}

bool FILTER_INFO::setNameIncludeExactlyList(const std::list<std::string>& list)
{
    d_->nameIncludeExactlyList = list;
    return true;
}

bool FILTER_INFO::setNameExcludePatternList(const std::list<std::string>& list)
{
    d_->nameExcludePatternList = list;
    return true;
}

bool FILTER_INFO::setNameExcludeExactlyList(const std::list<std::string>& list)
{
    d_->nameExcludeExactlyList = list;
    return true;
}

// Each list getter overwrites the caller's list with a copy and always returns true.
bool FILTER_INFO::getNameIncludePatternList(std::list<std::string>& list) const
{
    list = d_->nameIncludePatternList;
    return true;
}

bool FILTER_INFO::getNameIncludeExactlyList(std::list<std::string>& list) const
{
    list = d_->nameIncludeExactlyList;
    return true;
}

bool FILTER_INFO::getNameExcludePatternList(std::list<std::string>& list) const
{
    list = d_->nameExcludePatternList;
    return true;
}

bool FILTER_INFO::getNameExcludeExactlyList(std::list<std::string>& list) const
{
    list = d_->nameExcludeExactlyList;
    return true;
}

bool FILTER_INFO::setType(TYPE type)
{
    d_->type = type;
    return true;
}

bool FILTER_INFO::getType(TYPE& type) const
{
    type = d_->type;
    return true;
}

bool FILTER_INFO::setModifyTimeMin(int64_t value)
{
    d_->modifyTimeMin = value;
    return true;
}

bool FILTER_INFO::setModifyTimeMax(int64_t value)
{
    d_->modifyTimeMax = value;
    return true;
}

// Each setter returns true, so the range setter does too. Nothing checks that min is at most max;
// a reversed range adds two terms that no row meets together.
bool FILTER_INFO::setModifyTimeRange(int64_t min, int64_t max)
{
    return setModifyTimeMin(min) && setModifyTimeMax(max);
}

bool FILTER_INFO::getModifyTimeMin(int64_t& value) const
{
    value = d_->modifyTimeMin;
    return true;
}

bool FILTER_INFO::getModifyTimeMax(int64_t& value) const
{
    value = d_->modifyTimeMax;
    return true;
}

bool FILTER_INFO::getModifyTimeRange(int64_t& min, int64_t& max) const
{
    return getModifyTimeMin(min) && getModifyTimeMax(max);
}

bool FILTER_INFO::setSizeMin(int64_t value)
{
    d_->sizeMin = value;
    return true;
}

bool FILTER_INFO::setSizeMax(int64_t value)
{
    d_->sizeMax = value;
    return true;
}

bool FILTER_INFO::setSizeRange(int64_t min, int64_t max)
{
    return setSizeMin(min) && setSizeMax(max);
}

bool FILTER_INFO::getSizeMin(int64_t& value) const
{
    value = d_->sizeMin;
    return true;
}

bool FILTER_INFO::getSizeMax(int64_t& value) const
{
    value = d_->sizeMax;
    return true;
}

bool FILTER_INFO::getSizeRange(int64_t& min, int64_t& max) const
{
    return getSizeMin(min) && getSizeMax(max);
}

bool FILTER_INFO::setChangeTimeMin(int64_t value)
{
    d_->changeTimeMin = value;
    return true;
}

bool FILTER_INFO::setChangeTimeMax(int64_t value)
{
    d_->changeTimeMax = value;
    return true;
}

bool FILTER_INFO::setChangeTimeRange(int64_t min, int64_t max)
{
    return setChangeTimeMin(min) && setChangeTimeMax(max);
}

bool FILTER_INFO::getChangeTimeMin(int64_t& value) const
{
    value = d_->changeTimeMin;
    return true;
}

bool FILTER_INFO::getChangeTimeMax(int64_t& value) const
{
    value = d_->changeTimeMax;
    return true;
}

bool FILTER_INFO::getChangeTimeRange(int64_t& min, int64_t& max) const
{
    return getChangeTimeMin(min) && getChangeTimeMax(max);
}

// Each of these compares one field with ==; lists compare element by element in order, so the same
// names in another order count as different.
bool FILTER_INFO::isSameNameIncludePatternList(const FILTER_INFO& other) const
{
    return d_->nameIncludePatternList == other.d_->nameIncludePatternList;
}

bool FILTER_INFO::isSameNameIncludeExactlyList(const FILTER_INFO& other) const
{
    return d_->nameIncludeExactlyList == other.d_->nameIncludeExactlyList;
}

bool FILTER_INFO::isSameNameExcludePatternList(const FILTER_INFO& other) const
{
    return d_->nameExcludePatternList == other.d_->nameExcludePatternList;
}

bool FILTER_INFO::isSameNameExcludeExactlyList(const FILTER_INFO& other) const
{
    return d_->nameExcludeExactlyList == other.d_->nameExcludeExactlyList;
}

bool FILTER_INFO::isSameModifyTimeMin(const FILTER_INFO& other) const
{
    return d_->modifyTimeMin == other.d_->modifyTimeMin;
}

bool FILTER_INFO::isSameModifyTimeMax(const FILTER_INFO& other) const
{
    return d_->modifyTimeMax == other.d_->modifyTimeMax;
}

bool FILTER_INFO::isSameModifyTime(const FILTER_INFO& other) const
{
    return isSameModifyTimeMin(other) && isSameModifyTimeMax(other);
}

bool FILTER_INFO::isSameSizeMin(const FILTER_INFO& other) const
{
    return d_->sizeMin == other.d_->sizeMin;
}

bool FILTER_INFO::isSameSizeMax(const FILTER_INFO& other) const
{
    return d_->sizeMax == other.d_->sizeMax;
}

bool FILTER_INFO::isSameSize(const FILTER_INFO& other) const
{
    return isSameSizeMin(other) && isSameSizeMax(other);
}

bool FILTER_INFO::isSameType(const FILTER_INFO& other) const
{
    return d_->type == other.d_->type;
}

bool FILTER_INFO::isSameChangeTimeMin(const FILTER_INFO& other) const
{
    return d_->changeTimeMin == other.d_->changeTimeMin;
}

bool FILTER_INFO::isSameChangeTimeMax(const FILTER_INFO& other) const
{
    return d_->changeTimeMax == other.d_->changeTimeMax;
}

bool FILTER_INFO::isSameChangeTime(const FILTER_INFO& other) const
{
    return isSameChangeTimeMin(other) && isSameChangeTimeMax(other);
}

// True only when every field matches. getSqlite3Condition uses it against a new filter to spot a
// filter that filters nothing.
bool FILTER_INFO::isSame(const FILTER_INFO& other) const
{
    return isSameNameIncludePatternList(other) && isSameNameIncludeExactlyList(other) &&
           isSameNameExcludePatternList(other) && isSameNameExcludeExactlyList(other) && isSameModifyTime(other) &&
           isSameSize(other) && isSameType(other) && isSameChangeTime(other);
}

// Lists every field, open bounds printed as their extreme values, e.g. "mtime_min:
// -9223372036854775808".
std::string FILTER_INFO::toString() const
{
    return "{" + listDebugText("name_include_pattern_list", d_->nameIncludePatternList) +
           listDebugText("name_include_exactly_list", d_->nameIncludeExactlyList) +
           listDebugText("name_exclude_pattern_list", d_->nameExcludePatternList) +
           listDebugText("name_exclude_exactly_list", d_->nameExcludeExactlyList) +
           "mtime_min: " + number(d_->modifyTimeMin) + ", mtime_max: " + number(d_->modifyTimeMax) +
           ", size_min: " + number(d_->sizeMin) + ", size_max: " + number(d_->sizeMax) +
           ", type: " + typeDebugName(d_->type) + ", chtime_min: " + number(d_->changeTimeMin) +
           ", chtime_max: " + number(d_->changeTimeMax) + "}";
}

std::string FILTER_INFO::getSqlite3Condition(const FILTER_INFO& filter)
{
    // A filter equal to a new one needs no terms, so the condition is the always-true "1".
    if (filter.isSame(FILTER_INFO())) {
        return "1";
    }
    const FILTER_INFO_PRIVATE& f = *filter.d_;
    // Every user text goes in as a quoted literal, never as SQL.
    std::string condition;
    // Each non-empty include name adds an equality term; an empty name adds nothing.
    for (const std::string& name : f.nameIncludeExactlyList) {
        if (!name.empty()) {
            addTerm(condition, "file_name = " + getSqLite3Text(name));
        }
    }
    // IS NOT, unlike !=, also keeps rows whose file_name is NULL, because it compares NULL as a
    // value.
    for (const std::string& name : f.nameExcludeExactlyList) {
        if (!name.empty()) {
            addTerm(condition, "file_name IS NOT " + getSqLite3Text(name));
        }
    }
    // Each bound adds a term only when it differs from its open value; e.g. sizeMin 100 with
    // sizeMax left open gives only "(size >= 100)".
    if (f.modifyTimeMin != kOpenMin) {
        addTerm(condition, "mtime_sec >= " + number(f.modifyTimeMin));
    }
    if (f.modifyTimeMax != kOpenMax) {
        addTerm(condition, "mtime_sec <= " + number(f.modifyTimeMax));
    }
    if (f.sizeMin != kOpenMin) {
        addTerm(condition, "size >= " + number(f.sizeMin));
    }
    if (f.sizeMax != kOpenMax) {
        addTerm(condition, "size <= " + number(f.sizeMax));
    }
    // The type tests one bit of mode: 32768 (0100000) for TYPE_FILE, 16384 (0040000) for TYPE_DIR.
    // Any other value gets mask 0, a term no row meets.
    if (f.type != TYPE_NULL) {
        const char* mask = f.type == TYPE_FILE ? "32768" : (f.type == TYPE_DIR ? "16384" : "0");
        addTerm(condition, std::string("(mode & ") + mask + ") <> 0");
    }
    // Change-time bounds are compared with the ctime_sec column.
    if (f.changeTimeMin != kOpenMin) {
        addTerm(condition, "ctime_sec >= " + number(f.changeTimeMin));
    }
    if (f.changeTimeMax != kOpenMax) {
        addTerm(condition, "ctime_sec <= " + number(f.changeTimeMax));
    }
    // Each pattern goes through getLikeText and is then quoted. The backslash, itself quoted, is
    // declared as the pattern's ESCAPE character.
    const std::string escape = getSqLite3Text("\\");
    for (const std::string& pattern : f.nameIncludePatternList) {
        if (!pattern.empty()) {
            addTerm(condition, "file_name LIKE " + getSqLite3Text(getLikeText(pattern)) + " ESCAPE " + escape);
        }
    }
    for (const std::string& pattern : f.nameExcludePatternList) {
        if (!pattern.empty()) {
            addTerm(condition, "file_name NOT LIKE " + getSqLite3Text(getLikeText(pattern)) + " ESCAPE " + escape);
        }
    }
    // When every list item was empty and every bound open, no term was added, so the result is "1"
    // again. Terms appear in a fixed order: exact names, then bounds, type and change time, then
    // patterns. E.g. pattern "a*" with sizeMax 10 gives "(size <= 10) AND (file_name LIKE ...
    // ESCAPE ...)".
    return condition.empty() ? "1" : condition;
}
