#include "ovrededup/index/index_read_block.h"

#include <algorithm>
#include <cstring>

#include "base/read_full.h"

int IndexReadBlock::read(int fd, char* out, long long len, long long fileOffset, long long key, long long limit)
{
    if (fd < 0 || !out || len <= 0 || fileOffset < 0 || fileOffset + len > limit) {
        return 0;
    }
    const long long at = key + fileOffset;
    if (len > kMaxCachedRead) {
        // Large enough alone; the stream goes on after it.
        forget();
        next_ = at + len;
        return 0;
    }
    if (start_ >= 0 && at >= next_ && at >= start_ && at + len <= start_ + valid_) {
        memcpy(out, block_.get() + (at - start_), static_cast<size_t>(len));
        next_ = at + len;
        served_ += len;
        return 1;
    }
    // Only reads that go on where the last one ended, or a little further,
    // are worth a block: records looked up in another order read alone.
    const bool streaming = next_ >= 0 && at >= next_ && at - next_ <= kBlockBytes;
    if (start_ >= 0) {
        // A block that served little beyond the read it was read for was read
        // for records looked up out of order, or read back to front: the next
        // one is smaller. One that served a good part of itself grows back.
        const bool used = served_ * 4 >= valid_;
        wantBytes_ = used ? std::min(kBlockBytes, wantBytes_ * 2) : std::max(kMinBlockBytes, wantBytes_ / 2);
    }
    forget();
    next_ = at + len;
    if (!streaming) {
        return 0;
    }
    const long long want = std::min(std::max(wantBytes_, len), limit - fileOffset);
    if (!block_) {
        block_.reset(new char[kBlockBytes]);
    }
    const long long done = OVRE::Backup::preadFull(fd, block_.get(), want, fileOffset);
    if (done < len) {
        return 0;
    }
    start_ = at;
    valid_ = done;
    next_ = at + len;
    served_ = 0;
    memcpy(out, block_.get(), static_cast<size_t>(len));
    return 1;
}
