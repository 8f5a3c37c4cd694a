#pragma once
// The format version files of a target and the rules that compare versions.
//
//   Config/target_ver.json   version of the target's databases and layout
//   Config/index_ver.json    version of its index files
//
// Line 1 of each file is one JSON object:
//   "major"      int   missing reads 0, a numeric text reads as its number
//   "minor"      int
//   "sub_minor"  int
// Further lines are ignored. A version's value is
// major * 1000000 + minor * 1000 + sub_minor, computed in 64 bits so that no
// stored number can wrap into another version.
//
// This system reads database version 0.3 and index version 0.9.

#include <json/json.h>

#include <cstdint>
#include <string>

#include "ovrededup/core/img_open_manager.h"

// How a version file compares with the version the system reads (0.m.0).
enum : int32_t {
    DATA_VER_NONE = 0,               // the file cannot be read
    DATA_VER_NEWER_UNSUPPORTED = 1,  // newer, and not a newer sub-minor we accept
    DATA_VER_NEWER_SUPPORTED = 2,    // 0.m with a newer sub-minor, or a newer minor allowed
    DATA_VER_SAME = 3,
    DATA_VER_OLDER_MAJOR = 4,        // older with a major other than 0
    DATA_VER_OLDER = 5,              // 0.x with x below m; also a missing index version file
    DATA_VER_OLDER_SUB = 6,          // 0.m with a negative sub-minor
};

struct DATA_VER {
    int32_t type = DATA_VER_NONE;
};

// The first line of the file, parsed. A damaged file records IMG_ERR_BAD_FILE.
bool loadJson(SeqIdQueryFunc func, const std::string& path, Json::Value& out);
// The three numbers; the outputs stay untouched on any failure. A file whose
// line is no object, or whose members are no numbers, counts as damaged.
bool getVerFromJson(SeqIdQueryFunc func, const std::string& path, int& major, int& minor, int& subMinor);

// Config/target_ver.json against 0.3.0, newer minors refused; a missing file fails.
bool TargetDbVerCheck(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId,
                      DATA_VER& out);
bool TargetDbVerGet(const std::string& repoPath, const std::string& targetId, int& major, int& minor,
                    int& subMinor);

// An index version file against 0.9.0; a missing file is DATA_VER_OLDER.
bool TargetIndexVerCheck(SeqIdQueryFunc func, const std::string& indexVerPath, bool allowNewer, DATA_VER& out);
bool TargetIndexVerCheck(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId,
                         bool allowNewer, DATA_VER& out);
// A missing index version file reads 0.0.0.
bool TargetIndexVerGet(const std::string& repoPath, const std::string& targetId, int& major, int& minor,
                       int& subMinor);

// 1, 0 or -1 as version a is above, equal to or below version b.
int VersionNumberCompare(int aMajor, int aMinor, int aSubMinor, int bMajor, int bMinor, int bSubMinor);
