#pragma once
// The file store of a version: its virtual-file index and its file-chunk
// indexes 1 to 8.
//
//   Config/virtual_file.index      a file or a folder of index parts
//   Config/file_chunk{N}.index

#include <string>

static const std::string STR_FILE_CHUNK_INDEX_NAME = "file_chunk";
static const std::string STR_FILE_CHUNK_INDEX_NAME_EXTENSION = ".index";

// "Config/virtual_file.index", relative to the target folder.
std::string VirtualFileIndexPath();
// {repo}/{target}/Config/virtual_file.index; empty for an invalid pair.
std::string VirtualFileIndexPath(const std::string& repoPath, const std::string& targetId);
// "file_chunk{N}.index"
std::string FileChunkIndexName(int id);
// "Config/file_chunk{N}.index", relative to the target folder.
std::string FileChunkIndexPath(int id);
// Absolute; empty for a negative id or an invalid pair.
std::string FileChunkIndexPath(const std::string& repoPath, const std::string& targetId, int id);
