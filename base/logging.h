#pragma once
// Line prefixes of the log: process id, source file and line, then the text.
// Formats follow syslog(3): "%m" is the text of the current errno.

#include <unistd.h>

#include "base/filelog.h"

// The source file's name below the tree: the build maps the tree's absolute path
// away, and a compiler cache may hand the compiler a path relative to the build.
constexpr const char* ovreSourceName(const char* file)
{
    while (file[0] == '.' && file[1] == '.' && file[2] == '/') {
        file += 3;
    }
    return file;
}

enum { LOG_PRIO_ERR = 3, LOG_PRIO_WARN = 4, LOG_PRIO_DEBUG = 7 };

// Base utilities and the backup library.
#define OVRE_LOG_ERR(fmt, ...) \
    filelog(LOG_PRIO_ERR, "(%d) [err] %s:%d " fmt, (int)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
#define OVRE_LOG_WARN(fmt, ...) \
    filelog(LOG_PRIO_WARN, "(%d) [warn] %s:%d " fmt, (int)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
#define OVRE_LOG_INFO(fmt, ...) \
    filelog(LOG_PRIO_WARN, "(%d) [info] %s:%d " fmt, (int)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
#define OVRE_LOG_DEBUG(fmt, ...) \
    filelog(LOG_PRIO_DEBUG, "(%d) [debug] %s:%d " fmt, (int)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

// The image engine: the text carries its own "Error: ", "Warning: " or "BUG: ".
#define IMG_LOG(fmt, ...) \
    filelog(LOG_PRIO_ERR, "[%u]%s:%d " fmt, (unsigned)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

// The restore road and the cloud image code.
#define PROTO_LOG(fmt, ...) \
    filelog(LOG_PRIO_ERR, "(%u) %s:%d " fmt, (unsigned)getpid(), ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
