#pragma once
// The test-image writer: turns a description (image_description.h) into a real backup
// target folder, byte for byte in the on-disk format, with SQLite, zlib, LZ4,
// OpenSSL and jsoncpp called directly. It shares no code with the readers.
//
// One method per on-disk artefact; `writeTarget` runs them all in order (the
// stored data before the file lists, which hold its virtual-file offsets). Each
// method replaces its artefact, so a test may write a target and then rewrite
// one file of it from a changed description.
//
// Adding an artefact (index files, buckets, file lists, keys): its switches go
// into the description records, its method here and into `writeTarget`, its
// code into a unit of its own (image_writer_<artefact>.cpp) with SQLite through
// writer_sqlite.h and bytes through file_util.h.
//
// Target folder {repo}/{id}:
//   {id}.bkpi                       empty marker file the user opens
//   ovrebkpinfo.db                  backup information store
//   _Ovre_TaskConfig                section "task_config"
//   Config/target_ver.json          {"major":0,"minor":3,"sub_minor":0}
//   Config/index_ver.json           {"major":0,"minor":9,"sub_minor":0}
//   Config/target_info.db           table target_info, one row
//   Config/version_info.db          table version_info, one row per version
//   Config/@Share/{share}/          one folder per share name of the versions
//   Config/@Share/{share}/{v}.db    the share's file list of version v
//   Config/encKeys, public.pem      key files of an encrypted target
//   Pool/vkey.db                    wrapped version keys of an encrypted target
//   Config/virtual_file.index/      with indexFiles: the indexes; with data also
//   Config/file_chunk{n}.index/     their records, the buckets Pool/{a}/{b}/{c}
//   Pool/chunk_index/               and the file pool (data_writer.h)
//   Pool/file_pool/
//   Pool/ Control/ Versionlog/ Guard/
//
// A cloud image kept on a local disk (TargetLayout::cacheSeqId) stores each file
// below Config and Pool as {name}.{sequence id}, the id of the writer's commit
// that wrote it; a reader takes the highest id not above the committed one.

#include <string>

#include "support/data_writer.h"
#include "support/image_description.h"
#include "support/key_writer.h"

namespace TestSupport {

class ImageWriter {
public:
    // The repository folder; created when missing.
    explicit ImageWriter(std::string repoPath);

    const std::string& repoPath() const { return repoPath_; }
    std::string targetPath(const TargetLayout& target) const;

    void writeRepository(const RepositoryLayout& repo);
    // Every artefact of the target; returns the target folder.
    std::string writeTarget(const TargetLayout& target);
    // The same, and where the stored data went (TargetLayout::data).
    std::string writeTarget(const TargetLayout& target, WrittenData& data);
    // A target from a folder on disk: a new version (one above the last one
    // described) whose share shareName holds every file, folder and link
    // below the folder, with the data stored (DataLayout defaults unless set).
    std::string writeTargetFromTree(const std::string& folder, TargetLayout target = TargetLayout(),
                                    const std::string& shareName = "share");
    std::string writeTargetFromTree(const std::string& folder, TargetLayout target, const std::string& shareName,
                                    WrittenData& data);
    // The share a folder tree describes: files read from disk when written
    // (contentPath), links with their target text, owners, modes and times
    // from lstat; entries in path order.
    static ShareLayout shareFromTree(const std::string& shareName, const std::string& folder);

    // The folders of the layout: the target folder, Config, Config/@Share,
    // Pool, Control, Versionlog and Guard.
    void writeLayout(const TargetLayout& target);
    void writeBkpiFile(const TargetLayout& target);
    void writeTargetDbVersionFile(const TargetLayout& target);
    void writeIndexVersionFile(const TargetLayout& target);
    void writeTargetInfoDb(const TargetLayout& target);
    void writeVersionInfoDb(const TargetLayout& target);
    // Config/@Share/{share} for every share name of every version that is one
    // plain path component; hostile names stay in the catalogue only.
    void writeShareFolders(const TargetLayout& target);
    // Config/@Share/{share}/{version}.db for every share of every version whose
    // name is one plain path component (image_writer_file_list.cpp).
    void writeFileLists(const TargetLayout& target);
    void writeFileList(const TargetLayout& target, const VersionLayout& version, const ShareLayout& share);
    std::string fileListPath(const TargetLayout& target, const std::string& share, int versionId) const;
    void writeTaskConfig(const TargetLayout& target);
    void writeBkpInfoDb(const TargetLayout& target);
    // With indexFiles set and no data: the index headers and the file pool
    // (image_writer_indexes.cpp); with data, writeData writes them.
    void writeIndexFiles(const TargetLayout& target);
    // With data set: the chunks, buckets, every index and the file pool of all
    // versions (image_writer_data.cpp, data_writer.h). Fills each entry's
    // offVirtualFile (and size) in target, which must be resolved; the file
    // lists are written from it afterwards.
    WrittenData writeData(TargetLayout& target);
    // Guard/config.json and the guard databases (TargetLayout::guardData) as
    // the descs say; removes the Guard folder when the desc has none
    // (image_writer_guard.cpp).
    void writeGuard(const TargetLayout& target);
    // A database file that is not written from a description: removed, or
    // replaced by an empty or a garbage file.
    static void writeDbFileState(const std::string& path, DbFile state);
    // Versionlog/log_{id} and log_{id}.zip of the versions that set them
    // (image_writer_version_logs.cpp).
    void writeVersionLogs(const TargetLayout& target);
    // Config/encKeys and Config/public.pem of an encrypted target (removed for
    // a plain one); the keys come from KeyWriter::keysFor.
    void writeKeyFiles(const TargetLayout& target);
    // Pool/vkey.db of an encrypted target (removed for a plain one or when absent).
    void writeVKeyDb(const TargetLayout& target);
    // The client copy of the key files ("cli" encKeys and public.pem) into a
    // folder, the way the client key cache keeps it.
    static void writeClientKeyFiles(const TargetLayout& target, const std::string& folder);
    // The keys the writer uses for this target, for tests that check what a
    // reader recovers.
    static TargetKeys targetKeys(const TargetLayout& target);
    // With cacheSeqId set: renames every file below Config and Pool to
    // {name}.{cacheSeqId}, replacing one of that name; files that already
    // carry a sequence id stay. Runs last in writeTarget, and again after a
    // test rewrote one artefact.
    void writeCloudCacheNames(const TargetLayout& target);

    // The texts as written, for tests that compare bytes.
    static std::string versionFileText(const VersionFileLayout& file);
    static std::string statisticsText(const VersionStatistics& stats);
    static std::string taskConfigText(const TargetLayout& target);
    // The CREATE TABLE statement of version_info for these columns.
    static std::string versionInfoSchema(const VersionColumns& columns);
    static const char* targetInfoSchema();
    // The CREATE statements of a file-list database.
    static std::string fileListSchema(const FileListLayout& desc);
    // The name id of a share-relative path ("." for the root) in generation 1
    // (16 bytes) or 2 (20 bytes), over the path's bytes as stored.
    static std::string fileListNameId(const std::string& path, int generation);
    // The path an entry's name id is computed from, and its stored file_name:
    // encrypted component by component for an encrypted target.
    static std::string fileListStoredPath(const TargetLayout& target, const EntryLayout& entry);
    static std::string fileListStoredName(const TargetLayout& target, const EntryLayout& entry);
    static const char* bkpInfoSchema();

private:
    // One path component that is neither empty, "." nor "..".
    static bool isPlainName(const std::string& name);
    std::string configPath(const TargetLayout& target) const;

    std::string repoPath_;
};

}  // namespace TestSupport
