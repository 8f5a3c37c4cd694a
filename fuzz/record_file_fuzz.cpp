// The record file on its own, as every index reader opens it: byte 0 of the
// input picks the record length the caller expects (Fuzz::recordLength of its
// low four bits; bit 4 asks for the read mode bounded by the header's end,
// bit 5 says the caller expects dividers), the rest is Pool/chunk_index as
// one file or a folder of parts. The header is read by path, then the file
// opens with the version the header names; records are read at probed
// offsets, then walked by the offset iteration one at a time and in batches,
// each record read through prepare-then-read in pieces.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "index_probe.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index.h"

namespace {

const int kModeBit = 0x10;
const int kDividerBit = 0x20;
// Parts may be a few bytes long, and each read opens every part it touches:
// a few KiB of a record and a few dozen steps keep an input within
// milliseconds.
const int kMaxSteps = 64;
const int kMaxPieces = 4;
const long long kPiece = 1024;
const int kBatchBytes = 8192;

using RecordFile = FileIndex<std::string>;

// Reads the record at off in pieces of a buffer that is exactly kPiece long.
void readRecord(RecordFile& file, long long off)
{
    static const std::unique_ptr<char[]> buf(new char[kPiece]);
    long long length = 0;
    if (file.Prepare(off, length) != 0) {
        return;
    }
    for (int piece = 0; piece < kMaxPieces; ++piece) {
        long long left = 0;
        const long long got = file.Read(buf.get(), kPiece, left);
        if (got > kPiece) {
            Fuzz::fail("a record read handed out more than its buffer");
        }
        if (got <= 0) {
            break;
        }
    }
    file.Length(off);
    file.MagicCheck(off);
    file.DataGet(off, buf.get(), length > 0 && length < kPiece ? length : kPiece);
}

void walkOneByOne(RecordFile& file)
{
    bool restart = true;
    for (int step = 0; step < kMaxSteps; ++step, restart = false) {
        bool hole = false;
        const long long off = file.IterateOffsetGet(restart, hole);
        if (off <= 0) {
            return;
        }
        if (!hole) {
            readRecord(file, off);
        }
    }
}

void walkInBatches(RecordFile& file)
{
    bool restart = true;
    for (int step = 0; step < kMaxSteps; ++step, restart = false) {
        int unit = 0;
        int count = 0;
        bool hole = false;
        const long long off = file.IterateOffsetGet(restart, kBatchBytes, unit, hole, count);
        if (off <= 0) {
            return;
        }
        // A hole is never read: only a batch with data must fit the buffer.
        if (count < 0 || (!hole && static_cast<long long>(count) * unit > kBatchBytes)) {
            Fuzz::fail("a batch of records does not fit its buffer");
        }
        long long length = 0;
        if (!hole && count > 0) {
            file.PrepareMultiRecord(off, count, length);
        }
    }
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
    if (size == 0) {
        return 0;
    }
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const int selector = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = s.abs("Pool/chunk_index");
    const long long partSize = Fuzz::writeIndex(path, bytes);
    ImgErrorCode::clearError();

    int major = 0;
    int minor = 0;
    long long declared = 0;
    int imgVerId = 0;
    for (bool checkCrc : {false, true}) {
        RecordFile::getHeaderInfo(nullptr, path, checkCrc, major, minor, declared, imgVerId);
    }
    ImgErrorCode::clearError();

    const ImgGuard::ChunkIndex guardFile(ImgGuard::WHOLE_INDEX);
    RecordFile file(Fuzz::recordLength(selector), (selector & kDividerBit) != 0);
    const FILE_INDEX_DB_OPEN_MODE mode = (selector & kModeBit) ? FILE_INDEX_DB_OPEN_READ : FILE_INDEX_DB_OPEN_SINGLE;
    const int ret = file.Open(s.repo(), s.target(), guardFile, mode, partSize, 0, nullptr, major, minor);
    Fuzz::expectOnlyDamage(ret, "record file open");
    if (ret != 0) {
        return 0;
    }
    file.SizeGet();
    file.getSeqId();
    file.checkEndOnDisk();
    long long end = 0;
    bool useCache = false;
    file.iterateCheck(end, useCache);
    for (long long off : Fuzz::probeOffsets(file.getFixLength(), bytes.size())) {
        readRecord(file, off);
        long long length = 0;
        file.PrepareMultiRecord(off, 3, length);
        std::list<std::string> parts;
        file.getIndexPath(off, parts);
    }
    walkOneByOne(file);
    walkInBatches(file);
    file.Close();
    ImgErrorCode::clearError();
    return 0;
}
