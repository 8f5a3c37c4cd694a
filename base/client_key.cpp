// The client key cache and key sessions; the formats are in client_key.h.

#include "base/client_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "base/crypt.h"
#include "base/enc_salt.h"
#include "base/filelog.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "base/privilege/proc_privilege.h"
#include "base/temp_manager/scoped_temp_file.h"

namespace OVRE {
namespace Backup {

namespace {

// The name of the cached version-key file inside each unikey folder.
const char kVKeyFileName[] = "encVKeyIV";
// The length of the plain "rsa" or "ecc" tag at the start of a session file.
constexpr size_t kTagSize = 3;
constexpr size_t kVKeySize = 32;
constexpr size_t kVIvSize = 16;
constexpr size_t kCheckSize = 16;
constexpr size_t kSessionKeySize = 32;
// Random characters that start the temporary session file name; the file's final name becomes the
// session id.
constexpr size_t kSessionIdPrefixSize = 9;
constexpr size_t kEccKeySize = 32;
// A session's lifetime in seconds (24 hours), counted from the file's modification time.
constexpr time_t kSessionLifetime = 86400;

// Guards both configurable folders. The getters return copies taken under the lock, so callers
// never hold a reference into the globals.
std::mutex g_folderLock;
std::string g_clientKeyRoot;
std::string g_sessionFolder;

// Unique keys and session ids reach the file system as one name below a fixed folder.
bool isPlainName(const std::string& name)
{
    // Rejects "", ".", "..", any slash and any embedded NUL; for example "abc" passes while "a/b"
    // and "../x" fail. A NUL is checked because std::string can hold one that c_str would cut the
    // path at.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string vkeyPath(const std::string& unikey)
{
    // An empty folder gives an empty path. write and read then fail, exist reports false, and
    // clean does nothing.
    const std::string folder = getClientKeyDir(unikey);
    return folder.empty() ? std::string() : Path::join(folder, kVKeyFileName);
}

std::string sessionIv(const std::string& sessionId)
{
    // The IV is derived from the session id and a fixed salt, so write and read get the same IV
    // without storing it.
    return gen_iv(sessionId, std::string(secret_saltSessKeyIV, ENC_SALT_SIZE));
}

// One write of the whole buffer, then to disk, so that a rename publishes a complete file.
bool writeAll(int fd, const std::string& bytes)
{
    // A single write call: a short write counts as failure and is not retried. fsync must succeed
    // before the caller renames the file into place.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    return written >= 0 && static_cast<size_t>(written) == bytes.size() && fsync(fd) == 0;
}

}  // namespace

void setClientKeyRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_clientKeyRoot = root;
}

std::string getClientKeyRoot()
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    // An empty setting falls back to the default on every call, so setting "" restores it.
    return g_clientKeyRoot.empty() ? DEFAULT_CLIENT_KEY_ROOT : g_clientKeyRoot;
}

void setSessionFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_sessionFolder = folder;
}

std::string getSessionFolder()
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    return g_sessionFolder.empty() ? DEFAULT_SESSION_FOLDER : g_sessionFolder;
}

std::string getClientKeyDir(const std::string& unikey)
{
    return getClientKeyDir(getClientKeyRoot(), unikey);
}

std::string getClientKeyDir(const std::string& root, const std::string& unikey)
{
    // The unikey is joined only after the plain-name test, so the result never leaves root.
    return isPlainName(unikey) ? Path::join(root, unikey) : std::string();
}

bool writeVKeyAndIVToClient(const std::string& unikey, int version, const std::string& key,
                            const std::string& iv)
{
    const std::string path = vkeyPath(unikey);
    if (path.empty()) {
        OVRE_LOG_ERR("get enc vkey and iv path failed from unikey[%s]", printable(unikey).c_str());
        return false;
    }
    if (version <= 0) {
        OVRE_LOG_ERR("failed to unikey[%s] version id[%d]", printable(unikey).c_str(), version);
        return false;
    }
    ScopedTempFile temp(path, false);
    if (!temp.isValid()) {
        OVRE_LOG_ERR("create temp for [%s] failed: %m", path.c_str());
        return false;
    }
    if (key.size() != kVKeySize || iv.size() != kVIvSize) {
        OVRE_LOG_ERR("invalid size vkey[%d] and iv[%d]", static_cast<int>(key.size()), static_cast<int>(iv.size()));
        return false;
    }
    // The MD5 check ties the cached key and IV to this unikey and version. A read with another
    // version or damaged bytes fails the comparison.
    const std::string check = get_suspend_version_md5(unikey, version, key, iv);
    if (check.empty()) {
        OVRE_LOG_ERR("failed to get md5 with unikey[%s] version[%d]", printable(unikey).c_str(), version);
        return false;
    }
    ScopedSecret plain;
    ScopedSecret cacheKey;
    // 32 + 16 + 16 = 64 plaintext bytes, which AES-CBC padding brings to the 80-byte file.
    plain.value = key + iv + check;
    // The cache key depends on the version, so decrypting with a different version uses a
    // different key.
    cacheKey.value = gen_suspend_version_key(unikey, version);
    std::string cipher;
    if (cacheKey.value.empty() ||
        !Crypt::AES_encrypt(plain.value, cacheKey.value, gen_suspend_version_iv(unikey, version), cipher)) {
        OVRE_LOG_ERR("failed to encrypt vkey and iv");
        return false;
    }
    if (!writeAll(temp.getFileDescripter(), cipher)) {
        OVRE_LOG_ERR("write session failed [%s]", temp.getPath().c_str());
        return false;
    }
    // The rename replaces any earlier file at path in one step, so a reader sees either the old
    // file or the new complete one.
    if (!temp.rename(path)) {
        OVRE_LOG_ERR("rename temp to [%s] failed: %m", path.c_str());
        return false;
    }
    return true;
}

