#pragma once
// Line prefixes of the log: process id, source file and line, then the text.
// Formats follow syslog(3): "%m" is the text of the current errno.

#include <unistd.h>

#include "base/filelog.h"

// The source file's name below the tree: the build maps the tree's path away,
// absolute or, through a compiler cache, relative to the build folder.
constexpr const char* ovreSourceName(const char* file)
{
    while (file[0] == '.' && file[1] == '.' && file[2] == '/') {
        file += 3;
    }
    return file;
}

enum { LOG_PRIO_ERR = 3, LOG_PRIO_WARN = 4, LOG_PRIO_DEBUG = 7 };

// The three shapes of a line's prefix, each written once. `sink` is filelog or
// one of the image engine's log fronts; `first` is its argument before the format.
// "(pid) [level] file:line "
#define OVRE_LEVEL_LINE(prio, level, fmt, ...)                                                                   \
    filelog(prio, "(%d) [" level "] %s:%d " fmt, static_cast<int>(getpid()), ovreSourceName(__FILE__), __LINE__, \
            ##__VA_ARGS__)
// "[pid]file:line "
#define OVRE_ENGINE_LINE(sink, first, fmt, ...) \
    sink(first, "[%u]%s:%d " fmt, static_cast<unsigned>(getpid()), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
// "(pid) file:line "
#define OVRE_ROAD_LINE(sink, first, fmt, ...) \
    sink(first, "(%u) %s:%d " fmt, static_cast<unsigned>(getpid()), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

// Base utilities and the backup library.
#define OVRE_LOG_ERR(fmt, ...) OVRE_LEVEL_LINE(LOG_PRIO_ERR, "err", fmt, ##__VA_ARGS__)
#define OVRE_LOG_WARN(fmt, ...) OVRE_LEVEL_LINE(LOG_PRIO_WARN, "warn", fmt, ##__VA_ARGS__)
#define OVRE_LOG_INFO(fmt, ...) OVRE_LEVEL_LINE(LOG_PRIO_WARN, "info", fmt, ##__VA_ARGS__)
#define OVRE_LOG_DEBUG(fmt, ...) OVRE_LEVEL_LINE(LOG_PRIO_DEBUG, "debug", fmt, ##__VA_ARGS__)

// The image engine: the text carries its own "Error: ", "Warning: " or "BUG: ".
#define IMG_LOG(fmt, ...) OVRE_ENGINE_LINE(filelog, LOG_PRIO_ERR, fmt, ##__VA_ARGS__)

// The restore road and the cloud image code.
#define PROTO_LOG(fmt, ...) OVRE_ROAD_LINE(filelog, LOG_PRIO_ERR, fmt, ##__VA_ARGS__)
