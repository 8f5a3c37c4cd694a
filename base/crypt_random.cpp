// Random bytes and strings from /dev/urandom.

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "base/crypt.h"
#include "base/logging.h"
#include "base/read_full.h"
#include "base/unique_fd.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr unsigned long kRandPiece = 1024;
constexpr unsigned kCharSetSize = 62;
// The largest multiple of 62 a byte can hold: bytes from here on are redrawn,
// so every character is equally likely.
constexpr unsigned kUnbiasedLimit = 256 / kCharSetSize * kCharSetSize;

}  // namespace

bool Crypt::getRandByte(unsigned long count, char* buffer)
{
    if (count == 0) {
        return true;
    }
    if (!buffer) {
        return false;
    }
    UniqueFd fd(open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        OVRE_LOG_ERR("failed to open /dev/urandom");
        return false;
    }
    if (readFull(fd.get(), buffer, static_cast<long long>(count)) != static_cast<long long>(count)) {
        OVRE_LOG_ERR("failed to read /dev/urandom");
        return false;
    }
    return true;
}

bool Crypt::getRandByte(unsigned long count, std::string& out)
{
    out.clear();
    char piece[kRandPiece];
    while (out.size() < count) {
        const unsigned long want = std::min<unsigned long>(kRandPiece, count - out.size());
        if (!getRandByte(want, piece)) {
            return false;
        }
        out.append(piece, want);
    }
    return true;
}

bool Crypt::getRandString(unsigned long count, std::string& out)
{
    out.clear();
    out.reserve(count);
    std::string pool;
    while (out.size() < count) {
        // A quarter more than needed covers the redrawn bytes most of the time.
        const unsigned long missing = count - out.size();
        if (!getRandByte(missing + missing / 4 + 8, pool)) {
            return false;
        }
        for (char drawn : pool) {
            const auto byte = static_cast<unsigned char>(drawn);
            if (byte < kUnbiasedLimit && out.size() < count) {
                out.push_back(char_set[byte % kCharSetSize]);
            }
        }
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
