/*
 * A pure abstract interface: apart from the defaulted virtual destructor, every member is pure
 * virtual, so a concrete sink must override all of them before it can be created, and callers
 * reach it only through a pointer or reference. The three typedefs re-export the result type,
 * stage and error types of the backup progress header, so callers can name them through the class.
 */
#pragma once
// The progress sink of a restore. The restore controller announces totals, the
// entry being restored and transferred bytes; what becomes of them is the
// sink's business.

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "backup/progress_types.h"

namespace Protocol {

class ProgressHelper {
public:
    typedef OVRE::Backup::PROGRESS_RESULT_TYPE PROGRESS_RESULT_TYPE;
    typedef OVRE::Backup::PROGRESS_STAGE PROGRESS_STAGE;
    typedef OVRE::Backup::ProgressResultError ProgressResultError;

    // Virtual, so deleting a concrete sink through a ProgressHelper pointer runs the concrete
    // destructor.
    virtual ~ProgressHelper() = default;

    virtual int Init(int taskId, int pid) = 0;
    virtual bool Start(const std::string& text) = 0;
    virtual bool SetResult(PROGRESS_RESULT_TYPE type, const std::string& text) = 0;
    virtual int SetResult(PROGRESS_RESULT_TYPE type, const ProgressResultError& error) = 0;
    virtual int SetVersion(int version) = 0;
    virtual bool End(bool flag) = 0;
    virtual bool SetProgress(PROGRESS_STAGE stage) = 0;
    virtual bool SetTitleTypeAndStage(std::string title, PROGRESS_STAGE stage) = 0;
    // Two overloads: one takes a file's stat record, the other a raw byte count with a force flag.
    // AddTransfer and AddScanCount take the same force flag.
    virtual void AddTotal(const struct stat& st) = 0;
    virtual void AddTotal(unsigned long long bytes, bool force) = 0;
    virtual void flush() = 0;
    virtual void setAutoFlush(bool on) = 0;
    virtual void AddTransfer(unsigned long long bytes, bool force) = 0;
    virtual void AddTransfer(unsigned long long a, unsigned long long b, bool force) = 0;
    virtual void AddScanCount(unsigned long long count, bool force) = 0;
    virtual void SetTransfer(unsigned long long bytes) = 0;
    virtual bool SetCurShare(const std::string& share) = 0;
    virtual bool SetCurData(const std::string& name, unsigned long long size) = 0;
    virtual bool SetShareResult(PROGRESS_RESULT_TYPE type) = 0;
    virtual int SetOptional(const std::string& text) = 0;
    virtual bool SetBucketDownloaded(bool downloaded) = 0;
    virtual int GetResult(PROGRESS_RESULT_TYPE& type) = 0;
    virtual time_t GetStartTime() = 0;
    virtual void setFileSizeDistribution(const std::string& text) = 0;
    virtual bool SetAppProgress(const std::string& stage, int percentage) = 0;
    virtual bool SetAppActionPercentage(int percentage) = 0;
    virtual bool CleanTotalProgressSize() = 0;
    virtual void MoveTotalInfo(bool flag) = 0;
};

}  // namespace Protocol
