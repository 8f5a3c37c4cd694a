#pragma once
// Log lines of the cloud image code go through the engine's log front with the
// "(pid) file:line " prefix.

#include <unistd.h>

#include "ovrededup/core/img_error_code.h"

#define CLOUD_ERR(fmt, ...) OVRE_ROAD_LINE(ImgErr, 0, fmt, ##__VA_ARGS__)
