// Name and path encryption with a target's file-name key.

#include "ovrededup/core/browse_key.h"

#include <openssl/crypto.h>

#include "base/crypt.h"
#include "base/enc_key.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Crypt;
namespace Path = OVRE::Backup::Path;

// The work area starts zeroed. Each name operation writes cipher text into its first
// CIPHER_AREA_SIZE bytes and Base64 text into the rest.
BrowseKey::BrowseKey()
{
    workArea_.fill(0);
}

BrowseKey::~BrowseKey()
{
    // Key, IV and the work area, which still holds the last name's cipher and Base64 text, are all
    // wiped before the memory is freed.
    OVRE::Backup::wipeSecret(fileNameKey_);
    OVRE::Backup::wipeSecret(fileNameIv_);
    OPENSSL_cleanse(workArea_.data(), workArea_.size());
}

void BrowseKey::setFileNameKey(const std::string& key, const std::string& iv)
{
    // The previous key and IV are wiped before the new ones are assigned over them.
    OVRE::Backup::wipeSecret(fileNameKey_);
    OVRE::Backup::wipeSecret(fileNameIv_);
    fileNameKey_ = key;
    fileNameIv_ = iv;
    lastPlainFolder_.clear();
    lastEncryptedFolder_.clear();
}

bool BrowseKey::encryptFileName(std::string& name)
{
    char* cipher = workArea_.data();
    if (!Crypt::encryptFileName(fileNameKey_, fileNameIv_, name, cipher, CIPHER_AREA_SIZE, cipher + CIPHER_AREA_SIZE,
                                TEXT_AREA_SIZE)) {
        IMGERR(0, "failed to encrypt file name");
        return false;
    }
    return true;
}

bool BrowseKey::encryptPath(std::string& path)
{
    // The share itself has no stored name, so it stays ".".
    if (path == ".") {
        return true;
    }
    const std::string folder = Path::dirname(path);
    // A top-level entry such as "c.txt" has no folder part, so only the name is encrypted.
    if (folder == ".") {
        return encryptFileName(path);
    }
    std::string name = Path::basename(path);
    if (!encryptFileName(name)) {
        return false;
    }
    // Entries of one folder come one after another: its stored form is kept.
    if (folder != lastPlainFolder_) {
        // For "a/b/c.txt" the name "c.txt" is encrypted on every call, while "a/b" is encrypted
        // only when it differs from the folder of the previous call; the cache is updated only
        // after that encryption succeeds.
        std::string encryptedFolder = folder;
        if (!Crypt::encryptFilePath(fileNameKey_, fileNameIv_, encryptedFolder)) {
            return false;
        }
        lastPlainFolder_ = folder;
        lastEncryptedFolder_ = encryptedFolder;
    }
    path = Path::join(lastEncryptedFolder_, name);
    return true;
}

bool BrowseKey::decryptPath(std::string& path) const
{
    if (path.empty()) {
        IMGERR(0, "Invalid empty path");
        return false;
    }
    // The whole path is decrypted in one call, because the folder cache is used only when
    // encrypting.
    if (!Crypt::decryptFilePath(fileNameKey_, fileNameIv_, path)) {
        IMGERR(0, "Error: failed to decrypt file path[%s]", path.c_str());
        return false;
    }
    return true;
}

bool BrowseKey::decryptFileName(std::string& name)
{
    if (name.empty()) {
        IMGERR(0, "Invalid empty filename");
        return false;
    }
    char* decoded = workArea_.data();
    if (!Crypt::decryptFileName(fileNameKey_, fileNameIv_, name, decoded, CIPHER_AREA_SIZE,
                                decoded + CIPHER_AREA_SIZE, TEXT_AREA_SIZE)) {
        IMGERR(0, "Error: failed to decrypt file name[%s]", name.c_str());
        return false;
    }
    return true;
}
