#pragma once
// A JSON value kept as one line of compact JSON in a file: the download
// worker's parameter file and the cloud control's keep-alive error report.
// The file may carry the repository's protected options, so it is written
// with mode 0600 whatever the umask or an earlier mode.

#include <json/json.h>

#include <string>

// Creates or truncates the file (links are not followed) and writes the value
// and a line end. The caller owns and removes the file.
bool toFileJsonParam(const Json::Value& value, const std::string& filePath);
// Parses the file's first line; later lines are ignored.
bool fromFileJsonParam(const std::string& filePath, Json::Value& value);
