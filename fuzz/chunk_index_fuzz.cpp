// The chunk-index reader on any bytes: Pool/chunk_index as one file or a
// folder of parts. Each probed record is read on its own and as a bucket
// reference (a citation followed once), the probed records together in runs,
// then the iterator walks the index.

#include <vector>

#include "fuzz_support.h"
#include "index_probe.h"
#include "ovrededup/index/chunk_index_adapter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    Fuzz::Scratch::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const long long partSize = Fuzz::writeIndex(s.abs("Pool/chunk_index"), bytes);
    const ImgGuard::ChunkIndex file(ImgGuard::WHOLE_INDEX);
    ImgErrorCode::clearError();
    ChunkIndexAdapter reader;
    int ret = reader.open(s.repo(), s.target(), file, static_cast<int>(partSize), 0, ChunkIndexAdapter::MODE_READ,
                          nullptr);
    Fuzz::expectOnlyDamage(ret, "chunk-index open");
    if (ret != 0) {
        return 0;
    }
    const std::vector<long long> offsets = Fuzz::probeOffsets(reader.getRecordSize(), size);
    std::vector<long long> onGrid;
    for (long long off : offsets) {
        ChunkIndexRecord record;
        const int got = reader.getChunkIndexInfo(off, true, record);
        Fuzz::expectOnlyDamage(got, "chunk-index record");
        if (got == 0) {
            onGrid.push_back(off);
        }
        int bucketId = -1;
        int bucketOffset = -1;
        Fuzz::expectOnlyDamage(reader.getBucketInfo(off, true, bucketId, bucketOffset), "chunk-index bucket info");
    }
    // Runs of adjacent records, a repeat and a step back among them.
    if (!onGrid.empty()) {
        onGrid.push_back(onGrid.front());
    }
    std::vector<ChunkIndexRecord> records;
    Fuzz::expectOnlyDamage(reader.getBucketInfos(onGrid, true, records), "chunk-index bucket infos");
    records.clear();
    Fuzz::expectOnlyDamage(reader.getBucketInfos(offsets, true, records), "chunk-index bucket infos");
    const ChunkIndexAdapter::IndexVersion ver = reader.version();
    reader.close();
    Fuzz::walkIterator(file, ver, "chunk-index walk");
    return 0;
}
