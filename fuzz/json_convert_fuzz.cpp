// The lenient JSON conversions on any text: the text is parsed as the system
// parses its JSON files, and every value in it (the first few hundred, depth
// first) goes through each conversion of base/json_util.h. A failed conversion
// throws std::runtime_error; any other exception escapes and is a finding.
// The compact text of a parsed value must parse to the same value.

#include <stdexcept>
#include <string>

#include "base/json_util.h"
#include "fuzz_support.h"

namespace {

const int kMaxValues = 256;

template <typename Convert>
void tryConvert(Convert convert)
{
    try {
        convert();
    } catch (const std::runtime_error&) {
        // Refused as documented.
    }
}

void convertEveryWay(const Json::Value& v)
{
    tryConvert([&] { Json::asString(v); });
    tryConvert([&] { Json::asInt(v); });
    tryConvert([&] { Json::asUInt(v); });
    tryConvert([&] { Json::asInt64(v); });
    tryConvert([&] { Json::asUInt64(v); });
    tryConvert([&] { Json::asLargestInt(v); });
    tryConvert([&] { Json::asLargestUInt(v); });
    tryConvert([&] { Json::asDouble(v); });
    tryConvert([&] { Json::asFloat(v); });
    Json::asBool(v);
    for (Json::ValueType kind : {Json::nullValue, Json::intValue, Json::uintValue, Json::realValue, Json::stringValue,
                                 Json::booleanValue, Json::arrayValue, Json::objectValue}) {
        Json::isConvertibleTo(v, kind);
    }
}

void visit(const Json::Value& v, int& left)
{
    if (left-- <= 0) {
        return;
    }
    convertEveryWay(v);
    if (v.isArray()) {
        for (Json::ArrayIndex i = 0; i < v.size() && left > 0; ++i) {
            visit(v[i], left);
        }
        Json::searchArrayIndex(v, v.empty() ? Json::Value() : v[0]);
    } else if (v.isObject()) {
        for (Json::Value::const_iterator it = v.begin(); it != v.end() && left > 0; ++it) {
            visit(*it, left);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value value;
    if (!Json::fromString(value, text)) {
        return 0;
    }
    int left = kMaxValues;
    visit(value, left);
    Json::Value again;
    if (!Json::fromString(again, Json::toString(value)) || !(again == value)) {
        Fuzz::fail("the compact text of a value does not parse back to it");
    }
    return 0;
}
