// The byte scrambler: every byte is XORed with one entry of each of three
// tables, picked by the low, middle and high byte of its position, so equal
// bytes at different places scramble differently and a second pass undoes
// the first. Both programs read what the other wrote: seed and tables never
// change.

#include <cstdint>
#include <cstring>

#include "base/logging.h"
#include "base/ovre_sdk_porting/crypt/klibc_crypt.h"

namespace {

constexpr uint32_t kSeed = 0x4B4C4942u;

struct Tables {
    unsigned char t[3][256];
};

// Per thread, so concurrent calls never see a table half rebuilt.
thread_local Tables gTables;

}  // namespace

void OVREICryptInit()
{
    uint32_t state = kSeed;
    for (auto& table : gTables.t) {
        for (unsigned char& entry : table) {
            // xorshift32: a fixed sequence, nothing secret about it.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            entry = static_cast<unsigned char>(state >> 24);
        }
    }
}

int KLIBCCryptBufCrypt(const void* source, size_t sourceLength, void* destination, size_t* destinationSize)
{
    if (!source || !destination || !destinationSize) {
        filelog(LOG_PRIO_ERR, "%s %s(%d): wrong parameters", ovreSourceName(__FILE__), __func__, __LINE__);
        return -1;
    }
    if (*destinationSize < sourceLength) {
        filelog(LOG_PRIO_ERR, "%s %s(%d): iLen is not enough!!", ovreSourceName(__FILE__), __func__, __LINE__);
        return -1;
    }
    const auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<unsigned char*>(destination);
    // Zero only past the text first, so that scrambling in place works too.
    memset(out + sourceLength, 0, *destinationSize - sourceLength);
    OVREICryptInit();
    for (size_t i = 0; i < sourceLength; ++i) {
        out[i] = static_cast<unsigned char>(in[i] ^ gTables.t[0][i & 0xFF] ^ gTables.t[1][(i >> 8) & 0xFF] ^
                                            gTables.t[2][(i >> 16) & 0xFF]);
    }
    *destinationSize = sourceLength;
    return 0;
}

int KLIBCCryptBufEncrypt(const void* source, size_t sourceLength, void* destination, size_t* destinationSize)
{
    return KLIBCCryptBufCrypt(source, sourceLength, destination, destinationSize);
}

int KLIBCCryptBufDecrypt(const void* source, size_t sourceLength, void* destination, size_t* destinationSize)
{
    return KLIBCCryptBufCrypt(source, sourceLength, destination, destinationSize);
}
