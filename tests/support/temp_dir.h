#pragma once
// A scratch folder per test, removed with everything in it when the test ends.

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace TestSupport {

class TempDir {
public:
    TempDir()
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ovre_test.XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() { removeTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Removes a tree without following links; mends read-only folders first.
    static void removeTree(const std::string& path);

private:
    std::string path_;
};

}  // namespace TestSupport
