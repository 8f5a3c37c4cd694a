#pragma once
// The pool's recycler of temporary folders: it renames a finished temporary
// folder to "<folder>_done". The loaders and the chunk pool hold one each; in
// this read-only system nothing ever sets its folder, so it never acts, and
// the operations that would make or move folders refuse.

#include <cstdio>
#include <string>

#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"

class ImgRecycle {
public:
    ImgRecycle() = default;
    ~ImgRecycle() { RecycleTmpDirDone(tmpDir); }
    ImgRecycle(const ImgRecycle&) = default;
    ImgRecycle& operator=(const ImgRecycle&) = default;

    int TmpDirGen(const std::string&, const std::string&) { return -1; }
    int SimpleMv(const std::string&) { return -1; }
    int MvToRecycle(const std::string&) { return -1; }
    int SimpleClean(const std::string&) { return -1; }

    // Marks dir done by renaming it, then forgets every folder; 0 or -1.
    int RecycleTmpDirDone(const std::string& dir)
    {
        if (!dir.empty()) {
            bool exists = false;
            bool isFolder = false;
            if (PathExistCheck(dir, exists, isFolder) != 0) {
                IMGERR(0, "Error: checking path %s exist failed", dir.c_str());
                return -1;
            }
            if (exists && ::rename(dir.c_str(), (dir + "_done").c_str()) != 0) {
                IMGERR(1, "Error: renaming %s as done dir failed", dir.c_str());
                return -1;
            }
        }
        tmpDir.clear();
        secondPath.clear();
        value = 0;
        return 0;
    }

    // Finishes the current folder; the argument plays no part. Always -1.
    int RecycleClean(const std::string&)
    {
        std::string current = tmpDir;
        if (RecycleTmpDirDone(tmpDir) != 0) {
            IMGERR(0, "Error: rename last recycle tmp folder (%s) failed", current.c_str());
        }
        return -1;
    }

    std::string tmpDir;      // the current temporary folder
    std::string secondPath;
    int value = 0;
};
