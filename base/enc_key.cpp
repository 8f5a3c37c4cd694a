// Key derivations, key-file paths and the whole-file reader of the key files.

#include "base/enc_key.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/checksum.h"
#include "base/crypt.h"
#include "base/enc_salt.h"
#include "base/error_code.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "base/read_full.h"
#include "base/unique_fd.h"

namespace OVRE {
namespace Backup {

namespace {

// Larger files are refused before any buffer is allocated. A file of exactly this many bytes is
// still read.
constexpr off_t kReadFileLimit = 1000000;
// genRandVKeyAndIV draws key and IV from one random buffer of 48 bytes, key first.
constexpr size_t kVKeySize = 32;
constexpr size_t kVIvSize = 16;

// Copies exactly ENC_SALT_SIZE bytes, so the salt's terminating zero never enters a derivation.
std::string salt(const char* text)
{
    return std::string(text, ENC_SALT_SIZE);
}

// SHA-256 of a text made of secret parts; the joined text is wiped afterwards.
std::string sha256Of(const std::string& a, const std::string& b)
{
    ScopedSecret joined;
    joined.value = a + b;
    std::string digest;
    // Every caller treats an empty digest as the failure signal.
    if (!Crypt::SHA256(joined.value, digest)) {
        return std::string();
    }
    return digest;
}

// Wipes nothing itself. get_suspend_version_md5 holds its joined secret text in a ScopedSecret
// before calling here.
std::string md5Of(const std::string& joined)
{
    std::string digest;
    if (!getMD5(joined, digest)) {
        return std::string();
    }
    return digest;
}

// Key files are local files, so errno is mapped to the local-side codes.
void setErrorFromErrno(int err)
{
    setError(getErrorCodeByLibcFileIo(err, true));
}

// out is replaced only when every check and the read succeed. The buffer lives in a ScopedSecret,
// so partial content is wiped on each failure path.
bool readWholeFile(const std::string& path, std::string& out, bool followLink)
{
    // Non-blocking so that a FIFO put where a key file belongs cannot hang the caller.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.valid()) {
        const int err = errno;
        OVRE_LOG_ERR("failed to open file [%s]", path.c_str());
        setErrorFromErrno(err);
        return false;
    }
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names later.
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        const int err = errno;
        OVRE_LOG_ERR("failed to fstat [%s]", path.c_str());
        setErrorFromErrno(err);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        OVRE_LOG_ERR("failed to read file [%s]", path.c_str());
        // A directory becomes EISDIR and then ERR_LOCAL_NOT_REGULAR. A FIFO, socket or device
        // becomes EINVAL and then ERR_INVALID_PARAM.
        setErrorFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    // For example, a file of 1000001 bytes fails here with ERR_TOO_LARGE.
    if (st.st_size > kReadFileLimit) {
        OVRE_LOG_ERR("file too large for function read_file");
        setError(ERR_TOO_LARGE);
        return false;
    }
    ScopedSecret content;
    try {
        // A failed allocation is reported through the last error instead of escaping as an
        // exception.
        content.value.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        OVRE_LOG_ERR("failed to allocate buffer for file [%s]", path.c_str());
        setError(ERR_GENERAL);
        return false;
    }
    const long long size = static_cast<long long>(content.value.size());
    const long long got = readFull(fd.get(), &content.value[0], size);
    if (got != size) {
        // A file that shrank since fstat ends early: that is an I/O error too.
        const int err = got < 0 ? errno : EIO;
        OVRE_LOG_ERR("failed to read file [%s]", path.c_str());
        setErrorFromErrno(err);
        return false;
    }
    // After the swap, content holds out's previous bytes, and those are wiped when content leaves
    // scope.
    out.swap(content.value);
    return true;
}

}  // namespace

void wipeSecret(std::string& secret)
{
    if (!secret.empty()) {
        // OPENSSL_cleanse overwrites the bytes in a way the compiler may not optimise away.
        // clear() then empties the string but keeps its capacity.
        OPENSSL_cleanse(&secret[0], secret.size());
    }
    secret.clear();
}

std::string getEncKeyPath(const std::string& folder)
{
    // An empty folder gives an empty path instead of a name joined onto nothing.
    return folder.empty() ? std::string() : Path::join(folder, "encKeys");
}

std::string getPubKeyPath(const std::string& folder)
{
    return folder.empty() ? std::string() : Path::join(folder, "public.pem");
}

bool read_file(const std::string& path, std::string& out)
{
    return readWholeFile(path, out, true);
}

bool read_file_nofollow(const std::string& path, std::string& out)
{
    // With O_NOFOLLOW, a symbolic link as the last component makes open fail. Its usual errno,
    // ELOOP, maps to ERR_GENERAL.
    return readWholeFile(path, out, false);
}

std::string gen_iv(const std::string& a, const std::string& b)
{
    // The order of the parts matters. genFileNameKeyIV and legacyGenVKeyIV pass the unikey first
    // and the salt second.
    return md5Of(a + b);
}

std::string gen_target_magic(const std::string& unikey)
{
    std::string magic = sha256Of(salt(secret_saltTargetMagic), unikey);
    if (magic.empty()) {
        OVRE_LOG_ERR("failed to generate target magic.");
    }
    return magic;
}

std::string gen_passwd_key(const std::string& password)
{
    std::string key = sha256Of(salt(secret_saltPasswdKey), password);
    if (key.empty()) {
        OVRE_LOG_ERR("failed to generate password key");
    }
    return key;
}

std::string gen_sha_passwd(const std::string& password)
{
    // Double hash, SHA-256 of SHA-256(salt ‖ password). The intermediate key is wiped, and an
    // empty key stops before the second hash.
    ScopedSecret key;
    key.value = gen_passwd_key(password);
    std::string digest;
    if (key.value.empty() || !Crypt::SHA256(key.value, digest)) {
        OVRE_LOG_ERR("failed to perform SHA256 on password.");
        return std::string();
    }
    return digest;
}

bool genShaPasswd(const std::string& password, std::string& out)
{
    out = gen_sha_passwd(password);
    return !out.empty();
}

bool genShaPrivate(const std::string& privateKey, std::string& out)
{
    if (!Crypt::SHA256(privateKey, out)) {
        OVRE_LOG_ERR("failed to perform SHA256 on RSA private key.");
        return false;
    }
    return true;
}

bool genFileNameKey(const std::string& unikey, const std::string& privateKey, std::string& out)
{
    // The private key is hashed first even though it is the second parameter. On failure out keeps
    // its old value.
    std::string key = sha256Of(privateKey, unikey);
    if (key.empty()) {
        OVRE_LOG_ERR("failed to generate fnKey.");
        return false;
    }
    out.swap(key);
    return true;
}

bool genFileNameKeyIV(const std::string& unikey, std::string& out)
{
    out = gen_iv(unikey, salt(secret_saltFnKeyIV));
    return !out.empty();
}

bool legacyGenVKeyIV(const std::string& unikey, std::string& out)
{
    out = gen_iv(unikey, salt(secret_saltVKeyIV));
    return !out.empty();
}

bool genRandVKeyAndIV(std::string& key, std::string& iv)
{
    ScopedSecret bytes;
    // On failure key and iv are left untouched.
    if (!Crypt::getRandByte(kVKeySize + kVIvSize, bytes.value)) {
        OVRE_LOG_ERR("failed to get random bytes");
        return false;
    }
    key.assign(bytes.value, 0, kVKeySize);
    iv.assign(bytes.value, kVKeySize, kVIvSize);
    return true;
}

bool getParamKeyIV(const std::string& a, const std::string& b, const std::string& c, std::string& key,
                   std::string& iv)
{
    // Both results are computed before either output is touched, so a failure leaves key and iv
    // unchanged.
    std::string newIv = md5Of(a + c);
    std::string newKey = sha256Of(b, a);
    if (newIv.empty() || newKey.empty()) {
        OVRE_LOG_ERR("failed to generate target magic.");
        return false;
    }
    key.swap(newKey);
    iv.swap(newIv);
    return true;
}

bool getVkeyChecksum(const std::string& a, const std::string& b, std::string& out)
{
    // An MD5 failure still returns true, with out left empty.
    out = md5Of(a + salt(secret_saltVKeyChecksum) + b);
    return true;
}

std::string gen_suspend_version_key(const std::string& unikey, int version)
{
    // The version text follows the salt, for example version 7 hashes salt ‖ "7" ‖ unikey, and -1
    // gives "-1".
    std::string key = sha256Of(salt(secret_saltSuspendVersionKey) + std::to_string(version), unikey);
    if (key.empty()) {
        OVRE_LOG_ERR("failed to generate suspend version key");
    }
    return key;
}

std::string gen_suspend_version_iv(const std::string& unikey, int version)
{
    // The order differs from the key: version text, then unikey, then salt.
    return md5Of(std::to_string(version) + unikey + salt(secret_saltSuspendVersionIV));
}

std::string get_suspend_version_md5(const std::string& unikey, int version, const std::string& key,
                                    const std::string& iv)
{
    // The joined text contains the version key and IV, so it is held in a ScopedSecret and wiped
    // after hashing.
    ScopedSecret joined;
    joined.value = std::to_string(version) + unikey + key + iv;
    std::string digest = md5Of(joined.value);
    if (digest.empty()) {
        OVRE_LOG_ERR("failed to get md5 of vkey and iv");
    }
    return digest;
}

}  // namespace Backup
}  // namespace OVRE
