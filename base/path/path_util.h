#pragma once
// Text rules for paths (join, split, relative and common parts), the validity
// rules, a rename that keeps mode and owner, and removal of a whole tree.
// Only getBinPath, absPath, renameWithMode and removeAll touch the file system.

#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace OVRE {
namespace Backup {
namespace Path {

static const std::string DELIMITER = "/";

std::string join(const std::string& a, const std::string& b);
std::string join(const std::string& p1, const std::string& p2, const std::string& p3,
                 const std::string& p4 = std::string(), const std::string& p5 = std::string(),
                 const std::string& p6 = std::string(), const std::string& p7 = std::string(),
                 const std::string& p8 = std::string());
std::string join(const std::vector<std::string>& parts);

// The range form; only for ranges of strings, so join("a", "b") stays the two-part form.
template <typename It, typename = std::enable_if_t<std::is_same<
                           typename std::iterator_traits<It>::value_type, std::string>::value>>
std::string join(It first, It last)
{
    if (first == last) {
        return std::string();
    }
    std::string out = *first;
    for (++first; first != last; ++first) {
        out = join(out, *first);
    }
    return out;
}

std::string dirname(const std::string& path);
std::string basename(const std::string& path);
bool split(const std::string& path, std::vector<std::string>& out);
std::string token(const std::string& path, unsigned n);
std::string relative(const std::string& path, const std::string& base);
std::string common(const std::string& a, const std::string& b);
std::string absPath(const std::string& path);
std::string getBinPath();
std::string getIpcTempPath();
// This system has no inter-process lock files: always -1.
int createIpcLockFile(const std::string& token);
bool renameWithMode(const std::string& from, const std::string& to);
bool isInOvreEaDir(const std::string& path);
std::string getLogPath();

}  // namespace Path

namespace ConfigPath {

std::string shareName(const std::string& path);
std::string shareRelativePath(const std::string& path);

}  // namespace ConfigPath

bool isValidPath(const std::string& path, bool allowEmpty);
bool isValidLocalPath(const std::string& path, bool allowEmpty);
bool isValidAbsolutePath(const std::string& path);
bool isValidRelativePath(const std::string& path, bool allowEmpty);
bool isValidFileAbsolutePath(const std::string& path);
bool isValidFileLocalPath(const std::string& path, bool allowEmpty);
bool isValidFileRelativePath(const std::string& path, bool allowEmpty);

// Deletes a file or a folder tree depth first, never following a link and never
// leaving the file system of `path`. A missing path is success.
bool removeAll(const std::string& path);

}  // namespace Backup
}  // namespace OVRE
