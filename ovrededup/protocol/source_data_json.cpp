/*
 * Turns a backup source selection into one JSON text and reads part of it back. When writing, each
 * path goes into one of three arrays by its kind, and its filter sets go into path_filter keyed by
 * the path; app shares, the EA context, user lists and the app list are written alongside. When
 * reading, share and file-only share paths come back with their filters and are sorted, then app
 * folders are appended without filters, and the app shares and EA context are read. The user lists
 * and app list are written but never read back.
 */
#include "ovrededup/protocol/source_data_json.h"

#include <exception>
#include <set>

#include "base/json_util.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::path_with_filter;

namespace {

const char* const KEY_SHARE_PATH = "share_path";
const char* const KEY_FILE_ONLY_SHARE_PATH = "file_only_share_path";
const char* const KEY_APP_BACKUP_FOLDER = "app_backup_folder";
const char* const KEY_PATH_FILTER = "path_filter";
const char* const KEY_PRIOR_WHITELIST = "priorWhitelist";
const char* const KEY_WHITELIST = "whitelist";
const char* const KEY_EXCEPTION_LIST = "exceptionList";
const char* const KEY_APP_SHARE = "app_share";
const char* const KEY_EA_CTX = "eaCtx";
const char* const KEY_USER_WHITELIST = "user_whitelist";
const char* const KEY_USER_EXCEPTION_LIST = "user_exceptionlist";
const char* const KEY_USER_BACKUP_FOLDER = "user_backup_folder";
const char* const KEY_APP_LIST = "app_list";

// The numbers stored in path_with_filter.kind; each selects one of the three path arrays.
enum PathKind { KIND_SHARE = 0, KIND_FILE_ONLY_SHARE = 1, KIND_APP_FOLDER = 2 };

template <typename Container>
Json::Value toArray(const Container& items)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& item : items) {
        array.append(item);
    }
    return array;
}

// Cuts spaces, tabs, CR and LF at both ends, so "{}\n" becomes "{}". An all-blank text becomes
// empty.
std::string trimmed(const std::string& text)
{
    const char* const blanks = " \t\r\n";
    const std::string::size_type first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The elements of root[key], as text; nothing when it is no array.
std::list<std::string> textsOf(const Json::Value& root, const char* key)
{
    std::list<std::string> out;
    const Json::Value& array = root[key];
    if (!array.isArray()) {
        return out;
    }
    for (const Json::Value& item : array) {
        out.push_back(Json::asString(item));
    }
    return out;
}

void insertTexts(const Json::Value& filter, const char* key, std::set<std::string>& into)
{
    for (const std::string& text : textsOf(filter, key)) {
        into.insert(text);
    }
}

void set_filter(const Json::Value& root, path_with_filter& entry)
{
    const Json::Value& filters = root[KEY_PATH_FILTER];
    // Nothing is added when path_filter is absent, has no member for this exact path, or holds a
    // non-object there. Texts found are merged into the sets, with duplicates dropped.
    if (!filters.isObject() || !filters.isMember(entry.path)) {
        return;
    }
    const Json::Value& filter = filters[entry.path];
    if (!filter.isObject()) {
        return;
    }
    insertTexts(filter, KEY_PRIOR_WHITELIST, entry.priorWhitelist);
    insertTexts(filter, KEY_WHITELIST, entry.whitelist);
    insertTexts(filter, KEY_EXCEPTION_LIST, entry.exceptionList);
}

void appendPaths(const Json::Value& root, const char* key, int kind, bool withFilter,
                 std::list<path_with_filter>& paths)
{
    for (const std::string& path : textsOf(root, key)) {
        // Each array element becomes one entry of the given kind, in array order.
        path_with_filter entry;
        entry.path = path;
        entry.kind = kind;
        if (withFilter) {
            set_filter(root, entry);
        }
        paths.push_back(entry);
    }
}

}  // namespace

