#!/usr/bin/env bash
# Fails when code converts a JSON value with jsoncpp's strict members
# (v.asInt(), v->asString(), v.as<T>(), ...) instead of the lenient
# Json::asInt(v) family of base/json_util.h.
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
members='asString|asInt|asUInt|asInt64|asUInt64|asLargestInt|asLargestUInt|asDouble|asFloat|asBool|isConvertibleTo'
hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.cc' \
            --exclude-dir='.git' --exclude-dir='build*' \
            "(\.|->)(($members)[[:space:]]*\(|as[[:space:]]*<)" "$top" |
       grep -v "^$top/base/json_util\.cpp:")
if [ -n "$hits" ]; then
    echo "strict jsoncpp conversions; use Json::asInt(v) and friends from base/json_util.h:"
    echo "$hits"
    exit 1
fi
exit 0
