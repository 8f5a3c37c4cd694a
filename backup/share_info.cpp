/*
 * Holds a share's name and a bad flag in a private record; copies duplicate that record, so each
 * ShareInfo owns its own. loadShare only stores the name, importMeta ignores its input and
 * isEncryption always answers false, so the name and the flag are the only state that any call
 * changes.
 */
#include "backup/share_info.h"

namespace OVRE {
namespace Backup {

struct ShareInfoPrivate {
    std::string name;
    bool bad = false;
};

ShareInfo::ShareInfo() : d_(new ShareInfoPrivate) {}

ShareInfo::ShareInfo(const std::string& name) : d_(new ShareInfoPrivate)
{
    d_->name = name;
}

ShareInfo::ShareInfo(const ShareInfo& other) : d_(new ShareInfoPrivate(*other.d_)) {}

ShareInfo& ShareInfo::operator=(const ShareInfo& other)
{
    if (this != &other) {
        *d_ = *other.d_;
    }
    return *this;
}

ShareInfo::~ShareInfo() = default;

bool ShareInfo::loadShare(const std::string& name)
{
    d_->name = name;
    return true;
}

bool ShareInfo::importMeta(const std::string& /*meta*/)
{
    return true;
}

void ShareInfo::clear()
{
    d_->name.clear();
}

std::string ShareInfo::getName() const
{
    return d_->name;
}

bool ShareInfo::isEncryption() const
{
    return false;
}

bool ShareInfo::isBad() const
{
    return d_->bad;
}

void ShareInfo::setBad(bool bad)
{
    d_->bad = bad;
}

}  // namespace Backup
}  // namespace OVRE