bool readVKeyAndIVFromClient(const std::string& unikey, int version, std::string& key, std::string& iv)
{
    const std::string path = vkeyPath(unikey);
    if (version <= 0 || path.empty()) {
        OVRE_LOG_ERR("failed to unikey[%s] version id[%d]", printable(unikey).c_str(), version);
        return false;
    }
    std::string cipher;
    if (!read_file_nofollow(path, cipher)) {
        OVRE_LOG_ERR("failed to read file [%s]", path.c_str());
        return false;
    }
    ScopedSecret cacheKey;
    ScopedSecret plain;
    cacheKey.value = gen_suspend_version_key(unikey, version);
    if (cacheKey.value.empty() ||
        !Crypt::AES_decrypt(cipher, cacheKey.value, gen_suspend_version_iv(unikey, version), plain.value)) {
        OVRE_LOG_ERR("failed to decrypt vkey and iv");
        return false;
    }
    // The decrypted text must be exactly 64 bytes: key, IV and check.
    if (plain.value.size() != kVKeySize + kVIvSize + kCheckSize) {
        OVRE_LOG_ERR("invalid size out[%d]", static_cast<int>(plain.value.size()));
        return false;
    }
    // Recomputes the check from the decrypted key and IV and compares it with the stored 16 bytes
    // at offset 48.
    const std::string check = get_suspend_version_md5(unikey, version, plain.value.substr(0, kVKeySize),
                                                      plain.value.substr(kVKeySize, kVIvSize));
    if (check.empty()) {
        OVRE_LOG_ERR("failed to get md5 with unikey[%s] version[%d]", printable(unikey).c_str(), version);
        return false;
    }
    if (plain.value.compare(kVKeySize + kVIvSize, kCheckSize, check) != 0) {
        OVRE_LOG_ERR("failed to same md5 with unikey[%s] version[%d]", printable(unikey).c_str(), version);
        return false;
    }
    // The outputs are assigned only after every test has passed, so a failure leaves them
    // unchanged.
    key.assign(plain.value, 0, kVKeySize);
    iv.assign(plain.value, kVKeySize, kVIvSize);
    return true;
}

bool existVKeyAndIVForClient(const std::string& unikey, bool& exists)
{
    const std::string path = vkeyPath(unikey);
    if (path.empty()) {
        exists = false;
        return true;
    }
    struct stat st;
    // lstat tests the entry itself, so a symbolic link at the path counts as existing.
    if (lstat(path.c_str(), &st) == 0) {
        exists = true;
        return true;
    }
    // A missing file or missing folder is a normal "no"; any other lstat error makes the function
    // return false.
    if (errno == ENOENT || errno == ENOTDIR) {
        exists = false;
        return true;
    }
    OVRE_LOG_ERR("failed to lstat [%s], %m", path.c_str());
    return false;
}

bool cleanVKeyAndIVForClient(const std::string& unikey)
{
    const std::string path = vkeyPath(unikey);
    if (!path.empty()) {
        // The unlink result is ignored: a missing file still counts as cleaned.
        unlink(path.c_str());
    }
    return true;
}

std::string getSessionPath(const std::string& sessionId)
{
    return isPlainName(sessionId) ? Path::join(getSessionFolder(), sessionId) : std::string();
}

