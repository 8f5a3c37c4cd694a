#pragma once
// Source trees for restore tests and the comparison of a restored tree with
// its source: the same names, the same bytes, the same link texts, and (when
// asked) the same modification times of files.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/file_util.h"

namespace ManagerTest {

// Sets a file's (or, without following it, a link's) modification time.
inline void setMtime(const std::string& path, time_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A small tree: text, a file of several chunks, an empty file, a folder with
// a deeper folder, and a link; fixed times on the files.
inline void makeSourceTree(const std::string& root)
{
    using namespace TestSupport;
    makeDirs(root + "/sub/deeper");
    makeDirs(root + "/empty_folder");
    std::string text;
    for (int i = 0; text.size() < 30000; ++i) {
        text += "line " + std::to_string(i) + " of the report\n";
    }
    writeFileBytes(root + "/report.txt", text);
    writeFileBytes(root + "/big.bin", deterministicBytes(11, 3 * 1024 * 1024 + 17));
    writeFileBytes(root + "/empty.txt", std::string());
    writeFileBytes(root + "/sub/inner.bin", deterministicBytes(12, 100000));
    writeFileBytes(root + "/sub/deeper/x.txt", "deep\n");
    ASSERT_EQ(symlink("report.txt", (root + "/link").c_str()), 0);
    const char* files[] = {"report.txt", "big.bin", "empty.txt", "sub/inner.bin", "sub/deeper/x.txt"};
    time_t t = 1500000000;
    for (const char* f : files) {
        setMtime(root + "/" + f, t);
        t += 3600;
    }
}

inline std::string linkText(const std::string& path)
{
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

inline void expectSameTree(const std::string& source, const std::string& restored, bool times)
{
    using namespace TestSupport;
    const std::vector<std::string> names = listTree(source);
    ASSERT_EQ(listTree(restored), names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        if (name.back() == '/') {
            continue;
        }
        const std::string a = source + "/" + name;
        const std::string b = restored + "/" + name;
        struct stat sa, sb;
        ASSERT_EQ(lstat(a.c_str(), &sa), 0);
        ASSERT_EQ(lstat(b.c_str(), &sb), 0);
        ASSERT_EQ(sa.st_mode & S_IFMT, sb.st_mode & S_IFMT);
        if (S_ISLNK(sa.st_mode)) {
            EXPECT_EQ(linkText(b), linkText(a));
            continue;
        }
        EXPECT_TRUE(readFileBytes(a) == readFileBytes(b)) << "bytes differ";
        if (times) {
            EXPECT_EQ(sb.st_mtime, sa.st_mtime);
        }
    }
}

}  // namespace ManagerTest
