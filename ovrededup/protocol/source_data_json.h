#pragma once
// The JSON form of a backup source selection: share paths, file-only share
// paths and application folders, each with its name filters, plus the
// application shares, an opaque context and the user's own lists.
//
//   {"share_path": [...], "file_only_share_path": [...], "app_backup_folder": [...],
//    "path_filter": {"<path>": {"priorWhitelist": [...], "whitelist": [...], "exceptionList": [...]}},
//    "app_share": [...], "eaCtx": <any>, "user_whitelist": [...], "user_exceptionlist": [...],
//    "user_backup_folder": [...], "app_list": [...]}
//
// A filter array is written only when not empty, a path's filter object only
// when one of its arrays is.

#include <json/json.h>

#include <list>
#include <string>

#include "backup/task.h"

// One line of compact JSON, no line end. Always true.
bool sourceDataToJson(const std::list<OVRE::Backup::path_with_filter>& paths,
                      const std::list<std::string>& appShares, const Json::Value& eaCtx,
                      const std::list<std::string>& userWhitelist, const std::list<std::string>& userExceptionList,
                      const std::list<std::string>& userBackupFolders, const std::list<std::string>& appList,
                      std::string& json);

// Appends to the outputs (nothing is cleared): share paths and file-only share
// paths with their filters, then the whole path list is sorted by path
// (stable), then the application folders in their order. The user's lists are
// not read. False for empty or unparsable text.
bool jsonToSourceData(const std::string& json, std::list<OVRE::Backup::path_with_filter>& paths,
                      std::list<std::string>& appShares, Json::Value& eaCtx);
