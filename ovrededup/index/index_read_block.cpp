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
    if (start_ >= 0 && at >= next_ && at + len <= start_ + valid_) {
        memcpy(out, block_.get() + (at - start_), static_cast<size_t>(len));
        next_ = at + len;
        return 1;
    }
    const long long first = fileOffset;
    const long long want = std::min(kBlockBytes, limit - first);
    if (!block_) {
        block_.reset(new char[kBlockBytes]);
    }
    forget();
    const long long done = OVRE::Backup::preadFull(fd, block_.get(), want, first);
    if (done <= 0) {
        return 0;
    }
    if (len > done) {
        return 0;
    }
    start_ = at;
    valid_ = done;
    next_ = at + len;
    memcpy(out, block_.get(), static_cast<size_t>(len));
    return 1;
}
