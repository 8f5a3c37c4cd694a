/*
 * The scalar overloads fetch the raw JSON value with optGet and run one lenient conversion inside
 * a try block, so a conversion exception becomes Damaged instead of escaping. The list overload
 * and readTexts build the list in a local and swap it in only when every element converted, so
 * `out` keeps its old contents on Absent and Damaged alike.
 */
#include "backup/option_read.h"

#include <stdexcept>

#include "base/json_util.h"

namespace OVRE {
namespace Backup {

namespace {

// A missing key returns before `out` is touched, and `out` is assigned only after convert returns,
// so a throw leaves it as it was.
template <typename T, typename Convert>
OptionRead readConverted(const OptionMap& options, const std::string& key, T& out, Convert convert)
{
    Json::Value value;
    if (!options.optGet(key, value)) {
        return OptionRead::Absent;
    }
    try {
        out = convert(value);
    } catch (const std::exception&) {
        return OptionRead::Damaged;
    }
    return OptionRead::Found;
}

}  // namespace

OptionRead readOption(const OptionMap& options, const std::string& key, std::string& out)
{
    return readConverted(options, key, out, [](const Json::Value& v) { return Json::asString(v); });
}

OptionRead readOption(const OptionMap& options, const std::string& key, int& out)
{
    return readConverted(options, key, out, [](const Json::Value& v) { return Json::asInt(v); });
}

OptionRead readOption(const OptionMap& options, const std::string& key, long long& out)
{
    return readConverted(options, key, out,
                         [](const Json::Value& v) { return static_cast<long long>(Json::asInt64(v)); });
}

OptionRead readOption(const OptionMap& options, const std::string& key, bool& out)
{
    return readConverted(options, key, out, [](const Json::Value& v) { return Json::asBool(v); });
}

OptionRead readOption(const OptionMap& options, const std::string& key, std::list<std::string>& out)
{
    Json::Value value;
    if (!options.optGet(key, value)) {
        return OptionRead::Absent;
    }
    return readTexts(value, out) ? OptionRead::Found : OptionRead::Damaged;
}

bool readTexts(const Json::Value& value, std::list<std::string>& out)
{
    // Filled apart from `out` so that a throw part-way leaves `out` unchanged; a scalar skips the
    // loop and swaps in an empty list, which still counts as success.
    std::list<std::string> texts;
    if (value.isArray() || value.isObject()) {
        try {
            for (const Json::Value& element : value) {
                texts.push_back(Json::asString(element));
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    out.swap(texts);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
