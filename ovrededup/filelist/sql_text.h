#pragma once
// Values of a user's filter as SQL text: a quoted literal, and a LIKE pattern
// whose own "%", "_" and "\" match only themselves.

#include <string>

// The text as an SQL string literal ("%Q": quotes around it, inner quotes
// doubled). Out of memory gives "*", which no statement accepts.
std::string getSqLite3Text(const std::string& text);

// A user pattern as a LIKE pattern with "\" as escape character: "*" is the
// only wildcard; a pattern without one matches names that contain it.
std::string getLikeText(const std::string& pattern);
