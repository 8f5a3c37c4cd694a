#pragma once
// Restore-road lines that go through the image engine's log front with the
// "(pid) file:line " prefix; IMGERR gives the engine's own "[pid]file:line ".

#include <unistd.h>

#include "ovrededup/core/img_error_code.h"

#define PROTO_IMGERR(fmt, ...) OVRE_ROAD_LINE(ImgErr, 0, fmt, ##__VA_ARGS__)
