#pragma once
// The declarative description of a test repository: targets, their versions,
// shares and entries, and the switches that make damaged or older variants.
// `ImageWriter` turns a description into a real target folder on disk.
//
// These records belong to the tests alone: they share nothing with the readers'
// own types, so that a misread layout is not mirrored by the test that checks it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

// Default times: a fixed base, so that every run writes the same bytes.
constexpr int64_t kTimeBase = 1600000000;   // 2020-09-13T12:26:40Z
constexpr int64_t kVersionTimeStep = 86400; // one version a day

// ---------------------------------------------------------------------------
// Entries and shares

enum class EntryKind { File, Folder, Symlink };

// One entry of a share as a version holds it. The stored name is `name`, byte
// for byte; `parent` is the share-relative folder ("" for the share's root,
// names joined by "/"), so a hostile name ("..", "a/b", "") can be described.
struct EntryLayout {
    EntryKind kind = EntryKind::File;
    std::string parent;
    std::string name;
    std::string content;      // a file's bytes; a link's target text
    uint32_t mode = 0;        // permission bits; 0 gives 0644, 0755 or 0777 by kind
    std::optional<uint32_t> storedMode;  // the file-list mode column instead of kind bits | permissions
    int64_t mtimeSec = kTimeBase;
    int32_t mtimeNsec = 0;
    int64_t ctimeSec = kTimeBase;
    int32_t ctimeNsec = 0;
    int64_t crtimeSec = kTimeBase;
    int32_t crtimeNsec = 0;
    char change = 'N';        // the version-list change letter: U, N, C or M

    // Columns of the entry's row in the share's file-list database.
    std::optional<int64_t> size;      // unset: the content's size (0 for a folder)
    bool inconsistent = false;        // stored with mtime_nsec -777
    std::optional<int> versionId;     // unset: the version's id
    bool middle = false;              // a middle file: version_id -71298 and middlePath
    std::string middlePath;
    int64_t offVirtualFile = 0;       // with the target's data stored: set by the writer
    int64_t dedupId = 0;
    int64_t inode = 0;
    std::string tag;                  // empty: NULL
    std::string diskEntryTag;         // empty: NULL
    int64_t nlink = 1;
    // The entry's file system; device 0 with an empty uuid registers none (fs_id NULL).
    uint64_t device = 0;
    std::string fsUuid;

    // The stored data, written when the target sets `data` (DataLayout): the
    // bytes of a file (the target text of a link) are cut into chunks and
    // deduplicated; the entry gets a virtual-file record whose offset goes
    // into offVirtualFile, and its size into `size` when unset.
    std::string contentPath;              // a file whose bytes are the content, read piece by piece
    std::vector<int64_t> chunkSizes;      // original lengths of the first chunks; the rest is cut by content
    std::vector<int> chunkCompression;    // bucket compression of chunk i: [i % size]; empty: the target's
    bool filePool = false;                // stored whole in the file pool: the row holds minus its pool file id
    std::optional<int64_t> storedVfOffset;  // the row's off_virtual_file instead of the written one
    // Fields of the virtual-file record.
    uint32_t uid = 0;
    uint32_t gid = 0;
    int64_t atimeSec = kTimeBase;
    int32_t atimeNsec = 0;
    std::string acl;                      // the ACL and archive-bits blob; empty: none

    // parent and name joined by "/" (the name alone at the share's root).
    std::string path() const;
    // Permission bits with the kind's default applied.
    uint32_t permissions() const;

    // Factories split the path at its last "/" into parent and name.
    static EntryLayout file(const std::string& path, std::string content);
    static EntryLayout emptyFile(const std::string& path);
    static EntryLayout folder(const std::string& path);
    static EntryLayout symlink(const std::string& path, std::string target);
    // For names that a path cannot carry.
    static EntryLayout named(EntryKind kind, std::string parent, std::string name, std::string content = {});
};

// How a database lies on disk.
enum class DbFile {
    Normal,   // written from the description
    Missing,  // absent
    Empty,    // a file of 0 bytes
    Garbage,  // 4096 fixed bytes that are no SQLite database
};

// The file-list database Config/@Share/{share}/{version}.db of one share of
// one version: which schema generation wrote it and how it lies on disk.
struct FileListLayout {
    int nameIdGeneration = 2;         // 1: name_id/pname_id, 16 bytes; 2: name_id_v2/pname_id_v2, 20 bytes
    bool bothNameIdColumns = false;   // generation 2 that still carries name_id and pname_id
    bool inodeTag = true;             // column group 1: inode, tag, cr_time
    bool diskEntryTag = true;         // column group 2: disk_entry_tag, nlink, fs_id; table file_system_list
    bool middleFilePath = true;       // column middle_file_path
    bool xattrTable = false;          // table xattr (never filled)
    bool indexes = true;              // indexes on the name-id and folder-id columns
    std::set<std::string> omitColumns;  // optional columns left out one by one (broken schemas)
    std::map<std::string, std::string> settings;  // rows of table setting
    DbFile file = DbFile::Normal;
};

