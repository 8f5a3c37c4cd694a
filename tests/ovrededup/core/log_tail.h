#pragma once
// What the process logged since this object was made: the log file is the one
// OVRE_LOGFILE names (CTest gives each test program its own).

#include <sys/stat.h>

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
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

private:
    long size() const
    {
        struct stat st;
        return stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    }

    std::string path_;
    long start_;
};

}  // namespace TestSupport
