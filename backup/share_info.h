#pragma once
// One backed-up share (a top-level folder) of a version.

#include <memory>
#include <string>

namespace OVRE {
namespace Backup {

struct ShareInfoPrivate;

class ShareInfo {
public:
    ShareInfo();
    explicit ShareInfo(const std::string& name);
    ShareInfo(const ShareInfo& other);
    ShareInfo& operator=(const ShareInfo& other);
    ~ShareInfo();

    bool loadShare(const std::string& name);
    // Takes the share's stored metadata; nothing of it is kept.
    bool importMeta(const std::string& meta);
    // Empties the name; the bad flag stays.
    void clear();
    std::string getName() const;
    bool isEncryption() const;
    bool isBad() const;
    void setBad(bool bad);

private:
    std::unique_ptr<ShareInfoPrivate> d_;
};

}  // namespace Backup
}  // namespace OVRE
