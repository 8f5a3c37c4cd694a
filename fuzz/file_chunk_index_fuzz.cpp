// The file-chunk index reader on any bytes: Config/file_chunk1.index as one
// file or a folder of parts. From the first record on, each record the framing
// leads to is read as a chunk list in batches and as raw bytes, with its CRC
// checked, and by random access; the record after it starts past its payload
// and framing.

#include <algorithm>
#include <cstdio>

#include "fuzz_support.h"
#include "ovrededup/index/file_chunk_adapter.h"

namespace {

const long long kFirstRecord = 72;  // variable length with divider: magic, status, length
const long long kFraming = 8;
const int kMaxRecords = 32;
// A hostile length can make a record of gigabytes of holes: each record is
// read in part, and its CRC computed only when it is small. The CRC reads
// the payload part by part, and parts may be a few bytes long: 64 KiB keeps
// an input within milliseconds.
const int kMaxReads = 64;
const long long kMaxCrcPayload = 1 << 16;

void readList(FileChunkAdapter& reader, long long off)
{
    long long payloadLen = 0;
    int ret = reader.prepareChunkIndexOffset(off, true, payloadLen, 16);
    Fuzz::expectOnlyDamage(ret, "file-chunk list prepare");
    for (int guard = 0; ret == 0 && guard < kMaxReads; ++guard) {
        long long value = 0;
        const int got = reader.readChunkIndexOffset(value);
        Fuzz::expectOnlyDamage(got, "file-chunk list read");
        if (got <= 0) {
            break;
        }
        if (guard == 2) {
            // A skip may run past the list: only the reads after it must hold.
            reader.seekChunkIndexOffset(1, SEEK_CUR);
            ImgErrorCode::clearError();
        }
    }
}

// The payload length of the record, or -1.
long long readRaw(FileChunkAdapter& reader, long long off)
{
    long long payloadLen = 0;
    unsigned char flags = 0;
    int ret = reader.prepareRead(off, true, payloadLen, flags);
    Fuzz::expectOnlyDamage(ret, "file-chunk raw prepare");
    if (ret != 0) {
        return -1;
    }
    char buf[48];
    for (int guard = 0; guard < kMaxReads; ++guard) {
        const long long got = reader.read(buf, sizeof(buf));
        Fuzz::expectOnlyDamage(got, "file-chunk raw read");
        if (got <= 0) {
            break;
        }
    }
    const long long tail = std::min<long long>(payloadLen, 8);
    Fuzz::expectOnlyDamage(reader.readFrom(0, buf, std::min<long long>(payloadLen, 24)), "file-chunk random read");
    Fuzz::expectOnlyDamage(reader.readFrom(payloadLen - tail, buf, tail), "file-chunk random read");
    return payloadLen;
}

}  // namespace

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
    const long long partSize = Fuzz::writeIndex(s.abs("Config/file_chunk1.index"), bytes);
    ImgErrorCode::clearError();
    FileChunkAdapter reader;
    int ret = reader.open(s.repo(), s.target(), ImgGuard::FileChunk(1, ImgGuard::WHOLE_INDEX),
                          static_cast<int>(partSize), 0, FileChunkAdapter::MODE_READ, FILE_INDEX_DB_OPEN_READ,
                          nullptr, FileChunkAdapter::VERSION_UNKNOWN);
    Fuzz::expectOnlyDamage(ret, "file-chunk open");
    if (ret != 0) {
        return 0;
    }
    long long off = kFirstRecord;
    for (int i = 0; i < kMaxRecords; ++i) {
        readList(reader, off);
        const long long payloadLen = readRaw(reader, off);
        if (payloadLen < 0) {
            break;
        }
        unsigned int crc = 0;
        if (payloadLen <= kMaxCrcPayload) {
            Fuzz::expectOnlyDamage(reader.calculateRecordCrc(off, crc), "file-chunk record crc");
        }
        off += payloadLen + kFraming;
    }
    for (long long odd : {-1LL, 0LL, 64LL, 71LL, 73LL, static_cast<long long>(size), 1LL << 40}) {
        readList(reader, odd);
        readRaw(reader, odd);
    }
    return 0;
}
