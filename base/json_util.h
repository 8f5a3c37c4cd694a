#pragma once
// Our operations on Json::Value: parsing, the compact text, atomic file writes
// and the lenient conversions. jsoncpp 1.9 takes no new members, so these are
// free functions in the library's namespace: callers write Json::asInt(v).
//
// Every conversion of a JSON value goes through the functions below, never
// through Json::Value::asInt() and friends: ours read numbers out of strings
// and write numbers as text, so option values survive being stored as text.
// Conversion failures throw std::runtime_error; nothing else here throws.

#include <json/json.h>

#include <string>

namespace Json {

// Parses with comments allowed and any value as the root; comments are not kept.
// After a failure `value` may hold a partial result.
bool fromString(Value& value, const std::string& text);
// False for an empty path or a file that cannot be read; otherwise as fromString.
bool fromFile(Value& value, const std::string& path);

// The compact text: no white space, object members in byte order of their names,
// no line end. String bytes are written as they are (control bytes escaped), so a
// name in any encoding survives the round trip.
std::string toString(const Value& value);

// Writes the compact (or the library's styled) text to a temporary file beside
// `path` and renames it into place; an existing file's mode and owner carry
// over, a new file gets mode 0600. A failure leaves the old file as it was.
bool toFile(const Value& value, const std::string& path, bool styled = false);

// For an array, the index of the last element equal to `item`; -1 otherwise.
int searchArrayIndex(const Value& array, const Value& item);

std::string asString(const Value& value);
Value::Int asInt(const Value& value);
Value::UInt asUInt(const Value& value);
Value::Int64 asInt64(const Value& value);
Value::UInt64 asUInt64(const Value& value);
Value::LargestInt asLargestInt(const Value& value);
Value::LargestUInt asLargestUInt(const Value& value);
double asDouble(const Value& value);
float asFloat(const Value& value);
// Null and false are false; numbers are true when not zero; strings when not
// empty; arrays and objects when they have members. Never throws.
bool asBool(const Value& value);
bool isConvertibleTo(const Value& value, ValueType kind);

}  // namespace Json
