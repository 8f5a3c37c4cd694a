#!/usr/bin/env bash
# Fails when the system's code converts a JSON value with jsoncpp's strict
# members (v.asInt(), v->asString(), v.as<T>(), ...) instead of the lenient
# Json::asInt(v) family of base/json_util.h. Tests are left out: the test-image
# writer deliberately shares nothing with the code it checks.
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
members='asString|asInt|asUInt|asInt64|asUInt64|asLargestInt|asLargestUInt|asDouble|asFloat|asBool|isConvertibleTo'
hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.cc' \
            --exclude-dir='.git' --exclude-dir='build*' \
            "(\.|->)(($members)[[:space:]]*\(|as[[:space:]]*<)" "$top" |
       grep -v -e "^$top/base/json_util\.cpp:" -e "^$top/tests/")
if [ -n "$hits" ]; then
    echo "strict jsoncpp conversions; use Json::asInt(v) and friends from base/json_util.h:"
    echo "$hits"
    exit 1
fi
exit 0
