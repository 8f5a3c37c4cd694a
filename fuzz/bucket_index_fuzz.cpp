// The bucket-index reader on any bytes: Pool/0/1/1.index (bucket 2049), each
// probed record read with its CRC checked, the probed records together in
// runs, the header's version id and compression type, the size of the data
// file the index asks for, and the iterator's walk.

#include <vector>

#include "fuzz_support.h"
#include "index_probe.h"
#include "ovrededup/index/bucket_index_adapter.h"
#include "support/file_util.h"

namespace {

const int kBucketId = 2049;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    TestSupport::makeDirs(Fuzz::Scratch::get().abs("Pool/0/1"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    Fuzz::writeFile(s.abs("Pool/0/1/1.index"), std::string(reinterpret_cast<const char*>(data), size));
    const ImgGuard::BucketIndex file(kBucketId);
    ImgErrorCode::clearError();
    BucketIndexAdapter reader;
    int ret = reader.open(s.repo(), s.target(), file, BucketIndexAdapter::MODE_READ, nullptr, 0, false);
    Fuzz::expectOnlyDamage(ret, "bucket-index open");
    if (ret != 0) {
        return 0;
    }
    const std::vector<long long> offsets = Fuzz::probeOffsets(reader.getRecordLeng(), size);
    for (long long off : offsets) {
        BucketIndexRecord record;
        Fuzz::expectOnlyDamage(reader.getBucketIndexInfo(off, true, record), "bucket-index record");
    }
    std::vector<BucketIndexRecord> records;
    Fuzz::expectOnlyDamage(reader.getBucketIndexInfos(offsets, true, records), "bucket-index records");
    reader.getImgVerID();
    reader.getCompressType();
    reader.getSeqId();
    const BucketIndexAdapter::IndexVersion ver = reader.version();
    reader.close();
    // The size walk only logs what it finds; it must simply survive.
    bool lastNegative = false;
    BucketIndexAdapter::calculateBucketSize(s.repo(), s.target(), file, true, lastNegative);
    ImgErrorCode::clearError();
    Fuzz::walkIterator(file, ver, "bucket-index walk");
    return 0;
}
