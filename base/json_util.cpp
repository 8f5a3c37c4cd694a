#include "base/json_util.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "base/read_full.h"
#include "base/unique_fd.h"

// The helpers below read the library's strict accessors only after checking the
// value's kind, so those calls cannot throw.

namespace Json {

namespace {

const CharReaderBuilder& readerBuilder()
{
    // The reader's default features: comments allowed, any root, nothing beyond
    // plain JSON. Comments are dropped; a byte-order mark is not skipped.
    static const CharReaderBuilder builder = [] {
        CharReaderBuilder b;
        b["collectComments"] = false;
        b["allowComments"] = true;
        b["allowTrailingCommas"] = false;
        b["strictRoot"] = false;
        b["allowDroppedNullPlaceholders"] = false;
        b["allowNumericKeys"] = false;
        b["allowSingleQuotes"] = false;
        b["failIfExtra"] = false;
        b["rejectDupKeys"] = false;
        b["allowSpecialFloats"] = false;
        b["skipBom"] = false;
        return b;
    }();
    return builder;
}

const StreamWriterBuilder& compactWriterBuilder()
{
    // Same bytes as FastWriter without its line end, except that string bytes
    // pass unchanged: FastWriter turns bytes that are not UTF-8 into U+FFFD.
    static const StreamWriterBuilder builder = [] {
        StreamWriterBuilder b;
        b["indentation"] = "";
        b["commentStyle"] = "None";
        b["emitUTF8"] = true;
        b["enableYAMLCompatibility"] = false;
        b["dropNullPlaceholders"] = false;
        b["useSpecialFloats"] = false;
        return b;
    }();
    return builder;
}

std::string styledText(const Value& value)
{
    // StyledWriter's layout differs from any StreamWriterBuilder setting.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

// A string value's text up to its first zero byte.
std::string cText(const Value& value)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end)) {
        return std::string();
    }
    return std::string(begin, std::find(begin, end, '\0'));
}

// One number at the start of `text` (after blanks) in the classic locale; the
// rest is ignored. Unsigned kinds refuse a minus sign rather than wrap it.
template <typename T>
bool parseNumber(const std::string& text, T& out)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    if (std::is_unsigned<T>::value) {
        in >> std::ws;
        if (in.peek() == '-') {
            return false;
        }
    }
    in >> out;
    return !in.fail();
}

template <typename T>
T parseOrThrow(const Value& value, const char* message)
{
    T out{};
    if (!parseNumber(cText(value), out)) {
        throw std::runtime_error(message);
    }
    return out;
}

// What one integer conversion says when the value does not fit; null where
// that case cannot fail for the kind.
struct IntegerTexts {
    const char* negative;  // a negative int for an unsigned kind
    const char* fromInt;
    const char* fromUInt;
    const char* fromReal;
    const char* fromString;
    const char* notConvertible;
};

// The lenient conversion to one integer kind. A real must lie within the kind's
// limits taken as doubles: those of the 64-bit kinds round up to 2^63 and 2^64,
// which pass the test but have no exact image and give the largest value.
template <typename T>
T toInteger(const Value& value, const IntegerTexts& text)
{
    using Limits = std::numeric_limits<T>;
    switch (value.type()) {
    case nullValue:
        return 0;
    case intValue: {
        const Value::Int64 v = value.asInt64();
        if constexpr (std::is_unsigned<T>::value) {
            if (v < 0) {
                throw std::runtime_error(text.negative);
            }
        }
        if constexpr (sizeof(T) < sizeof(Value::Int64)) {
            if (v < static_cast<Value::Int64>(Limits::min()) || v > static_cast<Value::Int64>(Limits::max())) {
                throw std::runtime_error(text.fromInt);
            }
        }
        return static_cast<T>(v);
    }
    case uintValue: {
        const Value::UInt64 v = value.asUInt64();
        if constexpr (!std::is_same<T, Value::UInt64>::value) {
            if (v > static_cast<Value::UInt64>(Limits::max())) {
                throw std::runtime_error(text.fromUInt);
            }
        }
        return static_cast<T>(v);
    }
    case realValue: {
        const double d = value.asDouble();
        const double low = static_cast<double>(Limits::min());
        const double high = static_cast<double>(Limits::max());
        if (!(d >= low && d <= high)) {
            throw std::runtime_error(text.fromReal);
        }
        return d >= high ? Limits::max() : static_cast<T>(d);
    }
    case stringValue:
        return parseOrThrow<T>(value, text.fromString);
    case booleanValue:
        return value.asBool() ? 1 : 0;
    default:
        throw std::runtime_error(text.notConvertible);
    }
}

