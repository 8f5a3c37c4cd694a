#pragma once
// Option reads that never throw. A value that the lenient conversions cannot
// turn into the wanted type (an object where text is expected, a word where a
// number is expected) is reported as damaged instead of escaping as an
// exception: option objects arrive from files and from the other program.

#include <list>
#include <string>

#include <json/json.h>

#include "base/option_map.h"

namespace OVRE {
namespace Backup {

enum class OptionRead { Absent, Found, Damaged };

// `out` changes only when the result is Found.
OptionRead readOption(const OptionMap& options, const std::string& key, std::string& out);
OptionRead readOption(const OptionMap& options, const std::string& key, int& out);
OptionRead readOption(const OptionMap& options, const std::string& key, long long& out);
OptionRead readOption(const OptionMap& options, const std::string& key, bool& out);
// Every element of an array (member value of an object) as text, in order; a
// scalar gives an empty list. One element that is not text makes it Damaged.
OptionRead readOption(const OptionMap& options, const std::string& key, std::list<std::string>& out);

// The same rule for a value at hand: false, `out` untouched, when an element
// does not convert.
bool readTexts(const Json::Value& value, std::list<std::string>& out);

}  // namespace Backup
}  // namespace OVRE
