/*
 * Converts a list of MissingItem to and from a JSON array of arrays, one per item. Example: one
 * item {3, "a", 1, ""} is written as [[3,"a",1,""]] followed by a newline. An empty list writes an
 * empty string, yet reading an empty string fails, so the two are not symmetric at that point.
 */
#include "ovrededup/core/missing_item.h"

#include "base/json_util.h"
#include "ovrededup/core/img_error_code.h"

bool missingItemToJson(const std::list<OVRE::Backup::MissingItem>& items, std::string& out)
{
    if (items.empty()) {
        out.clear();
        return true;
    }
    Json::Value root(Json::arrayValue);
    for (const OVRE::Backup::MissingItem& item : items) {
        Json::Value element(Json::arrayValue);
        element.append(item.first);
        element.append(item.second);
        element.append(item.third);
        element.append(item.fourth);
        root.append(element);
    }
    out = Json::FastWriter().write(root);
    return true;
}

bool JsonToMissingItems(const std::string& text, std::list<OVRE::Backup::MissingItem>& out)
{
    if (text.empty()) {
        IMGERR(0, "invalid parameters");
        return false;
    }
    Json::Value root;
    if (!Json::fromString(root, text)) {
        IMGERR(0, "failed to parse json string[%s]", text.c_str());
        return false;
    }
    if (!root.isArray()) {
        IMGERR(0, "invalid missing json format[%s]", text.c_str());
        return false;
    }
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const Json::Value& e = root[i];
        // Three or four elements are normal. With five or more, the rest are neither checked nor
        // read, and fourth stays empty.
        bool ok = e.isArray() && e.size() >= 3 && e[0u].isInt() && e[1u].isString() && e[2u].isInt() &&
                  (e.size() != 4 || e[3u].isString());
        if (!ok) {
            IMGERR(0, "invalid missing json format[%s]", text.c_str());
            return false;
        }
        OVRE::Backup::MissingItem item;
        item.first = Json::asInt(e[0u]);
        item.second = Json::asString(e[1u]);
        item.third = Json::asInt(e[2u]);
        if (e.size() == 4) {
            item.fourth = Json::asString(e[3u]);
        }
        // Items are appended without clearing out. On a failure partway, the items parsed before
        // it remain in out.
        out.push_back(item);
    }
    return true;
}