template <typename T>
T toReal(const Value& value, const char* fromString, const char* notConvertible)
{
    switch (value.type()) {
    case nullValue:
        return 0;
    case intValue:
        return static_cast<T>(value.asInt64());
    case uintValue:
        return static_cast<T>(value.asUInt64());
    case realValue:
        return static_cast<T>(value.asDouble());
    case stringValue:
        return parseOrThrow<T>(value, fromString);
    case booleanValue:
        return value.asBool() ? 1 : 0;
    default:
        throw std::runtime_error(notConvertible);
    }
}

// Closes the descriptor and unlinks the temporary name when the write ends;
// after a successful rename the name is gone and errno is kept.
class TempFileCleanup {
public:
    TempFileCleanup(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~TempFileCleanup()
    {
        fd_.reset();
        int saved = errno;
        ::unlink(name_.c_str());
        errno = saved;
    }
    TempFileCleanup(const TempFileCleanup&) = delete;
    TempFileCleanup& operator=(const TempFileCleanup&) = delete;

private:
    OVRE::Backup::UniqueFd fd_;
    std::string name_;
};

}  // namespace

bool fromString(Value& value, const std::string& text)
{
    std::unique_ptr<CharReader> reader(readerBuilder().newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
    } catch (const std::exception&) {
        // Nesting beyond the reader's stack limit throws; to us it is bad input.
        return false;
    }
}

bool fromFile(Value& value, const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return fromString(value, text.str());
}

std::string toString(const Value& value)
{
    return writeString(compactWriterBuilder(), value);
}

bool toFile(const Value& value, const std::string& path, bool styled)
{
    if (path.empty()) {
        return false;
    }
    std::string tempName = path + ".XXXXXX";
    int fd = mkstemp(&tempName[0]);
    if (fd < 0) {
        return false;
    }
    // We write through mkstemp's own descriptor: reopening the name would
    // let a swapped-in link redirect the write.
    TempFileCleanup cleanup(fd, tempName);

    struct stat old;
    bool existed = stat(path.c_str(), &old) == 0;

    const std::string text = styled ? styledText(value) : toString(value);
    if (!OVRE::Backup::writeFull(fd, text.data(), static_cast<long long>(text.size()))) {
        return false;
    }
    if (existed) {
        // Best effort, as a caller without the rights still wants the new content.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) {
        }
    }
    return ::rename(tempName.c_str(), path.c_str()) == 0;
}

