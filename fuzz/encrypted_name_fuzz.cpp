// Stored names of an encrypted target on any bytes: the input is decrypted as
// one name and as a path with the file-name key of Fuzz::keyedTarget(). A name
// that decrypts must encrypt to a text that decrypts to it again.

#include <string>

#include "fuzz_support.h"
#include "ovrededup/core/browse_key.h"

namespace {

BrowseKey& browseKey()
{
    static BrowseKey key = [] {
        BrowseKey made;
        made.setFileNameKey(Fuzz::keyedTargetKeys().fileNameKey, Fuzz::keyedTargetKeys().fileNameIv);
        return made;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    browseKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    BrowseKey& key = browseKey();

    std::string name = input;
    if (key.decryptFileName(name)) {
        const std::string plain = name;
        if (!key.encryptFileName(name)) {
            Fuzz::fail("a decrypted name does not encrypt again");
        }
        if (!key.decryptFileName(name) || name != plain) {
            Fuzz::fail("a decrypted name does not come back the same");
        }
    }
    std::string path = input;
    key.decryptPath(path);
    return 0;
}