bool sourceDataToJson(const std::list<path_with_filter>& paths, const std::list<std::string>& appShares,
                      const Json::Value& eaCtx, const std::list<std::string>& userWhitelist,
                      const std::list<std::string>& userExceptionList,
                      const std::list<std::string>& userBackupFolders, const std::list<std::string>& appList,
                      std::string& json)
{
    Json::Value root(Json::objectValue);
    Json::Value& sharePaths = root[KEY_SHARE_PATH] = Json::Value(Json::arrayValue);
    Json::Value& fileOnlyPaths = root[KEY_FILE_ONLY_SHARE_PATH] = Json::Value(Json::arrayValue);
    Json::Value& appFolders = root[KEY_APP_BACKUP_FOLDER] = Json::Value(Json::arrayValue);
    Json::Value& filters = root[KEY_PATH_FILTER] = Json::Value(Json::objectValue);

    for (const path_with_filter& entry : paths) {
        switch (entry.kind) {
        case KIND_SHARE: sharePaths.append(entry.path); break;
        case KIND_FILE_ONLY_SHARE: fileOnlyPaths.append(entry.path); break;
        case KIND_APP_FOLDER: appFolders.append(entry.path); break;
        // An unknown kind lands in no array, yet its filters are still written below, so parsing
        // never reads them back.
        default: break;
        }
        const std::pair<const char*, const std::set<std::string>*> sets[] = {
            {KEY_PRIOR_WHITELIST, &entry.priorWhitelist},
            {KEY_WHITELIST, &entry.whitelist},
            {KEY_EXCEPTION_LIST, &entry.exceptionList},
        };
        for (const auto& set : sets) {
            // Only non-empty sets are written, so a path without filters gets no member in
            // path_filter. A whitelist of {"x"} alone gives {"/p": {"whitelist": ["x"]}}. A later
            // entry with the same path overwrites the same keys.
            if (!set.second->empty()) {
                filters[entry.path][set.first] = toArray(*set.second);
            }
        }
    }

    root[KEY_APP_SHARE] = toArray(appShares);
    root[KEY_EA_CTX] = eaCtx;
    root[KEY_USER_WHITELIST] = toArray(userWhitelist);
    root[KEY_USER_EXCEPTION_LIST] = toArray(userExceptionList);
    root[KEY_USER_BACKUP_FOLDER] = toArray(userBackupFolders);
    root[KEY_APP_LIST] = toArray(appList);

    // This function always returns true.
    json = trimmed(Json::toString(root));
    return true;
}

bool jsonToSourceData(const std::string& json, std::list<path_with_filter>& paths,
                      std::list<std::string>& appShares, Json::Value& eaCtx)
{
    // Results are appended to the caller's lists, which are not cleared first.
    if (json.empty()) {
        IMGERR(0, "invalid parameters");
        return false;
    }
    Json::Value root;
    if (!Json::fromString(root, json) || !root.isObject()) {
        IMGERR(0, "failed to parse json string[%s]", json.c_str());
        return false;
    }
    try {
        appendPaths(root, KEY_SHARE_PATH, KIND_SHARE, true, paths);
        appendPaths(root, KEY_FILE_ONLY_SHARE_PATH, KIND_FILE_ONLY_SHARE, true, paths);
        // Shorter prefix first, bytes compared unsigned; equal paths keep their order.
        paths.sort([](const path_with_filter& a, const path_with_filter& b) { return a.path < b.path; });
        // The sort above also reorders whatever paths held before. App folders, appended after it,
        // stay in file order at the end and carry no filters.
        appendPaths(root, KEY_APP_BACKUP_FOLDER, KIND_APP_FOLDER, false, paths);
        for (const std::string& share : textsOf(root, KEY_APP_SHARE)) {
            appShares.push_back(share);
        }
    } catch (const std::exception&) {
        // An element that is no text (an object, an array).
        IMGERR(0, "failed to parse json string[%s]", json.c_str());
        // Entries appended before the failing element stay in paths and appShares.
        return false;
    }
    // eaCtx keeps its earlier value when the key is absent.
    if (root.isMember(KEY_EA_CTX)) {
        eaCtx = root[KEY_EA_CTX];
    }
    return true;
}
