#pragma once
// How a backup target lies on disk, and the functions that build its paths.
//
//   {repo}/repository_info.db
//   {repo}/{target}/Config/target_info.db, version_info.db, target_ver.json,
//                          index_ver.json, target_recover.info, must.mirror_log
//   {repo}/{target}/Config/@Share/{share}/{id}.db, complete_list.db
//   {repo}/{target}/Pool/vkey.db
//   {repo}/{target}/Control/link_key, unique_key
//   {repo}/{target}/Pool/{a}/{b}/{c}.bucket, .index   bucket c + 2048 b + 2^21 a
//   {repo}/{target}/Pool/file_pool/{layers}/{id}.file
//   {index}/{layers}/{id}.idx                          part {id} of an index
//
// Layers of the file pool and of index parts: 10 bits a folder, outermost
// first, of id >> 12 (pool files) or id / 4096 (index parts); none for the
// first 4096.
//
// Absolute forms refuse a pair whose target id is not one safe folder name
// (isTargetPathValid) and return the empty string. Share-folder names come
// from the target's own databases, so a name that could leave its folder
// ("..", a "/" inside) is refused the same way.

#include <string>

#include "base/path/path_util.h"
#include "ovrededup/core/img_local_db_info.h"

static const std::string STR_CONFIG_FOLDER_NAME = "Config";
static const std::string STR_POOL_FOLDER_NAME = "Pool";
static const std::string STR_CONTROL_FOLDER_NAME = "Control";
static const std::string STR_VERSION_SHARE_FOLDER_NAME = "@Share";
static const std::string STR_VERSION_LIST_DB_POSTFIX = ".db";
static const std::string STR_VERSION_COMPLETE_LIST_DB_NAME = "complete_list.db";
static const std::string STR_VIRTUAL_FILE_INDEX_NAME = "virtual_file.index";
static const std::string STR_IMG_BUCKET_DATA_POSTFIX = ".bucket";
static const std::string STR_IMG_BUCKET_INDEX_POSTFIX = ".index";
static const std::string STR_IMG_BUCKET_LOCK_POSTFIX = ".lock";
static const std::string STR_NAME_ID_DB_COLUMN_V1 = "name_id";
static const std::string STR_NAME_ID_DB_COLUMN_V2 = "name_id_v2";
static const std::string STR_P_NAME_ID_DB_COLUMN_V1 = "pname_id";
static const std::string STR_P_NAME_ID_DB_COLUMN_V2 = "pname_id_v2";
static const std::string STR_SUB_INDEX_TAIL = ".idx";
static const std::string STR_FILE_CHUNK_INDEX_NAME = "file_chunk";
static const std::string STR_FILE_CHUNK_INDEX_NAME_EXTENSION = ".index";

// Target-relative forms.
std::string RepoConfPath();
std::string RepoPoolPath();
std::string TargetIndexVerPath();
std::string VersionInfoDbPath();
std::string VkeyDbPath();
std::string VersionShareFolderPath(const std::string& share);
std::string VersionListDbPath(const std::string& share, int id);
std::string VersionCompleteDbPath(const std::string& share);
// The indexes: Config/virtual_file.index, Config/file_chunk{N}.index,
// Pool/chunk_index.
std::string VirtualFileIndexPath();
std::string FileChunkIndexName(int id);  // "file_chunk{N}.index"
std::string FileChunkIndexPath(int id);
std::string ChunkIndexPath();
// Pool/file_pool, or Pool/file_pool_tmp.
std::string TargetFilePoolPath(bool tmp);
// The pool paths of one stored object; a negative id is refused with a
// logged error and gives the empty string.
std::string BucketRelPath(int bucketId);          // Pool/{a}/{b}/{c}, without suffix
std::string BucketLevelsPath(int bucketId);       // {a}/{b}/{c}
std::string PoolFileRelPath(long long fileId);    // Pool/file_pool/{layers}/{id}.file
// Part {id} of the index at folder; empty for a negative id or an empty folder.
std::string SubIndexPath(const std::string& folder, long long id);

// Absolute forms, below {repo}/{target}.
std::string RepoTargetPath(const std::string& repo, const std::string& target);
std::string RepoConfPath(const std::string& repo, const std::string& target);
std::string RepoPoolPath(const std::string& repo, const std::string& target);
std::string RepoControlPath(const std::string& repo, const std::string& target);
std::string TargetInfoDbPath(const std::string& repo, const std::string& target);
std::string TargetDbVerPath(const std::string& repo, const std::string& target);
std::string TargetIndexVerPath(const std::string& repo, const std::string& target);
std::string TargetRecoverInfoPath(const std::string& repo, const std::string& target);
std::string MustUploadMirrorLogPath(const std::string& repo, const std::string& target);
std::string TargetLinkKeyPath(const std::string& repo, const std::string& target);
std::string TargetUniKeyPath(const std::string& repo, const std::string& target);
std::string VersionInfoDbPath(const std::string& repo, const std::string& target);
std::string VkeyDbPath(const std::string& repo, const std::string& target);
// An empty share gives the @Share folder itself.
std::string VersionShareFolderPath(const std::string& repo, const std::string& target,
                                   const std::string& share);
std::string VersionListDbPath(const std::string& repo, const std::string& target,
                              const std::string& share, int id);
std::string VersionCompleteDbPath(const std::string& repo, const std::string& target,
                                  const std::string& share);
std::string RepoInfoDbPath(const std::string& repo);

// Share folder and version id back from .../@Share/{share}/{id}.db. 0 or -1.
int ParseVersionListDbPath(const std::string& path, std::string& share, int& id);
// "@AppConfig" for application configuration, else the share's name.
bool getLocalDBShareName(const IMG_LOCAL_DB_INFO& db, std::string& out);
// 2 for "@AppConfig", 3 for "@AppShare_..." and 1 for anything else.
int getBackupTypeByShareName(const std::string& share);
