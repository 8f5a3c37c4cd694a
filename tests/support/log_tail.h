#pragma once
// What was logged since this object was made. CTest gives each test program one
// log file but runs its tests in parallel processes, so lines are told apart by
// the process id that follows the "YYYY-MM-DDTHH:MM:SS " stamp, as "(pid)" or
// "[pid]". A line without a stamp continues the line before it and goes with it.
//
//   all()               every line, whoever wrote it
//   text(), contains()  the lines of this process and the stamped lines that
//                       name no process (they may be anyone's)
//   mine(), has()       only the lines of this process: safe for "nothing logged"
//
// The log is opened when the object is made and read through that descriptor,
// so a test may read it while the process acts as a user who cannot reach it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "base/path/path_util.h"
#include "base/unique_fd.h"

namespace TestSupport {

class LogTail {
public:
    LogTail() : fd_(openLog(OVRE::Backup::Path::getLogPath())), start_(size()) {}

    std::string all() const
    {
        std::string out;
        char buffer[65536];
        off_t at = start_;
        ssize_t n;
        while (fd_.valid() && (n = pread(fd_.get(), buffer, sizeof(buffer), at)) != 0) {
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return out;
    }

    std::string text() const { return select(true); }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

    std::string mine() const { return select(false); }
    bool has(const std::string& needle) const { return mine().find(needle) != std::string::npos; }

private:
    std::string select(bool withUnowned) const
    {
        std::istringstream in(all());
        const std::string pid = std::to_string(getpid());
        // Text before the first stamp is the end of a line another write began
        // before this object was made: nobody's here, so it is left out.
        std::string line, out, owner = kBeforeFirstStamp;
        while (std::getline(in, line)) {
            if (hasStamp(line)) {
                owner = ownerOf(line);
            }
            if (owner == pid || (withUnowned && owner.empty())) {
                out += line + "\n";
            }
        }
        return out;
    }

    static constexpr const char* kBeforeFirstStamp = "-";

    static bool hasStamp(const std::string& line)
    {
        return line.size() >= 20 && line[4] == '-' && line[7] == '-' && line[10] == 'T' && line[13] == ':' &&
               line[16] == ':' && line[19] == ' ';
    }

    // The process id right after the stamp, or "".
    static std::string ownerOf(const std::string& line)
    {
        const std::string::size_type at = 20;
        if (line.size() <= at + 2 || (line[at] != '(' && line[at] != '[')) {
            return std::string();
        }
        const char close = line[at] == '(' ? ')' : ']';
        const std::string::size_type end = line.find(close, at + 1);
        if (end == std::string::npos || end == at + 1 || line.find_first_not_of("0123456789", at + 1) != end) {
            return std::string();
        }
        return line.substr(at + 1, end - at - 1);
    }

    // The log file, made empty if the process has logged nothing yet.
    static int openLog(const std::string& path)
    {
        if (path.empty() || path == "stderr") {
            return -1;
        }
        return open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    }

    off_t size() const
    {
        struct stat st;
        return fd_.valid() && fstat(fd_.get(), &st) == 0 ? st.st_size : 0;
    }

    OVRE::Backup::UniqueFd fd_;
    off_t start_;
};

}  // namespace TestSupport