// One share of a version. Its name is also the name of its folder under
// Config/@Share ("@AppConfig" for the application configuration, "@AppShare_..."
// for an application share).
struct ShareLayout {
    std::string name;
    std::string meta;         // this share's part of "share_info"; a version's shares all have the same size
    bool bad = false;         // listed in "bad_share"
    std::vector<EntryLayout> entries;

    FileListLayout fileList;

    static ShareLayout make(std::string name, std::vector<EntryLayout> entries = {});
};

// count entries in `folder` ("" for the share's root), named "e000000" on:
// a deterministic mix of files (sizes and times spread out), folders and
// links, for listings of many entries.
std::vector<EntryLayout> manyEntries(const std::string& folder, int count);

// ---------------------------------------------------------------------------
// Versions

// The per-group counters of a version's statistics ("summary" members).
struct SummaryCounts {
    int64_t totalCnt = 0, newCnt = 0, unchCnt = 0, modCnt = 0, delCnt = 0;
    int64_t totalSize = 0, newSize = 0, unchSize = 0, modSize = 0, delSize = 0;
};

// The statistics JSON of a version row ("statistics" column).
struct VersionStatistics {
    int64_t newFileSize = 0, unchFileSize = 0, modFileSize = 0;
    int64_t newChunkSize = 0, unchChunkSize = 0;
    int64_t compressSize = 0, uncompressSize = 0;
    int64_t trgIncreaseSize = -1;
    SummaryCounts app, share, ea;
};

// One row of "version_info" and what the version holds.
struct VersionLayout {
    int id = 0;                            // 0: one above the previous version's id (the first is 1)
    std::string name;
    std::string status = "Complete";       // stored as is: "Complete", "Incomplete", "Suspend", ...
    std::optional<int64_t> timestamp;      // unset: kTimeBase + id * kVersionTimeStep
    int64_t diffSize = 0;
    VersionStatistics statistics;
    std::optional<std::string> statisticsText;  // stored instead of the statistics' JSON
    std::string source;
    bool locked = false;
    std::string missingSrc;
    bool hasSuspendDup = false;
    std::string suspendHistory;
    std::string encCksum;
    int64_t deposeTime = 0;
    std::string tagDbMagic;
    int64_t tagDbFileSizeThr = 0;
    std::vector<ShareLayout> shares;
    std::vector<std::string> internalShares;    // "internal_share", joined by ","
    std::optional<std::string> shareText;       // "share" as stored, instead of the names joined by ","
    std::optional<std::string> shareInfo;       // "share_info" as stored, instead of the metas end to end
    std::set<std::string> nullColumns;          // columns of the row stored as NULL
    std::optional<std::string> fileLogZip;      // Versionlog/log_{id}.zip, written when set
    std::optional<std::string> fileLog;         // Versionlog/log_{id}, written when set

    static VersionLayout make(int id, std::string status, int64_t timestamp);
};

// ---------------------------------------------------------------------------
// Catalogue files

// A format version file, Config/target_ver.json or Config/index_ver.json.
struct VersionFileLayout {
    bool present = true;
    int major = 0;
    int minor = 0;
    int subMinor = 0;
    std::optional<std::string> rawText;    // written byte for byte instead of the JSON line

    static VersionFileLayout of(int major, int minor, int subMinor);
    static VersionFileLayout missing();
    static VersionFileLayout raw(std::string bytes);
};

// The columns of "version_info" that older writers lacked. Readers probe for
// them; the rest ("id" to "share_info") are always there.
struct VersionColumns {
    bool locked = true;
    bool missingSrc = true;
    bool hasSuspendDup = true;
    bool suspendHistory = true;
    bool encCksum = true;
    bool deposeTime = true;
    bool badShare = true;
    bool internalShare = true;
    bool tagDb = true;        // "tag_db_magic" and "tag_db_file_size_thr"

    static VersionColumns all() { return VersionColumns(); }
    // Every probed column absent; "tag_db_*" kept (see tagDb).
    static VersionColumns oldest();
};