int searchArrayIndex(const Value& array, const Value& item)
{
    if (!array.isArray()) {
        return -1;
    }
    for (ArrayIndex i = array.size(); i > 0; --i) {
        if (array[i - 1] == item) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

std::string asString(const Value& value)
{
    switch (value.type()) {
    case nullValue:
        return std::string();
    case intValue:
        return std::to_string(value.asInt64());
    case uintValue:
        return std::to_string(value.asUInt64());
    case realValue: {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << value.asDouble();  // %g: 6 significant digits
        return out.str();
    }
    case stringValue:
        return cText(value);
    case booleanValue:
        return value.asBool() ? "true" : "false";
    default:
        throw std::runtime_error("Type is not convertible to string");
    }
}

Value::Int asInt(const Value& value)
{
    static const IntegerTexts text = {nullptr,
                                      "unsigned integer out of signed int range",
                                      "unsigned integer out of signed int range",
                                      "Real out of signed integer range",
                                      "Content is out of int range",
                                      "Type is not convertible to int"};
    return toInteger<Value::Int>(value, text);
}

Value::UInt asUInt(const Value& value)
{
    static const IntegerTexts text = {"Negative integer can not be converted to unsigned integer",
                                      "signed integer out of UInt range",
                                      "unsigned integer out of UInt range",
                                      "Real out of unsigned integer range",
                                      "Content is out of UInt range",
                                      "Type is not convertible to uint"};
    return toInteger<Value::UInt>(value, text);
}

Value::Int64 asInt64(const Value& value)
{
    static const IntegerTexts text = {nullptr,
                                      nullptr,
                                      "unsigned integer out of Int64 range",
                                      "Real out of Int64 range",
                                      "Content is out of Int64 range",
                                      "Type is not convertible to Int64"};
    return toInteger<Value::Int64>(value, text);
}

Value::UInt64 asUInt64(const Value& value)
{
    static const IntegerTexts text = {"Negative integer can not be converted to UInt64",
                                      nullptr,
                                      nullptr,
                                      "Real out of UInt64 range",
                                      "Content is out of UInt64 range",
                                      "Type is not convertible to UInt64"};
    return toInteger<Value::UInt64>(value, text);
}

Value::LargestInt asLargestInt(const Value& value)
{
    return asInt64(value);
}

Value::LargestUInt asLargestUInt(const Value& value)
{
    return asUInt64(value);
}

double asDouble(const Value& value)
{
    return toReal<double>(value, "Content is out of double range", "Type is not convertible to double");
}

float asFloat(const Value& value)
{
    return toReal<float>(value, "Content is out of float range", "Type is not convertible to float");
}

bool asBool(const Value& value)
{
    switch (value.type()) {
    case nullValue:
        return false;
    case intValue:
        return value.asInt64() != 0;
    case uintValue:
        return value.asUInt64() != 0;
    case realValue:
        return value.asDouble() != 0.0;
    case stringValue:
        return !cText(value).empty();
    case booleanValue:
        return value.asBool();
    case arrayValue:
    case objectValue:
        return value.size() > 0;
    }
    return false;
}

namespace {

// A number converts to null when it is zero, to the other numbers when it fits,
// to real, string and bool always, to array and object never.
bool numberConvertibleTo(ValueType kind, bool zero, bool fitsInt, bool fitsUInt)
{
    switch (kind) {
    case nullValue:
        return zero;
    case intValue:
        return fitsInt;
    case uintValue:
        return fitsUInt;
    case realValue:
    case stringValue:
    case booleanValue:
        return true;
    default:
        return false;
    }
}

// A string or bool converts to null when empty or false, to array and object
// never, to anything else always.
bool scalarConvertibleTo(ValueType kind, bool empty)
{
    switch (kind) {
    case nullValue:
        return empty;
    case arrayValue:
    case objectValue:
        return false;
    default:
        return true;
    }
}

}  // namespace

bool isConvertibleTo(const Value& value, ValueType kind)
{
    switch (value.type()) {
    case nullValue:
        return true;
    case intValue: {
        const Value::Int64 v = value.asInt64();
        return numberConvertibleTo(kind, v == 0, true, v >= 0);
    }
    case uintValue: {
        const Value::UInt64 v = value.asUInt64();
        return numberConvertibleTo(kind, v == 0, v <= static_cast<Value::UInt64>(std::numeric_limits<Value::Int>::max()),
                                   true);
    }
    case realValue: {
        const double d = value.asDouble();
        return numberConvertibleTo(kind, d == 0.0, d >= -2147483648.0 && d <= 2147483647.0,
                                   d >= 0.0 && d <= 4294967295.0);
    }
    case stringValue:
        return scalarConvertibleTo(kind, cText(value).empty());
    case booleanValue:
        return scalarConvertibleTo(kind, !value.asBool());
    case arrayValue:
        return kind == arrayValue || (kind == nullValue && value.size() == 0);
    case objectValue:
        return kind == objectValue || (kind == nullValue && value.size() == 0);
    }
    return false;
}

}  // namespace Json
