#pragma once
// The log lines this process wrote since the object was made. CTest runs the
// tests of a program at once into one file, so lines are picked by the process
// id of their prefix: "[pid]" for the engine, "(pid) " for the cloud code.

#include <unistd.h>

#include <sstream>
#include <string>

#include "log_tail.h"

namespace TestSupport {

class EngineLog {
public:
    std::string mine() const
    {
        const std::string engineTag = "[" + std::to_string(getpid()) + "]";
        const std::string cloudTag = "(" + std::to_string(getpid()) + ") ";
        std::istringstream in(tail_.text());
        std::string line;
        std::string out;
        while (std::getline(in, line)) {
            if (line.find(engineTag) != std::string::npos || line.find(cloudTag) != std::string::npos) {
                out += line + "\n";
            }
        }
        return out;
    }
    bool has(const std::string& text) const { return mine().find(text) != std::string::npos; }

private:
    LogTail tail_;
};

}  // namespace TestSupport
