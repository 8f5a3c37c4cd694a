#pragma once
// A backup destination: where targets live (a folder on a reachable disk, or
// cloud object storage) and how to reach it. A value around one option map;
// this class names the keys and values and tells the kinds of destination
// apart. The restore road hands repositories on as compact JSON text.
//
// Repositories of this system:
//   opened from a folder  target_type "image", trans_type "browse_local",
//                         "remote_abs_path" = the folder holding the target
//   cloud target          target_type "cloud_image", trans_type "vevaduvor_swift"

#include <list>
#include <memory>
#include <ostream>
#include <string>

#include "base/option_map.h"

namespace OVRE {
namespace Backup {

class Repository {
public:
    static constexpr const char* SZK_REMOTE_IP = "remote_ip";
    static constexpr const char* SZK_REMOTE_ADDR = "remote_addr";
    static constexpr const char* SZK_REMOTE_PORT = "remote_port";
    static constexpr const char* SZK_REMOTE_ENCRYPT_CONNECT = "remote_encrypt_connect";
    static constexpr const char* SZK_REMOTE_ENCRYPT_PORT = "remote_encrypt_port";
    static constexpr const char* SZK_REMOTE_USER = "remote_user";
    static constexpr const char* SZK_REMOTE_PASS = "remote_pass";
    static constexpr const char* SZK_REMOTE_WEBAPI_AUTHEN = "remote_webapi_authen";
    static constexpr const char* SZK_REMOTE_TENANT_ID = "remote_tenant_id";
    static constexpr const char* SZK_REMOTE_TENANT_NAME = "remote_tenant_name";
    static constexpr const char* SZK_REMOTE_DOMAIN_ID = "remote_domain_id";
    static constexpr const char* SZK_REMOTE_DOMAIN_NAME = "remote_domain_name";
    static constexpr const char* SZK_REMOTE_AUTH_VERSION = "remote_auth_version";
    static constexpr const char* SZK_REMOTE_ABS_PATH = "remote_abs_path";
    static constexpr const char* SZK_REMOTE_SHARE = "remote_share";
    static constexpr const char* SZK_REMOTE_VOLUME = "remote_volume";
    static constexpr const char* SZK_REMOTE_RSYNC_COMPATIBLE = "remote_rsync_compatible";
    static constexpr const char* SZK_REMOTE_RSYNC_SHELLMODE = "remote_rsync_shellmode";
    static constexpr const char* SZK_REMOTE_BUCKET = "remote_bucket";
    static constexpr const char* SZK_REMOTE_KEY = "remote_key";
    static constexpr const char* SZK_REMOTE_SECRET = "remote_secret";  // secret (scrambled)
    static constexpr const char* SZK_REMOTE_REGION = "remote_region";
    static constexpr const char* SZK_REMOTE_REGION_SYSTEM = "remote_region_system";
    static constexpr const char* SZK_REMOTE_PROVIDER = "remote_provider";
    static constexpr const char* SZK_REMOTE_URL = "remote_url";
    static constexpr const char* SZK_REMOTE_SSL_VERIFY_CERT = "remote_ssl_verify_cert";
    static constexpr const char* SZK_REMOTE_SSL_HW_CRYPTO = "remote_ssl_hw_crypto";
    static constexpr const char* SZK_REMOTE_SSL_CERT_FINGERPRINT = "remote_ssl_cert_fingerprint";
    static constexpr const char* SZK_REMOTE_REFRESH_TOKEN = "remote_refresh_token";
    static constexpr const char* SZK_REMOTE_ACCESS_TOKEN = "remote_access_token";  // secret (scrambled)
    static constexpr const char* SZK_RETRY_CONNECT_TIMES = "retry_connect_times";
    static constexpr const char* SZK_SIGNATURE_VERSION = "signature_version";
    static constexpr const char* SZK_REQUEST_STYLE = "request_style";
    static constexpr const char* SZK_CLOUD_CACHE = "cloud_cache";
    static constexpr const char* SZK_CLIENT_CACHE = "client_cache";
    static constexpr const char* SZK_DEBUG_TA = "debug_ta";
    static constexpr const char* SZK_PATCH = "patch";  // array of patch names

    // Target types.
    static constexpr const char* SZV_TARGET_SHARE = "share";
    static constexpr const char* SZV_TARGET_IMAGE = "image";
    static constexpr const char* SZV_TARGET_CLOUD = "cloud";
    static constexpr const char* SZV_TARGET_CLOUD_IMAGE = "cloud_image";

