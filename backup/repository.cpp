/*
 * Keeps a repository's options in one heap-held option map and turns each typed getter, setter and
 * kind test into reads and writes of string keys in that map. Copy construction and assignment
 * fill a separate map object from the other's, so the two values do not share a map. Loading binds
 * the map to a "repo_<id>" section of the backup configuration file or of another path; save,
 * remove and getId then act on that bound section. The kind tests compare the texts of target_type
 * and trans_type against fixed value lists.
 */
#include "backup/repository.h"

#include "backup/backup_config.h"
#include "backup/option_read.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

const char kSectionPrefix[] = "repo_";
const char kKeyName[] = "name";
const char kKeyTargetType[] = "target_type";
const char kKeyTransType[] = "trans_type";
const char kKeyExportTransType[] = "export_trans_type";

// Exact, case-sensitive comparison against each candidate in turn; an empty candidate list gives
// false.
bool isOneOf(const std::string& value, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        if (value == candidate) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Only this constructor sets the lock token itself; the copy constructor and assignment call
// optCloneTo and set none.
Repository::Repository() : options_(new OptionMap)
{
    options_->setLockToken(SZ_BACKUP_CONFIG_LOCK_TOKEN);
}

// The copy gets its own map object, filled from the other's, so later changes to either map do not
// reach the other.
Repository::Repository(const Repository& other) : options_(new OptionMap)
{
    other.options_->optCloneTo(*options_);
}

Repository& Repository::operator=(const Repository& other)
{
    // Self-assignment is skipped so that a map is never cloned into itself.
    if (this != &other) {
        other.options_->optCloneTo(*options_);
    }
    return *this;
}

Repository::~Repository() = default;

bool Repository::listId(std::list<int>& ids)
{
    return listIdFromPath(SZF_BACKUP_CONFIG, ids);
}

bool Repository::listIdFromPath(const std::string& path, std::list<int>& ids)
{
    // The ids come from the section names that start with "repo_"; a failure is logged with the
    // path and returned as false.
    if (!OptionMap::optSectionListId(path, kSectionPrefix, ids)) {
        OVRE_LOG_ERR("repo.listid from file[%s]", path.c_str());
        return false;
    }
    return true;
}

bool Repository::create(const std::string& name)
{
    // The new section with the next id must exist before the name is written; if creating it
    // fails, the name is never set.
    if (!options_->optSectionCreateIncreaseId(SZF_BACKUP_CONFIG, kSectionPrefix)) {
        return false;
    }
    return setName(name);
}

bool Repository::load(int id)
{
    return loadFromPath(SZF_BACKUP_CONFIG, id);
}

bool Repository::loadFromPath(const std::string& path, int id)
{
    // Only positive ids are accepted; zero or a negative id is refused before the file is read.
    if (id <= 0) {
        OVRE_LOG_ERR("repo.load: invalid repo_id");
        return false;
    }
    if (!options_->optSectionLoad(path, kSectionPrefix, id)) {
        // A load failure is logged at debug level only, unlike the error-level logs of save and
        // remove.
        OVRE_LOG_DEBUG("repo.load [%d] from [%s] failed", id, path.c_str());
        return false;
    }
    return true;
}

void Repository::loadFromJsonString(const std::string& text)
{
    options_->optLoadJsonString(text);
}

bool Repository::save() const
{
    if (!options_->optSectionSave()) {
        OVRE_LOG_ERR("repo.save");
        return false;
    }
    return true;
}

bool Repository::remove()
{
    if (!options_->optSectionRemove()) {
        OVRE_LOG_ERR("repo.remove [%d] failed ", options_->optSectionGetId());
        return false;
    }
    return true;
}

// Always true, whatever the options hold.
bool Repository::isValid() const
{
    return true;
}

int Repository::getId() const
{
    return options_->optSectionGetId();
}

bool Repository::clear()
{
    return options_->optClear();
}

bool Repository::delOption(const std::string& key)
{
    return options_->optRemove(key);
}

std::string Repository::textOption(const char* key) const
{
    std::string value;
    // Absent and damaged values both leave `value` empty; only a damaged one is logged, so a
    // missing key stays silent.
    if (readOption(*options_, key, value) == OptionRead::Damaged) {
        OVRE_LOG_ERR("repo option [%s] is not text", key);
    }
    return value;
}

std::string Repository::getName() const
{
    return textOption(kKeyName);
}

bool Repository::setName(const std::string& name)
{
    return options_->optSet(kKeyName, name);
}

std::string Repository::getTargetType() const
{
    return textOption(kKeyTargetType);
}

bool Repository::setTargetType(const std::string& type)
{
    return options_->optSet(kKeyTargetType, type);
}

std::string Repository::getTransferType() const
{
    return textOption(kKeyTransType);
}

bool Repository::setTransferType(const std::string& type)
{
    return options_->optSet(kKeyTransType, type);
}

std::string Repository::getExportTransferType() const
{
    return textOption(kKeyExportTransType);
}

bool Repository::setExportTransferType(const std::string& type)
{
    return options_->optSet(kKeyExportTransType, type);
}

bool Repository::setOption(const std::string& key, bool value)
{
    return options_->optSet(key, value);
}

bool Repository::setOption(const std::string& key, int value)
{
    return options_->optSet(key, value);
}

bool Repository::setOption(const std::string& key, const std::string& value, bool secret)
{
    return options_->optSet(key, value, secret);
}

bool Repository::setOption(const std::string& key, const char* value, bool secret)
{
    return options_->optSet(key, value, secret);
}

const OptionMap& Repository::getOptions() const
{
    return *options_;
}

// Example: target_type "cloud_image" with trans_type "browse_local" qualifies; "image" with
// "image_local" does not.
bool Repository::isBrowseLocalRepo() const
{
    return isOneOf(getTargetType(), {SZV_TARGET_IMAGE, SZV_TARGET_CLOUD_IMAGE}) &&
           getTransferType() == SZV_TRANS_BROWSE_LOCAL;
}

bool Repository::isLocalRepo() const
{
    const std::string target = getTargetType();
    const std::string trans = getTransferType();
    // Two pairings count as local: an image target over image_local, or a share target over local;
    // a mixed pair such as image with local does not.
    return (target == SZV_TARGET_IMAGE && trans == SZV_TRANS_IMAGE_LOCAL) ||
           (target == SZV_TARGET_SHARE && trans == SZV_TRANS_LOCAL);
}

bool Repository::isNetworkRepo() const
{
    return getTargetType() == SZV_TARGET_IMAGE && getTransferType() == SZV_TRANS_IMAGE_REMOTE;
}

bool Repository::isRsyncRepo() const
{
    return isOneOf(getTransferType(), {SZV_TRANS_RSYNC, SZV_TRANS_RSYNC_DS});
}

bool Repository::isOpenStackCompatibleRepo() const
{
    // Only the transfer type is compared; the target type plays no part in this test.
    return isOneOf(getTransferType(),
                   {SZV_TRANS_OPENSTACK_SWIFT, SZV_TRANS_VEVADUVOR_SWIFT, SZV_TRANS_SWIFT_PROVIDER_1,
                    SZV_TRANS_SWIFT_PROVIDER_2, SZV_TRANS_SWIFT_PROVIDER_3, SZV_TRANS_SWIFT_PROVIDER_4,
                    SZV_TRANS_SWIFT_PROVIDER_5});
}

bool Repository::isVevaDuvorRepo() const
{
    return getTransferType() == SZV_TRANS_VEVADUVOR_SWIFT;
}

bool Repository::isCloudRepo() const
{
    return isOneOf(getTargetType(), {SZV_TARGET_CLOUD, SZV_TARGET_CLOUD_IMAGE});
}

bool Repository::isHidriveRepo() const
{
    return getTransferType() == SZV_TRANS_HIDRIVE;
}

// Depends on the target type alone: either image type counts, whatever the transfer type.
bool Repository::isMultiVersion() const
{
    return isOneOf(getTargetType(), {SZV_TARGET_IMAGE, SZV_TARGET_CLOUD_IMAGE});
}

// The literal "name" is the same key that setName writes; a key outside this list, such as
// remote_abs_path or remote_bucket, gives false.
bool Repository::isUserConfigable(const std::string& key)
{
    return isOneOf(key, {"name", SZK_REMOTE_IP, SZK_REMOTE_ADDR, SZK_REMOTE_PORT, SZK_REMOTE_ENCRYPT_CONNECT,
                         SZK_REMOTE_ENCRYPT_PORT, SZK_REMOTE_USER, SZK_REMOTE_PASS, SZK_REMOTE_TENANT_ID,
                         SZK_REMOTE_TENANT_NAME, SZK_REMOTE_DOMAIN_ID, SZK_REMOTE_DOMAIN_NAME,
                         SZK_REMOTE_AUTH_VERSION, SZK_REMOTE_KEY, SZK_REMOTE_SECRET, SZK_REMOTE_SSL_VERIFY_CERT,
                         SZK_REMOTE_SSL_HW_CRYPTO, SZK_REMOTE_SSL_CERT_FINGERPRINT, SZK_REMOTE_REFRESH_TOKEN,
                         SZK_REMOTE_ACCESS_TOKEN});
}

bool Repository::hasPatch(const std::string& patch) const
{
    // Only an array holds patch names: a plain text is no list of them.
    Json::Value value;
    // A missing key and a non-array value both give false before any element is read.
    if (!options_->optGet(SZK_PATCH, value) || !value.isArray()) {
        return false;
    }
    std::list<std::string> patches;
    // One element that is not text makes the whole lookup false, even when another element would
    // match.
    if (!readTexts(value, patches)) {
        return false;
    }
    for (const std::string& name : patches) {
        if (name == patch) {
            return true;
        }
    }
    return false;
}

std::ostream& operator<<(std::ostream& out, const Repository& repository)
{
    // Example: a repository bound to section 3 prints "<repo_3=" followed by its JSON text and
    // ">"; an unbound one prints its id as -1.
    return out << "<" << kSectionPrefix << repository.getId() << "=" << repository.getOptions().optToJsonString()
               << ">";
}

}  // namespace Backup
}  // namespace OVRE
