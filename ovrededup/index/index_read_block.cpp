#include "ovrededup/index/index_read_block.h"

#include <algorithm>
#include <cstring>

#include "base/read_full.h"

int IndexReadBlock::read(int fd, char* out, long long len, long long fileOffset, long long key, long long limit)
{
    if (fd < 0 || !out || len <= 0 || len > kMaxCachedRead || fileOffset < 0 || fileOffset + len > limit) {
        return 0;
    }
    const long long at = key + fileOffset;
    if (start_ >= 0 && at >= start_ && at + len <= start_ + valid_) {
        memcpy(out, block_.get() + (at - start_), static_cast<size_t>(len));
        return 1;
    }
    // Aligned blocks serve reads going backwards too; a record across a
    // block boundary starts a block of its own.
    long long first = fileOffset & ~(kBlockBytes - 1);
    if (fileOffset + len > first + kBlockBytes) {
        first = fileOffset;
    }
    const long long want = std::min(kBlockBytes, limit - first);
    if (!block_) {
        block_.reset(new char[kBlockBytes]);
    }
    forget();
    const long long done = OVRE::Backup::preadFull(fd, block_.get(), want, first);
    if (done <= 0) {
        return 0;
    }
    start_ = key + first;
    valid_ = done;
    if (fileOffset + len > first + done) {
        return 0;
    }
    memcpy(out, block_.get() + (fileOffset - first), static_cast<size_t>(len));
    return 1;
}
