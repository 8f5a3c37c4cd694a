// Restoring out of a share's file list on any bytes: Config/@Share/share/1.db
// of the sample target (Fuzz::writtenSampleTarget) holds the input. Version 1
// loads as a restore loads it, and every entry of the sample is opened the
// way the restore road opens an entry (their records looked up together
// first) and its stored bytes read whole, buffer by buffer or in runs of
// whole chunks (the entries take turns). Every chunk of a read that
// succeeded must end inside the bytes it handed out.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/image/version.h"

namespace {

const int kMaxReads = 16;
const long long kBuffer = 65536;
const size_t kRunBudget = 262144;

void readBuffers(Version& version)
{
    static const std::unique_ptr<char[]> buf(new char[kBuffer]);
    for (int n = 0; n < kMaxReads; ++n) {
        bool sparse = false;
        bool compressed = false;
        std::list<CHUNK_RESTORE_INFO> chunks;
        std::list<RSA_ENC_VKEY> keys;
        const long long got = version.RestoreRead(buf.get(), kBuffer, sparse, chunks, keys, compressed);
        if (got > kBuffer) {
            Fuzz::fail("an entry read handed out more than its buffer");
        }
        if (got <= 0) {
            return;
        }
        for (const CHUNK_RESTORE_INFO& chunk : chunks) {
            if (chunk.endOffset < 0 || chunk.endOffset > got) {
                Fuzz::fail("a chunk ends outside the bytes read");
            }
        }
    }
}

void readRuns(Version& version)
{
    for (int n = 0; n < kMaxReads; ++n) {
        std::string stored;
        std::vector<CHUNK_RESTORE_INFO> chunks;
        const long long got = version.RestoreReadRun(kRunBudget, stored, chunks);
        if (got <= 0) {
            return;
        }
        for (const CHUNK_RESTORE_INFO& chunk : chunks) {
            if (chunk.endOffset < 0 || static_cast<size_t>(chunk.endOffset) > stored.size()) {
                Fuzz::fail("a chunk of a run ends outside the bytes read");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::setUpSampleTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::takeDatabaseInput("Config/@Share/share/1.db", data, size);
    Version version;
    if (version.Load(s.repo(), s.target(), 1, IMG_REPO_NOT_MIRROR, TargetEnc(), false, true) != 0) {
        Fuzz::fail("version 1 of the sample target does not load");
    }
    // A list that cannot be counted mostly does not open, and then fails
    // every entry the same way, after opening it again: one entry is enough.
    const bool counted = version.countAll("share", true, true) >= 0;
    const std::vector<std::string> paths = counted ? Fuzz::samplePaths()
                                                   : std::vector<std::string>{"docs/report.ods"};
    if (counted) {
        version.prefetchRows(Fuzz::sampleShare(), paths);
    }
    // Both roads of the restore, entry by entry in turn: one open each.
    bool inRuns = size % 2 == 0;
    for (const std::string& path : paths) {
        inRuns = !inRuns;
        FILE_INFO info;
        ImgErrorCode::clearError();
        if (version.RestoreOpen(Fuzz::sampleShare(), path, info) != 0) {
            continue;
        }
        if (inRuns) {
            readRuns(version);
        } else {
            readBuffers(version);
        }
    }
    version.FreeAll();
    ImgErrorCode::clearError();
    return 0;
}
