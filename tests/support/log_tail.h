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

    std::string all() const
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            return std::string();
        }
        in.seekg(start_);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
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

    long size() const
    {
        struct stat st;
        return stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    }

    std::string path_;
    long start_;
};

}  // namespace TestSupport
