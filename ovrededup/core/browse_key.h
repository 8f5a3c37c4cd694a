#pragma once
// The file-name key of an encrypted target: every file and folder name of its
// file lists is stored as the Base64 text of its AES-256-CBC encryption under
// this key and IV (Crypt::encryptFileName), so a plain path is turned into its
// stored form before a lookup and stored names are turned back after one.
//
// A value: copies take every field, the work area too. One object serves one
// thread at a time, since encryptPath and the name operations use its cache
// and work area.

#include <array>
#include <string>

class BrowseKey {
public:
    // The work area: cipher text (a name of at most 1024 bytes plus one
    // block), then the Base64 text of that much cipher text.
    static constexpr unsigned long CIPHER_AREA_SIZE = 1040;
    static constexpr unsigned long TEXT_AREA_SIZE = 1390;

    BrowseKey();
    BrowseKey(const BrowseKey&) = default;
    BrowseKey& operator=(const BrowseKey&) = default;
    ~BrowseKey();

    // Replaces the key (32 bytes) and IV (16 bytes); the folder cache belongs
    // to the old key and goes.
    void setFileNameKey(const std::string& key, const std::string& iv);

    // A path relative to a share ("." the share itself) to its stored form.
    bool encryptPath(std::string& path);
    bool encryptFileName(std::string& name);
    // The reverse; an empty path or name is refused.
    bool decryptPath(std::string& path) const;
    bool decryptFileName(std::string& name);

    // The plain folder of the last encrypted path and its stored form.
    const std::string& lastPlainFolder() const { return lastPlainFolder_; }
    const std::string& lastEncryptedFolder() const { return lastEncryptedFolder_; }

private:
    std::string fileNameKey_;  // 32 bytes
    std::string fileNameIv_;   // 16 bytes
    std::string lastPlainFolder_;
    std::string lastEncryptedFolder_;
    std::array<char, CIPHER_AREA_SIZE + TEXT_AREA_SIZE> workArea_;
};
