#include "support/temp_dir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

namespace {

int makeWritable(const char* path, const struct stat* sb, int type, struct FTW*)
{
    if (type == FTW_D || type == FTW_DNR) {
        chmod(path, (sb->st_mode & 07777) | S_IRWXU);
    }
    return 0;
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR) {
        rmdir(path);
    } else {
        unlink(path);
    }
    return 0;
}

}  // namespace

void TempDir::removeTree(const std::string& path)
{
    nftw(path.c_str(), makeWritable, 16, FTW_PHYS);
    nftw(path.c_str(), removeEntry, 16, FTW_PHYS | FTW_DEPTH);
}

}  // namespace TestSupport
