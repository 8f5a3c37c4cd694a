// The file pool on any bytes: the input holds pool file 1 and the map
// database of the sample target (Fuzz::writtenSampleTarget; Fuzz::splitParts).
// The pool opens, answers checksum queries, and reads pool files 1 and 2 (the
// second is absent) block by block with every choice of CRC checks, into
// buffers of exactly the size given. Every block of a read that succeeded
// must end inside the bytes it handed out.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/file_pool.h"

namespace {

const int kMaxReads = 64;

void readPoolFile(FilePool& pool, long long id, bool checkHeaderCrc, bool checkBlockCrc, int bufLen)
{
    int imgVerId = -1;
    VKeyPair key;
    if (pool.openRestore(id, imgVerId, key, checkHeaderCrc, checkBlockCrc) != 0) {
        pool.closeRestore();
        return;
    }
    const std::unique_ptr<char[]> buf(new char[bufLen]);
    for (int n = 0; n < kMaxReads; ++n) {
        std::list<CHUNK_RESTORE_INFO> blocks;
        bool compressed = false;
        const int got = pool.readData(buf.get(), bufLen, blocks, compressed);
        if (got > bufLen) {
            Fuzz::fail("a pool file read handed out more than its buffer");
        }
        if (got <= 0) {
            break;
        }
        for (const CHUNK_RESTORE_INFO& block : blocks) {
            if (block.endOffset < 0 || block.endOffset > got) {
                Fuzz::fail("a pool file block ends outside the bytes read");
            }
        }
    }
    pool.closeRestore();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::setUpSampleTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::vector<std::string> parts = Fuzz::splitParts(data, size, 2);
    std::string poolFile;
    if (FilePool::getPoolFilePath(s.repo(), s.target(), 1, poolFile) != 0) {
        Fuzz::fail("no path for pool file 1");
    }
    Fuzz::writeFile(poolFile, parts[0]);
    Fuzz::writeDatabase(FilePoolMapDbPath(s.repo(), s.target(), false), parts[1]);
    ImgErrorCode::clearError();

    FilePool pool;
    if (pool.init(s.repo(), s.target(), 0, VKeyPair(), IMG_REPO_NOT_MIRROR, true, nullptr) != 0) {
        ImgErrorCode::clearError();
        return 0;
    }
    for (const std::string& checksum : {std::string(16, '\0'), std::string("0123456789abcdef"), std::string()}) {
        long long id = -1;
        long long count = -1;
        pool.query(checksum, id, count);
    }
    for (bool checkHeaderCrc : {true, false}) {
        for (bool checkBlockCrc : {true, false}) {
            readPoolFile(pool, 1, checkHeaderCrc, checkBlockCrc, checkBlockCrc ? 700 : 4096);
        }
    }
    readPoolFile(pool, 2, true, true, 700);
    pool.unload();
    ImgErrorCode::clearError();
    return 0;
}