// The target's index files and file pool as a version load needs them: the
// virtual-file index and the chunk index, each a folder of parts, and the file
// pool's map database and id counter. Without TargetLayout::data the indexes
// hold only the 64-byte header (no version has stored a chunk yet); with it
// they hold the records of the stored data.
struct IndexFilesLayout {
    bool virtualFileIndex = true;   // Config/virtual_file.index/0.idx
    int virtualFileMinor = 2;       // record format 0.1 or 0.2 (56 bytes)
    bool chunkIndex = true;         // Pool/chunk_index/0.idx
    int chunkIndexMajor = 0;        // 0.1 and 0.2: 16 bytes; 1.0: 29 bytes, records may cite others
    int chunkIndexMinor = 2;
    int64_t partSize = 8388608;     // the parts' size in the header
    bool filePool = true;           // Pool/file_pool/file_pool_map.db and file_id.counter
};

// How the stored data of a target is written (TargetLayout::data): every
// version's files in chunks, deduplicated across files and versions, in
// buckets of one version and one compression type each; the chunk index, the
// virtual-file index and the file-chunk indexes with their records; the file
// pool for entries stored whole. Record formats of the virtual-file and chunk
// index and the part size come from TargetLayout::indexFiles.
struct DataLayout {
    int compression = 0;              // 0 none, 1 LZ4, 2 LZ4 high compression (level 9), 3 zlib 1, 4 zlib 6
    int64_t bucketSize = 4194304;     // a bucket is closed once its data file reaches this size
    int bucketVersion = 20;           // bucket record format: 1 (0.1), 10 (1.0), 20 (2.0), 21 (2.1)
    bool citeRepeats = false;         // chunk index 1.0: a later version names a chunk met before by a citing record
    int fileChunkIndexes = 1;         // files go round robin to file-chunk indexes 1 to n (n up to 8)
    int fileChunkMajor = 1;           // file-chunk record format 1.0 or 0.1
    int fileChunkCrc = 1;             // status flags of each file-chunk record: 0, 1 (CRC byte), 2 (tail), 3 (both)
    int64_t filePoolBlock = 1048576;  // original bytes per block of a pool file
    bool filePoolCrc = true;          // header and block CRCs of pool files
    bool recordLayout = true;         // keep where every chunk went (WrittenData); off for big benchmarks
};

// The integrity guard's folder and its state file Guard/config.json, one JSON
// line {"state":text,"version":n}.
struct GuardLayout {
    bool folder = true;                     // the Guard folder exists
    std::optional<int> version;             // config.json written when version or state is set
    std::optional<std::string> state;
    std::optional<std::string> configText;  // config.json byte for byte instead
};

// One record of a guard database's table file_info.
struct GuardRecordLayout {
    int64_t type = 1;  // the key's file kind; stored as is, also unknown kinds
    std::string name;  // the key's name
    int64_t idx = -1;  // the key's index
    int64_t mtime = kTimeBase;
    int64_t mtimeNsec = 0;  // written when the table has the column
    int64_t size = 0;
    std::string crc;  // checksum bytes; empty: NULL
    int64_t status = 0;
    int64_t checkStatus = 0;  // time of the last check

    static GuardRecordLayout make(int64_t type, std::string name, int64_t idx, int64_t size);
};

// A guard database: table file_info, with the unique key index and the status
// index unless tableOnly (the cloud upload log).
struct GuardDbLayout {
    DbFile file = DbFile::Normal;
    bool table = true;            // false: a SQLite database without file_info
    bool mtimeNsecColumn = true;  // older writers lacked mtime_nsec
    bool tableOnly = false;
    std::set<std::string> omitColumns;  // columns left out (broken schemas)
    std::vector<GuardRecordLayout> records;

    static GuardDbLayout with(std::vector<GuardRecordLayout> records);
};

// The integrity guard's databases below the Guard folder (GuardLayout::folder
// must be set when any is described).
struct GuardDataLayout {
    std::optional<GuardDbLayout> localFile;           // Guard/local_file.db
    std::optional<GuardDbLayout> localBucket;         // Guard/local_bucket.db
    std::optional<GuardDbLayout> localFileDup;        // Guard/local_file.db_dup
    std::optional<GuardDbLayout> localBucketDup;      // Guard/local_bucket.db_dup
    std::map<int, GuardDbLayout> cloudFile;           // Guard/cloud/{id}_file.db
    std::map<int, GuardDbLayout> cloudBucket;         // Guard/cloud/{id}_bucket.db
    std::optional<GuardDbLayout> uploadLog;           // Guard/cloud/temp.log, written table-only
    std::map<std::string, GuardDbLayout> cloudOther;  // Guard/cloud/{name}: "_det" and last-version copies
    bool cloudFolder = false;                       // Guard/cloud even when no cloud database is described

    bool empty() const;
};

// The one row of "target_info".
struct TargetInfoLayout {
    bool hasRow = true;                    // false: the table is empty
    std::optional<std::string> name;       // unset: the target's name
    std::string apps;
    std::string option;
    std::string status = "ready";          // a status text, stored as is
    std::string pcmd;
    std::string savePcmd;
    std::string fileChunkIndexSize;
    bool ovreeabkp = false;
    int64_t authUser = 0;
    int pid = 0;
    int savePid = 0;
    std::string privilege;
    std::set<std::string> nullColumns;
};

