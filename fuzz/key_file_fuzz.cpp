// The key files of an encrypted target on any bytes: the input holds the key
// file "encKeys" and the public-key file "public.pem". Both are loaded as a
// target copy and as a client copy, then checked with the writer's password
// and private key: the private key and the file-name key are recovered when
// the records allow it. Passwords of ECC targets are not tried: each try is
// an Argon2i hash of 16 MiB.

#include <string>
#include <vector>

#include "base/crypt.h"
#include "base/enc_info.h"
#include "fuzz_support.h"

namespace {

void useTargetCopy(const std::string& folder)
{
    using namespace OVRE::Backup;
    const TestSupport::TargetLayout target = Fuzz::keyedTarget();
    EncInfo info;
    if (!info.loadFromTarget(folder)) {
        return;
    }
    if (info.getKeyWrapType() == KEY_WRAP_ECC) {
        info.verifyPrivate(std::string(32, '\x01'));
        return;
    }
    info.verifyPrivate(Fuzz::keyedTargetKeys().privateKey);
    if (info.verifyPasswd(target.uniKey, target.password) != 1) {
        return;
    }
    std::string privateKey;
    if (info.decryptPrivateKey(target.uniKey, target.password, privateKey)) {
        Crypt::freeRSA(Crypt::createRSA(privateKey, false));
        wipeSecret(privateKey);
    }
}

void useClientCopy(const std::string& folder)
{
    using namespace OVRE::Backup;
    const TestSupport::TargetLayout target = Fuzz::keyedTarget();
    EncInfo info;
    if (!info.loadFromClient(folder)) {
        return;
    }
    std::string fnKey;
    info.decryptFnKey(target.uniKey, fnKey);
    if (info.getKeyWrapType() == KEY_WRAP_RSA) {
        info.verifyPasswd(target.uniKey, target.password);
        info.verifyPrivate(Fuzz::keyedTargetKeys().privateKey);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    Fuzz::keyedTargetKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::vector<std::string> parts = Fuzz::splitParts(data, size, 2);
    const std::string folder = s.abs("Config");
    Fuzz::writeFile(OVRE::Backup::getEncKeyPath(folder), parts[0]);
    Fuzz::writeFile(OVRE::Backup::getPubKeyPath(folder), parts[1]);
    useTargetCopy(folder);
    useClientCopy(folder);
    return 0;
}
