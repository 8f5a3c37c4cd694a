#pragma once
// What the index readers share about record versions: each kind's table of
// known versions (the last row its newest), the probe that reads an index's
// version from its header without opening it (an absent index counts as the
// newest version), and the decision made when a reader opens an index.

#include <string>
#include <vector>

#include "ovrededup/core/img_open_manager.h"

struct IndexVersionRow {
    int major;
    int minor;
    int value;              // the reader's IndexVersion
    long long recordLen;    // 0: variable length
};

struct IndexKindInfo {
    std::vector<IndexVersionRow> rows;
    const char* writeRefusal;          // null: refused before the probe
    const char* futureLengthMessage;   // "%lld" header length, "%d" newest length
    bool bucketProbe = false;          // probe through the path mapping only (bucket indexes)

    const IndexVersionRow& newest() const { return rows.back(); }
};

const IndexKindInfo& virtualFileIndexKind();
const IndexKindInfo& fileChunkIndexKind();
const IndexKindInfo& chunkIndexKind();
const IndexKindInfo& bucketIndexKind();

// Compares two record versions by major x 1000000 + minor x 1000: 1, 0 or -1.
int compareIndexVersion(int aMajor, int aMinor, int bMajor, int bMinor);

// The row of a version value of the kind, or null.
const IndexVersionRow* version_row(const IndexKindInfo& kind, int value);

// The value of a known pair, or 0; records nothing.
int known_version(const IndexKindInfo& kind, int major, int minor);

// The value of a known pair; any other pair records error 8 and gives 0.
int parse_version_number(const IndexKindInfo& kind, int major, int minor);

// The probe of the virtual-file, chunk and file-chunk readers: the version
// value, or 0 for an unknown version or a failure.
int get_index_ver(const IndexKindInfo& kind, const SeqIdQueryFunc& mapper, const std::string& indexPath,
                  bool checkCrc, int& major, int& minor, long long& fixLen);
// The same for a caller that needs only the value.
int probe_index_ver(const IndexKindInfo& kind, const SeqIdQueryFunc& mapper, const std::string& indexPath,
                    bool checkCrc);

// The probe of the bucket reader: the index path is tested through the path
// mapping alone; an absent index counts as 2.1.
int get_bucket_index_ver(const SeqIdQueryFunc& mapper, const std::string& indexPath, bool checkCrc, int& major,
                         int& minor, long long& fixLen);

struct IndexVersionDecision {
    int ver = 0;
    bool futureVer = false;
    long long recordLen = 0;    // the header's
    int major = -1;
    int minor = -1;
};

// Probes the index at absPath and decides whether a reader may open it, and as
// which version. A refusal records error 8 with absPath + ":header", logs, -1.
int decide_index_version(const IndexKindInfo& kind, const SeqIdQueryFunc& mapper, const std::string& absPath,
                         bool writeMode, IndexVersionDecision& out);
