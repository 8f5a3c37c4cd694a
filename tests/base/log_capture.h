#pragma once
// The log lines this process wrote since the capture began. Test programs of one
// folder share a log file and may run at once, so lines are told apart by the
// process id that the prefix carries.

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/path/path_util.h"

namespace TestLog {

class Capture {
public:
    Capture() : path_(OVRE::Backup::Path::getLogPath()), start_(sizeOf(path_)) {}

    // Every line written since the capture began (other processes' lines included).
    std::string all() const
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            return std::string();
        }
        in.seekg(static_cast<std::streamoff>(start_));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Only the lines whose prefix names this process.
    std::string mine() const
    {
        const std::string tagA = "(" + std::to_string(getpid()) + ") ";
        std::istringstream in(all());
        std::string line, out;
        while (std::getline(in, line)) {
            if (line.find(tagA) != std::string::npos) {
                out += line + "\n";
            }
        }
        return out;
    }

    bool has(const std::string& text) const { return mine().find(text) != std::string::npos; }

private:
    static size_t sizeOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        return in ? static_cast<size_t>(in.tellg()) : 0;
    }

    std::string path_;
    size_t start_;
};

}  // namespace TestLog