    // Transfer types.
    static constexpr const char* SZV_TRANS_LOCAL = "local";
    static constexpr const char* SZV_TRANS_BROWSE_LOCAL = "browse_local";
    static constexpr const char* SZV_TRANS_RSYNC = "rsync";
    static constexpr const char* SZV_TRANS_RSYNC_DS = "rsync_ds";  // rsync to the maker's storage servers
    static constexpr const char* SZV_TRANS_IMAGE_LOCAL = "image_local";
    static constexpr const char* SZV_TRANS_IMAGE_REMOTE = "image_remote";
    static constexpr const char* SZV_TRANS_HIDRIVE = "hidrive";
    static constexpr const char* SZV_TRANS_OPENSTACK_SWIFT = "openstack_swift";
    static constexpr const char* SZV_TRANS_VEVADUVOR_SWIFT = "vevaduvor_swift";
    // OpenStack-compatible object stores of outside providers.
    static constexpr const char* SZV_TRANS_SWIFT_PROVIDER_1 = "swift_provider_1";
    static constexpr const char* SZV_TRANS_SWIFT_PROVIDER_2 = "swift_provider_2";
    static constexpr const char* SZV_TRANS_SWIFT_PROVIDER_3 = "swift_provider_3";
    static constexpr const char* SZV_TRANS_SWIFT_PROVIDER_4 = "swift_provider_4";
    static constexpr const char* SZV_TRANS_SWIFT_PROVIDER_5 = "swift_provider_5";
    // Further outside services; no repository of this system carries them.
    static constexpr const char* SZV_TRANS_S3_COMPATIBLE_1 = "s3_compatible_1";
    static constexpr const char* SZV_TRANS_S3_COMPATIBLE_2 = "s3_compatible_2";
    static constexpr const char* SZV_TRANS_S3_COMPATIBLE_3 = "s3_compatible_3";
    static constexpr const char* SZV_TRANS_S3_COMPATIBLE_4 = "s3_compatible_4";
    static constexpr const char* SZV_TRANS_OBJECT_STORE = "object_store";
    static constexpr const char* SZV_TRANS_BLOB_STORE_1 = "blob_store_1";
    static constexpr const char* SZV_TRANS_BLOB_STORE_2 = "blob_store_2";
    static constexpr const char* SZV_TRANS_ARCHIVE_STORE = "archive_store";
    static constexpr const char* SZV_TRANS_CLOUD_DRIVE_1 = "cloud_drive_1";
    static constexpr const char* SZV_TRANS_CLOUD_DRIVE_2 = "cloud_drive_2";
    static constexpr const char* SZV_TRANS_FILE_HOSTING = "file_hosting";
    static constexpr const char* SZV_TRANS_WEBDAV = "webdav";

    static constexpr const char* SZV_VERSION_2 = "v2";
    static constexpr const char* SZV_VERSION_4 = "v4";
    static constexpr const char* SZV_VIRTUAL_HOST_STYLE = "virtual_host_style";
    static constexpr const char* SZV_PATH_STYLE = "path_style";
    static constexpr const char* SZV_PATCH_500_AS_404 = "500as404";

    Repository();
    Repository(const Repository& other);
    Repository& operator=(const Repository& other);
    ~Repository();

    // The ids of the "repo_" sections of the backup configuration file (or of `path`).
    static bool listId(std::list<int>& ids);
    static bool listIdFromPath(const std::string& path, std::list<int>& ids);

    // Fails here: the map carries the configuration file's lock token.
    bool create(const std::string& name);
    bool load(int id);
    bool loadFromPath(const std::string& path, int id);
    // Replaces the options by the parsed text; a parse failure is not reported.
    void loadFromJsonString(const std::string& text);
    bool save() const;
    bool remove();

    bool isValid() const;
    int getId() const;  // -1 when not bound to a section
    bool clear();
    bool delOption(const std::string& key);

    // Text options; the empty text when absent or not text.
    std::string getName() const;
    bool setName(const std::string& name);
    std::string getTargetType() const;
    bool setTargetType(const std::string& type);
    std::string getTransferType() const;
    bool setTransferType(const std::string& type);
    std::string getExportTransferType() const;
    bool setExportTransferType(const std::string& type);

    bool setOption(const std::string& key, bool value);
    bool setOption(const std::string& key, int value);
    // `secret` stores the scrambled form; read it back with optSecret.
    bool setOption(const std::string& key, const std::string& value, bool secret = false);
    bool setOption(const std::string& key, const char* value, bool secret = false);
    const OptionMap& getOptions() const;

    bool isBrowseLocalRepo() const;
    bool isLocalRepo() const;
    bool isNetworkRepo() const;
    bool isRsyncRepo() const;
    bool isOpenStackCompatibleRepo() const;
    bool isVevaDuvorRepo() const;
    bool isCloudRepo() const;
    bool isHidriveRepo() const;
    bool isMultiVersion() const;

    static bool isUserConfigable(const std::string& key);
    // True when the array option "patch" holds `patch` exactly.
    bool hasPatch(const std::string& patch) const;

private:
    std::string textOption(const char* key) const;

    std::unique_ptr<OptionMap> options_;
};

// "<repo_" id "=" compact JSON ">".
std::ostream& operator<<(std::ostream& out, const Repository& repository);

}  // namespace Backup
}  // namespace OVRE
