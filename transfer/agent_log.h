#pragma once
// Log lines of the object-storage agent and its helper jobs: the source file's
// name and the line before the text, no process id.

#include "base/logging.h"

#define AGENT_LOG(fmt, ...) filelog(LOG_PRIO_ERR, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
