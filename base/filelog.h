#pragma once
// The one file logger of both programs. The destination comes from OVRE_LOGFILE:
// "stderr", a file (appended), empty for no log, unset for Varnel.log beside the
// executable. The level never filters; callers gate debug lines themselves.

#include <cstdarg>
#include <string>

void filelog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vfilelog(int level, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// Opens the destination now, as the current user, unless it is open already.
// Called before the process takes on another effective user: lines logged
// while it acts as a user who cannot reach the log's folder go through the
// stream opened here.
void filelogOpenNow();

namespace OVRE {
namespace Backup {

std::string stringf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vstringf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The text with every byte that is not printable replaced by "?": names and
// tags read from a target reach the log only this way.
std::string printable(const std::string& text);

}  // namespace Backup
}  // namespace OVRE
