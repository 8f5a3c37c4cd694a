#pragma once
// Small shell helpers shared by the tests and benchmarks that drive outside
// programs: the export lines of a settings file (the test Swift's auth.env),
// quoting for sh, and running a command.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace TestSupport {

// NAME=VALUE of every "export NAME=VALUE" line; an unreadable file gives none.
inline std::map<std::string, std::string> readExportLines(const std::string& path)
{
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("export ", 0) == 0) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) {
                out[line.substr(7, eq - 7)] = line.substr(eq + 1);
            }
        }
    }
    return out;
}

// One sh word whatever the text holds.
inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The command's exit status, or -1 when it did not exit.
inline int runShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace TestSupport
