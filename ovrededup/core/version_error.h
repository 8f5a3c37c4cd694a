#pragma once
// Why a version, or one of its file lists, could not be opened or read. The
// version (image/version.h) and its browser report these; the file-list
// reader below them sets the two that concern a list database.

#include <cstdint>

struct VersionErrorCodes {
    enum VersionError : int32_t {
        VERSION_ERR_GENERAL = 0,  // a database failure
        VERSION_ERR_INVALID_INPUT = 1,
        VERSION_ERR_RESERVED_2 = 2,
        VERSION_ERR_NOT_SUPPORTED = 3,  // a refused format version
        VERSION_ERR_ACCESS_DENIED = 4,  // a target file or folder the user may not read
        VERSION_ERR_RESERVED_5 = 5,
        VERSION_ERR_BROKEN_DB = 6,        // version_info.db cannot be reached
        VERSION_ERR_VERSION_INVALID = 7,  // no row for the version; the file store does not load
        VERSION_ERR_NOT_FOUND = 8,        // a share's file list does not exist
        VERSION_ERR_NOT_FOLDER = 9,
        VERSION_ERR_RESERVED_10 = 10,
    };
};