// The task configuration "_Ovre_TaskConfig" in the target folder: one section
// whose keys the writer derives from the target, then `extra`, minus `omit`.
struct TaskConfigLayout {
    bool present = true;
    std::string sectionName = "task_config";
    std::string ip;                        // written when not empty
    std::string hostName;                  // "host_name", written when not empty
    std::optional<std::vector<std::string>> backupFolders;  // unset: "/" + each share name of the versions
    std::optional<std::vector<std::string>> backupApps;
    std::optional<bool> enableThumb;
    std::map<std::string, std::string> extra;   // key -> value text as written (need not be valid JSON)
    std::set<std::string> omit;                 // derived keys left out
    std::optional<std::string> rawText;         // the whole file instead
};

// The backup information store "ovrebkpinfo.db" in the target folder.
struct BkpInfoLayout {
    bool present = true;
    std::string bkpVersion;                // "bkpVersion", written when not empty
    std::string bkpType = "image";
    std::string formatType = "image";
    std::string hostName;                  // written when not empty
    std::string bkpAuthUser;               // written when not empty
    bool enableXattr = false;
    std::map<std::string, std::string> values;  // stored instead of the derived value of a key (or as a new key)
    std::set<std::string> omit;                 // keys left out
};

// ---------------------------------------------------------------------------
// Encryption

// How the target's keys are wrapped: an RSA-2048 key pair whose private key
// is stored encrypted under the password, or a Curve25519 key pair derived
// from the password and the unique key.
enum class KeyWrap { Rsa = 0, Ecc = 1 };

// The key database Pool/vkey.db: one row per version with its data key and IV,
// each wrapped with the target's key pair, and a checksum of both.
struct VKeyDbLayout {
    bool present = true;
    bool ivColumn = true;                  // false: the oldest schema, (version_id, rsa_vkey) only
    std::set<int> missingRows;             // versions without a row
    std::set<int> legacyIv;                // rsa_vkey_iv NULL: the version's data uses the legacy IV
    std::set<int> noChecksum;              // checksum stored empty
    std::map<int, std::string> checksum;   // stored instead of the computed checksum
    std::set<int> damagedKey;              // rsa_vkey XOR 0xFF at one byte, after the checksum was made
};

// The key files Config/encKeys and Config/public.pem and the key database.
struct EncryptionLayout {
    KeyWrap wrap = KeyWrap::Rsa;
    uint16_t keyFileVersion = 2;           // stored as is, also unsupported values
    bool publicKeyFile = true;             // false: no Config/public.pem
    VKeyDbLayout vkeyDb;
};

// ---------------------------------------------------------------------------
// Targets and repositories

struct TargetLayout {
    std::string id = "target1";            // the folder name inside the repository
    std::string name = "task1";            // the task's and the target's name
    bool encrypted = false;                // key files, vkey.db and encrypted names (encryption, password)
    std::string password = "Blue-Kettle-42";
    EncryptionLayout encryption;
    bool compressed = true;
    std::string linkKey = "link-0123456789abcdef";
    std::string uniKey = "uni-0123456789abcdef";
    std::optional<std::string> bkpiName;   // unset: "<id>.bkpi"; empty: no .bkpi file

    VersionFileLayout dbVersion = VersionFileLayout::of(0, 3, 0);
    VersionFileLayout indexVersion = VersionFileLayout::of(0, 9, 0);
    DbFile targetDb = DbFile::Normal;
    DbFile versionDb = DbFile::Normal;
    TargetInfoLayout info;
    VersionColumns versionColumns;
    bool timeIndex = true;                 // "time_index" on version_info (timestamp)
    std::optional<int> lastSequence;       // "sqlite_sequence" value, instead of the highest id written
    TaskConfigLayout task;
    BkpInfoLayout bkpInfo;
    std::vector<VersionLayout> versions;
    std::optional<IndexFilesLayout> indexFiles;   // unset: no index files, no file pool (with data: the defaults)
    std::optional<DataLayout> data;               // set: the versions' data is stored, indexes hold their records
    GuardLayout guard;
    GuardDataLayout guardData;
    // Set: a cloud image kept on a local disk, whose files under Config and
    // Pool are stored as {name}.{cacheSeqId}.
    std::optional<int> cacheSeqId;
};

struct RepositoryLayout {
    std::vector<TargetLayout> targets;
};

// Fills every version's id and timestamp the way the writer does, so that a
// test knows them before it writes.
void resolveVersions(TargetLayout& target);

}  // namespace TestSupport
