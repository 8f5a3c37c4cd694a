#pragma once
// A small transfer agent for the file-transfer tests: an object store held in
// memory, with hooks that run inside each agent call (to raise a signal, block
// until cancelled, start a nested action) and switches for the failures that a
// real agent gives rarely (a refused cancel predicate, a failure without a code).

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "backup/transfer_agent.h"
#include "base/error_code.h"

namespace CloudTest {

using OVRE::Backup::ErrorCode;
using OVRE::Backup::FileInfo;

class ScriptedAgent : public OVRE::Backup::TransferAgent {
public:
    std::map<std::string, std::string> objects;  // full object name -> bytes
    std::set<std::string> folders;               // created folders
    bool requireFolders = false;                 // a send below an unknown folder fails with ERR_NOT_EXIST
    std::function<void()> duringCall;            // runs inside every operation below
    bool honourCancel = true;                    // stop with ERR_CANCEL when the predicate says so
    bool blockUntilCancelled = false;            // wait (at most 10 s) for the predicate
    bool failWithoutCode = false;                // fail with the last error ERR_NONE
    bool refuseHook = false;                     // refuse to take a predicate
    bool refuseClear = false;                    // refuse to drop it
    int calls = 0;                               // operations run
    int hookChanges = 0;

    bool isValid() const override { return true; }
    bool setTransferOption(const OVRE::Backup::Task&) override { return true; }

    bool setCancelHook(std::function<bool()> hook) override
    {
        ++hookChanges;
        if ((hook && refuseHook) || (!hook && refuseClear)) {
            return false;
        }
        cancelHook = hook;
        return true;
    }
    bool hasCancelHook() const { return static_cast<bool>(cancelHook); }

    bool recvFile(const std::string& remote, const std::string& local, ProgressCallback, FileInfo& info) override
    {
        if (!enter()) {
            return false;
        }
        const auto it = objects.find(remote);
        if (it == objects.end()) {
            OVRE::Backup::setError(OVRE::Backup::ERR_NOT_EXIST, "no such object " + remote, remote);
            return false;
        }
        std::ofstream(local, std::ios::binary) << it->second;
        info.setSize(static_cast<int64_t>(it->second.size()));
        return true;
    }
    bool recvFileList(const std::list<std::pair<std::string, std::string>>& pairs, ProgressCallback progress,
                      std::list<FileInfo>& infos) override
    {
        for (const auto& pair : pairs) {
            FileInfo info(pair.first);
            if (!recvFile(pair.first, pair.second, progress, info)) {
                if (OVRE::Backup::getError() == OVRE::Backup::ERR_NOT_EXIST) {
                    OVRE::Backup::setError(OVRE::Backup::ERR_LIST_FILE_NOT_EXIST, "cannot download", pair.first);
                }
                return false;
            }
            infos.push_back(info);
        }
        return true;
    }
    bool isExist(const std::string& remote) override { return objects.count(remote) != 0; }
    bool isFileExist(const std::string& remote) override { return objects.count(remote) != 0; }
    bool stat(const std::string& remote, FileInfo& info) override
    {
        if (!enter()) {
            return false;
        }
        const auto it = objects.find(remote);
        if (it == objects.end()) {
            OVRE::Backup::setError(OVRE::Backup::ERR_NOT_EXIST, "no such object", remote);
            return false;
        }
        info.setSize(static_cast<int64_t>(it->second.size()));
        info.setRegType();
        return true;
    }
    bool removeFile(const std::string& remote) override
    {
        if (!enter()) {
            return false;
        }
        if (objects.erase(remote) == 0) {
            OVRE::Backup::setError(OVRE::Backup::ERR_NOT_EXIST, "no such object", remote);
            return false;
        }
        return true;
    }
    bool createDir(const std::string& remote) override
    {
        if (!enter()) {
            return false;
        }
        folders.insert(remote);
        return true;
    }
    bool removeDirRecursive(const std::string&) override { return enter(); }
    // One level below `remote`: files by their name, folders once each.
    bool listDir(const std::string& remote, std::list<FileInfo>& entries) override
    {
        if (!enter()) {
            return false;
        }
        const std::string prefix = remote + "/";
        std::set<std::string> seenFolders;
        for (const auto& object : objects) {
            if (object.first.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const std::string rest = object.first.substr(prefix.size());
            const size_t slash = rest.find('/');
            if (slash == std::string::npos) {
                FileInfo file(rest);
                file.setRegType();
                entries.push_back(file);
            } else if (seenFolders.insert(rest.substr(0, slash)).second) {
                FileInfo folder(rest.substr(0, slash));
                folder.setDirType();
                entries.push_back(folder);
            }
        }
        return true;
    }
    bool listDirRecursive(const std::string&, std::function<bool(const FileInfo&, void*)>, void*) override
    {
        return false;
    }
    bool sendFile(const std::string& local, const std::string& remote, ProgressCallback, bool,
                  FileInfo& info) override
    {
        if (!enter()) {
            return false;
        }
        const std::string parent = remote.substr(0, remote.rfind('/'));
        if (requireFolders && !folders.count(parent)) {
            OVRE::Backup::setError(OVRE::Backup::ERR_NOT_EXIST, "no folder", parent);
            return false;
        }
        std::ifstream in(local, std::ios::binary);
        if (!in) {
            OVRE::Backup::setError(OVRE::Backup::ERR_LOCAL_NOT_EXIST, "no local file", local);
            return false;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        objects[remote] = bytes.str();
        info.setSize(static_cast<int64_t>(objects[remote].size()));
        return true;
    }

private:
    // The common start of every operation: the scripted hook, the waits and
    // the failures. False when the operation is to fail here.
    bool enter()
    {
        ++calls;
        OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
        if (duringCall) {
            duringCall();
        }
        if (blockUntilCancelled) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!(cancelHook && cancelHook()) && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (honourCancel && cancelHook && cancelHook()) {
            OVRE::Backup::setError(OVRE::Backup::ERR_CANCEL, "user canceled");
            return false;
        }
        if (failWithoutCode) {
            OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
            return false;
        }
        return true;
    }
};

}  // namespace CloudTest
