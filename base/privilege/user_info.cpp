/*
 * Looks up a user's password-database entry by uid with getpwuid_r and answers questions about the
 * entry that was loaded. loadByUid sizes a buffer once from sysconf and doubles it while the entry
 * does not fit. On failure it leaves the result null, so each getter falls back to -1 or an empty
 * string. The entry's strings live in that buffer, and the getters copy them out. loadUserName
 * wraps one lookup, falls back to the printed uid, and restores errno.
 */
#include "base/privilege/user_info.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr size_t kDefaultBufferSize = 16384;
// A lookup buffer never grows past this, however often the entry does not fit.
constexpr size_t kMaxBufferSize = 1 << 20;

size_t initialBufferSize()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, which leads to 16384 here.
    return size > 0 ? static_cast<size_t>(size) : kDefaultBufferSize;
}

}  // namespace

class UserInfoPrivate {
public:
    // Points at entry after a lookup that found the user, and is null otherwise; every getter
    // tests it first.
    struct passwd* result = nullptr;
    struct passwd entry {};
    std::vector<char> buffer;
};

UserInfo::UserInfo() : d_(new UserInfoPrivate) {}

UserInfo::~UserInfo() = default;

bool UserInfo::loadByUid(uid_t uid)
{
    d_->result = nullptr;
    // Only the first call sizes the buffer; later calls reuse whatever size an earlier ERANGE loop
    // reached.
    if (d_->buffer.empty()) {
        size_t size = initialBufferSize();
        try {
            d_->buffer.resize(size);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            OVRE_LOG_ERR("malloc(%lld) failed, %m", static_cast<long long>(size));
            return false;
        }
    }
    for (;;) {
        int rc = getpwuid_r(uid, &d_->entry, d_->buffer.data(), d_->buffer.size(), &d_->result);
        // An entry larger than the buffer is no reason to give up on the user.
        if (rc == ERANGE && d_->buffer.size() < kMaxBufferSize) {
            // From 16384 the buffer doubles up to 1048576; an ERANGE at that size falls through to
            // the error path.
            d_->buffer.resize(d_->buffer.size() * 2);
            continue;
        }
        if (rc != 0) {
            d_->result = nullptr;
            errno = rc;
            OVRE_LOG_ERR("getpwuid_r(%lld)=%d failed, %m", static_cast<long long>(uid), rc);
            errno = rc;
            return false;
        }
        // A return code of 0 with a null result means no such user, which is false without a log
        // line.
        return d_->result != nullptr;
    }
}

uid_t UserInfo::getUid() const
{
    return d_->result ? d_->result->pw_uid : static_cast<uid_t>(-1);
}

gid_t UserInfo::getGid() const
{
    return d_->result ? d_->result->pw_gid : static_cast<gid_t>(-1);
}

std::string UserInfo::getName() const
{
    return d_->result && d_->result->pw_name ? d_->result->pw_name : std::string();
}

std::string UserInfo::getDescription() const
{
    return d_->result && d_->result->pw_gecos ? d_->result->pw_gecos : std::string();
}

bool UserInfo::isLocalUser() const
{
    return true;
}

bool UserInfo::isAdminUser() const
{
    return d_->result && d_->result->pw_uid == 0;
}

std::string loadUserName(uid_t uid, const char* format)
{
    // loadByUid may set errno and log, and callers expect errno unchanged.
    int savedErrno = errno;
    UserInfo info;
    std::string name;
    if (info.loadByUid(uid)) {
        name = info.getName();
    }
    if (name.empty()) {
        char text[64];
        int len = snprintf(text, sizeof(text), format ? format : "%u", static_cast<unsigned>(uid));
        if (len > 0) {
            // snprintf returns the untruncated length, so a longer text is cut to the 63
            // characters actually written.
            name.assign(text, std::min(static_cast<size_t>(len), sizeof(text) - 1));
        }
    }
    errno = savedErrno;
    return name;
}

}  // namespace Backup
}  // namespace OVRE
