// The writers of a guard database. This program never changes a backup
// target: the handle is opened read-only and no write statement is ever
// prepared, so each writer refuses before it touches anything.

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/guard/db_handle.h"

namespace ImgGuard {

bool DbHandle::refuse(const char* what) const
{
    if (!checkInit()) {
        return false;
    }
    IMGERR(0, "Error: guard database [%s] is read-only, %s refused", path_.c_str(), what);
    return false;
}

bool DbHandle::createTable(bool)
{
    return refuse("create table");
}

bool DbHandle::insert(const FileKey&, timespec, long long, const std::string&, FileStatus, const CheckStatus&)
{
    return refuse("insert");
}

bool DbHandle::update(const FileKey&, FileStatus)
{
    return refuse("update");
}

bool DbHandle::update(const FileKey&, timespec, long long, const std::string&, FileStatus)
{
    return refuse("update");
}

bool DbHandle::update(const FileKey&, timespec, long long)
{
    return refuse("update");
}

bool DbHandle::detectUpdate(const FileKey&, long)
{
    return refuse("update");
}

bool DbHandle::detectUpdate(const FileKey&, timespec, const std::string&, FileStatus, long)
{
    return refuse("update");
}

bool DbHandle::del(const FileKey&)
{
    return refuse("delete");
}

bool DbHandle::beginTransaction()
{
    return refuse("begin transaction");
}

bool DbHandle::endTransaction()
{
    if (!checkInit()) {
        return false;
    }
    if (sqlite3_get_autocommit(db_)) {
        return true;
    }
    return refuse("end transaction");
}

}  // namespace ImgGuard
