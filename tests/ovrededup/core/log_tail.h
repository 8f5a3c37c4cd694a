#pragma once
// What this process logged since this object was made. CTest gives each test
// program one log file, but runs its tests in parallel processes, so a line
// whose prefix names a process ("(pid)" or "[pid]" after the time stamp)
// counts only when that is this process, with the lines that continue it;
// stamped lines without a process id are kept.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/path/path_util.h"

namespace TestSupport {

class LogTail {
public:
    LogTail() : path_(OVRE::Backup::Path::getLogPath()), start_(size()) {}

    std::string text() const
    {
        std::ifstream in(path_);
        in.seekg(start_);
        const std::string pid = std::to_string(getpid());
        std::string line, mine, owner;
        while (std::getline(in, line)) {
            // A line without a time stamp continues the line before it.
            if (hasStamp(line)) {
                owner = ownerOf(line);
            }
            if (owner.empty() || owner == pid) {
                mine += line + "\n";
            }
        }
        return mine;
    }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

private:
    static bool hasStamp(const std::string& line)
    {
        return line.size() >= 20 && line[4] == '-' && line[7] == '-' && line[10] == 'T' && line[13] == ':' &&
               line[16] == ':' && line[19] == ' ';
    }

    // The process id right after the "YYYY-MM-DDTHH:MM:SS " stamp, or "".
    static std::string ownerOf(const std::string& line)
    {
        const std::string::size_type at = 20;
        if (line.size() <= at + 2 || line[at - 1] != ' ' || line[10] != 'T' ||
            (line[at] != '(' && line[at] != '[')) {
            return std::string();
        }
        const char close = line[at] == '(' ? ')' : ']';
        std::string::size_type end = line.find(close, at + 1);
        if (end == std::string::npos || end == at + 1 ||
            line.find_first_not_of("0123456789", at + 1) != end) {
            return std::string();
        }
        return line.substr(at + 1, end - at - 1);
    }

    long size() const
    {
        struct stat st;
        return stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    }

    std::string path_;
    long start_;
};

}  // namespace TestSupport
