#pragma once
// File-system tests and whole-buffer I/O of the image engine; failures are
// recorded in ImgErrorCode.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"

// File system.
void PathStrip(std::string& path);
// lstat: a missing path (ENOENT, ENOTDIR) is an answer, exists = false.
int PathExistCheck(const std::string& path, bool& exists, bool& isFolder);
// Adds to `missing` each of the paths that does not exist; -1 when a check fails.
int MissingPathsAdd(const std::vector<std::string>& paths, std::set<std::string>& missing);
int CreateTempFile(const std::string& path, std::string& out, int& err);
int FileRename(const std::string& from, const std::string& to, int& err);
int FileUnLock(int fd, long long offset, long long length);
bool getFilesize(const std::string& path, long long& size);
bool isFsSetOwnerAdmin(const std::string& path);
// CRC-32 of the whole file as 4 bytes, big-endian.
bool getFileCRC32(const std::string& path, std::string& out);
// 16-byte raw MD5 of the text up to its terminating zero.
int getMd5(const char* text, std::string& out);

// Descriptor and stream I/O.
int WriteToFile(int fd, const char* data, long long length, bool engineRecord);
int WriteToFile(FILE* stream, const char* data, unsigned long length);
long readFromFile(int fd, char* buffer, unsigned long size);
ImgErrorCode::Error write_file_errno();
long preadFd(int fd, char* buffer, unsigned long size, long long offset);
int pwriteFd(int fd, const char* data, unsigned long size, long long offset);
int getFlushRawDataThreshold();