bool sessionWrite(KeyWrapType wrapType, const std::string& privateKey, std::string& sessionId,
                  std::string& sessionKey)
{
    std::string tag;
    // An ECC private key must be exactly 32 bytes; an RSA key only needs to be non-empty.
    if (wrapType == KEY_WRAP_ECC) {
        if (privateKey.size() != kEccKeySize) {
            OVRE_LOG_ERR("Invalid ECC private key");
            return false;
        }
        tag = SESSION_KEY_WRAP_ECC;
    } else if (wrapType == KEY_WRAP_RSA) {
        if (privateKey.empty()) {
            OVRE_LOG_ERR("Invalid RSA private key");
            return false;
        }
        tag = SESSION_KEY_WRAP_RSA;
    } else {
        OVRE_LOG_ERR("Invalid Key type string[%s]", tag.c_str());
        return false;
    }
    std::string prefix;
    if (!Crypt::getRandString(kSessionIdPrefixSize, prefix)) {
        OVRE_LOG_ERR("rand sessIdPrefix failed, %m");
        return false;
    }
    ScopedSecret key;
    if (!Crypt::getRandByte(kSessionKeySize, key.value)) {
        OVRE_LOG_ERR("rand sessKey failed, %m");
        return false;
    }
    // The temp file is created before encryption because its name becomes the session id, and the
    // IV is derived from that id. sessionId is therefore set even if a later step fails.
    ScopedTempFile temp(Path::join(getSessionFolder(), prefix), false);
    if (!temp.isValid()) {
        OVRE_LOG_ERR("create temp for [%s] failed: %m", prefix.c_str());
        return false;
    }
    sessionId = Path::basename(temp.getPath());

    std::string cipher;
    if (!Crypt::AES_encrypt(privateKey, key.value, sessionIv(sessionId), cipher)) {
        OVRE_LOG_ERR("failed to encrypt server RSA private key");
        return false;
    }
    // The tag is written unencrypted in front of the ciphertext, so sessionRead can tell the wrap
    // type before it decrypts.
    if (!writeAll(temp.getFileDescripter(), tag + cipher)) {
        OVRE_LOG_ERR("write session failed [%s]", temp.getPath().c_str());
        return false;
    }
    std::string keyText;
    // Only the Base64 text of the key goes back to the caller; the key itself is never written to
    // the file.
    if (!Crypt::base64Encode(key.value, keyText)) {
        OVRE_LOG_ERR("failed do base64 on session key");
        return false;
    }
    // preserve keeps the file under its final name. On failure the Base64 key text is wiped before
    // returning.
    if (temp.preserve().empty()) {
        OVRE_LOG_ERR("failed close temp file");
        wipeSecret(keyText);
        return false;
    }
    // After the swap, keyText holds the caller's previous sessionKey contents, and that is what
    // gets wiped.
    sessionKey.swap(keyText);
    wipeSecret(keyText);
    return true;
}

bool sessionRead(const std::string& sessionId, const std::string& sessionKey, KeyWrapType& wrapType,
                 std::string& privateKey)
{
    const std::string path = getSessionPath(sessionId);
    // The key must be the 32 raw bytes, so a caller holding sessionWrite's Base64 text decodes it
    // first.
    if (path.empty() || sessionKey.size() != kSessionKeySize) {
        OVRE_LOG_ERR("invalid parameters.");
        return false;
    }
    std::string content;
    if (!read_file_nofollow(path, content)) {
        OVRE_LOG_ERR("failed to read file [%s]", path.c_str());
        return false;
    }
    // Content shorter than three bytes gives a shorter tag, which matches neither constant and is
    // rejected.
    const std::string tag = content.substr(0, kTagSize);
    if (tag == SESSION_KEY_WRAP_RSA) {
        wrapType = KEY_WRAP_RSA;
    } else if (tag == SESSION_KEY_WRAP_ECC) {
        wrapType = KEY_WRAP_ECC;
    } else {
        OVRE_LOG_ERR("Invalid key wrap");
        return false;
    }
    // Null times set both timestamps to now, which restarts the lifetime that sessionCheck
    // measures. AT_SYMLINK_NOFOLLOW touches a link itself, not its target.
    if (utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0) {
        OVRE_LOG_ERR("failed to touch session [%s]", path.c_str());
        return false;
    }
    ScopedSecret plain;
    if (!Crypt::AES_decrypt(content.substr(kTagSize), sessionKey, sessionIv(sessionId), plain.value)) {
        OVRE_LOG_ERR("failed to decrypt session");
        return false;
    }
    // Only ECC has a fixed decrypted length (32 bytes); RSA text of any length is accepted.
    if (wrapType == KEY_WRAP_ECC && plain.value.size() != kEccKeySize) {
        OVRE_LOG_ERR("Invalid ECC key wrap sesion[%zu]", plain.value.size());
        return false;
    }
    // privateKey is written only here, after decryption and the length test have succeeded.
    privateKey.swap(plain.value);
    return true;
}

bool sessionCheck(const std::string& sessionId)
{
    const std::string path = getSessionPath(sessionId);
    if (path.empty()) {
        return false;
    }
    ScopedPrivilege privilege;
    // If root privilege cannot be gained, the result is false, the same as a missing session.
    if (!privilege.beRoot()) {
        OVRE_LOG_ERR("change user privilege fail!");
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    // For example, an mtime of 1000 stays valid up to and including time 87400.
    return st.st_mtime + kSessionLifetime >= time(nullptr);
}

bool cleanSession(const std::string& sessionId)
{
    const std::string path = getSessionPath(sessionId);
    if (!path.empty()) {
        unlink(path.c_str());
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
