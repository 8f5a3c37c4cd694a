#pragma once
// A user's password-database entry, and the login name of a uid for messages.

#include <sys/types.h>

#include <memory>
#include <string>

namespace OVRE {
namespace Backup {

class UserInfoPrivate;

class UserInfo {
public:
    UserInfo();
    ~UserInfo();
    UserInfo(const UserInfo&) = delete;
    UserInfo& operator=(const UserInfo&) = delete;

    // True when the password database has the user. A user that does not
    // exist gives false without a log line; a lookup error logs and sets errno.
    bool loadByUid(uid_t uid);

    uid_t getUid() const;               // (uid_t)-1 when nothing is loaded
    gid_t getGid() const;               // (gid_t)-1 when nothing is loaded
    std::string getName() const;        // empty when nothing is loaded
    std::string getDescription() const; // the gecos text, empty when nothing is loaded
    bool isLocalUser() const;           // always true: no directory-service users here
    bool isAdminUser() const;           // the loaded user is root

private:
    std::unique_ptr<UserInfoPrivate> d_;
};

// The login name of uid; when the user is unknown or nameless, the uid printed
// with format ("%u" when null). errno is left as it was.
std::string loadUserName(uid_t uid, const char* format);

}  // namespace Backup
}  // namespace OVRE
