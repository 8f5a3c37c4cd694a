#pragma once
// Log lines of the object-storage agent and its helper jobs: "file:line text",
// without the process id (the helpers' own lines carry theirs).

#include "base/logging.h"

#define OPENSTACK_LOG(fmt, ...) filelog(LOG_PRIO_ERR, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
