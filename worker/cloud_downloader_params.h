#pragma once
// The worker's parameters: one line of compact JSON in a file the desktop
// program writes 0600 into a private folder. The file holds the repository's
// credentials, so it is removed as soon as it has been read, parsed or not,
// and its text never reaches the log. Its keys: cloud_downloader_ctx.h.

#include <json/json.h>

#include <string>

#include "ovrededup/protocol/cloud_downloader_ctx.h"

namespace Protocol {

// Reads the one line of the parameter file, removes the file, parses the line.
bool ReadParamFile(const std::string& path, Json::Value& params);

// The parameters as a log line: the two option texts, which carry the
// repository's credentials and the task's secrets, are masked.
std::string ParamsForLog(const Json::Value& params);

}  // namespace Protocol
