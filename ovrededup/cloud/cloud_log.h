#pragma once
// Log lines of the cloud image code go through the engine's log front with the
// "(pid) file:line " prefix.

#include <unistd.h>

#include "ovrededup/core/img_error_code.h"

#define CLOUD_ERR(fmt, ...) \
    ImgErr(0, "(%u) %s:%d " fmt, (unsigned)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
