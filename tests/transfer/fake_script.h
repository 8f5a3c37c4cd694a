/*
 * Builds the JSON script the fake helper reads. Script keeps entries per command and object under
 * by_name and per command under by_fn; each entry is a list of replies played in order, plus an
 * optional fallback. FakeSteps makes the reply values: head properties, failures, output steps,
 * progress and completion. It also filters a FakeHelper's recorded requests by command.
 */
#pragma once
// Scripts of the fake helper (tests/support/fake_swift_agent.py) written
// command by command, and the reply steps the reading tests use.

#include <initializer_list>
#include <string>
#include <vector>

#include <json/json.h>

#include "fake_helper.h"
#include "read_agent.h"

namespace TransferTest {

// The fake's script, one command (and object) at a time.
class Script {
public:
    // The n-th such request gets replies[n]; later ones get `otherwise` (null: fall through).
    Script& on(const std::string& fn, const std::string& name, std::vector<Json::Value> replies,
               const Json::Value& otherwise = Json::Value())
    {
        // The key joins command and object with one space; calling again with the same pair
        // replaces the earlier entry.
        script_["by_name"][fn + " " + name] = play(replies, otherwise);
        return *this;
    }
    Script& onFn(const std::string& fn, std::vector<Json::Value> replies,
                 const Json::Value& otherwise = Json::Value())
    {
        script_["by_fn"][fn] = play(replies, otherwise);
        return *this;
    }
    const Json::Value& json() const { return script_; }

private:
    static Json::Value play(const std::vector<Json::Value>& replies, const Json::Value& otherwise)
    {
        Json::Value p(Json::objectValue);
        p["replies"] = Json::Value(Json::arrayValue);
        for (const Json::Value& r : replies) {
            p["replies"].append(r);
        }
        // A null fallback writes no key at all, so falling through is marked by the member's
        // absence.
        if (!otherwise.isNull()) {
            p["otherwise"] = otherwise;
        }
        return p;
    }
    Json::Value script_{Json::objectValue};
};

namespace FakeSteps {

// Wraps the listed steps in a JSON array; head and whole return their replies in this form.
inline Json::Value steps(std::initializer_list<Json::Value> list)
{
    Json::Value a(Json::arrayValue);
    for (const Json::Value& v : list) {
        a.append(v);
    }
    return a;
}

inline Json::Value head(long long size, const std::string& type = "application/octet-stream")
{
    Json::Value r(Json::objectValue);
    r["success"] = true;
    // Json::Int64 keeps sizes beyond 32 bits intact.
    r["Properties"]["ContentLength"] = Json::Int64(size);
    // Both are derived from the size: 1234 gives LastModified 1700000234 and ETag "etag-1234".
    r["Properties"]["LastModified"] = 1700000000 + static_cast<int>(size % 1000);
    r["Properties"]["ETag"] = "etag-" + std::to_string(size);
    r["Properties"]["ContentType"] = type;
    return steps({r});
}

inline Json::Value failure(int code, const std::string& message = "failed")
{
    Json::Value r(Json::objectValue);
    r["success"] = false;
    r["error_code"] = code;
    r["error_message"] = message;
    return r;
}

inline Json::Value output(const Json::Value& size, int delta = 0)
{
    Json::Value s(Json::objectValue);
    s["output"] = size;
    // A zero delta writes no key, so an explicit zero cannot be expressed.
    if (delta != 0) {
        s["delta"] = delta;
    }
    return s;
}

inline Json::Value downloaded(long long count)
{
    return parseJson("{\"success\": true, \"complete\": false, \"downloaded\": " + std::to_string(count) + "}");
}

inline const Json::Value kComplete = parseJson(R"({"success": true, "complete": true})");

// A whole object of `size` bytes written, then the last reply.
inline Json::Value whole(long long size)
{
    // whole(10) gives [{"output":10},{"success":true,"complete":true}].
    return steps({output(Json::Int64(size)), kComplete});
}

inline std::vector<Json::Value> requestsOf(const FakeHelper& fake, const std::string& fn)
{
    std::vector<Json::Value> out;
    for (const Json::Value& r : fake.requests()) {
        // A request without "fn" reads as an empty string and so matches no named command.
        if (r["fn"].asString() == fn) {
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace FakeSteps
}  // namespace TransferTest
