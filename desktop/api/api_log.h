#pragma once
// Log lines of the browsing handles: "unit:line text", the unit naming the
// source unit ("backuptargetimpl"), at the level the handles use.

#include "base/filelog.h"

#define API_LOG(unit, fmt, ...) filelog(3, "%s:%d " fmt, unit, __LINE__, ##__VA_ARGS__)
