#pragma once
// The restore's progress sink for a copy: byte progress goes to the caller's
// hook, throttled so that the hook runs only after more than 10 MiB or more
// than 100 transfer reports (or when a report is forced); bucket-downloaded
// events of a cloud restore go to a second hook. Everything else is accepted
// and ignored.

#include <cstdint>
#include <functional>
#include <string>

#include "ovrededup/protocol/progress_helper.h"

namespace Protocol {

class ProgressDownload : public ProgressHelper {
public:
    typedef std::function<bool(const std::string& name, long long size, long long transferred, long long total)>
        ProgressHook;
    typedef std::function<bool(bool)> BucketDownloadedHook;

    // A report is due once more bytes than this are pending, or more calls than
    // kReportCalls, or when forced.
    static constexpr uint64_t kReportBytes = 0xA00000;
    static constexpr uint64_t kReportCalls = 100;

    bool setProgressHook(ProgressHook hook);
    ProgressHook getProgressHook() const;
    bool setBucketDownloadedHook(BucketDownloadedHook hook);

    int Init(int taskId, int pid) override;
    bool Start(const std::string& text) override;
    bool SetResult(PROGRESS_RESULT_TYPE type, const std::string& text) override;
    int SetResult(PROGRESS_RESULT_TYPE type, const ProgressResultError& error) override;
    int SetVersion(int version) override;
    bool End(bool flag) override;
    bool SetProgress(PROGRESS_STAGE stage) override;
    bool SetTitleTypeAndStage(std::string title, PROGRESS_STAGE stage) override;
    void AddTotal(const struct stat& st) override;
    void AddTotal(unsigned long long bytes, bool force) override;
    void flush() override;
    void setAutoFlush(bool on) override;
    void AddTransfer(unsigned long long bytes, bool force) override;
    void AddTransfer(unsigned long long a, unsigned long long b, bool force) override;
    void AddScanCount(unsigned long long count, bool force) override;
    void SetTransfer(unsigned long long bytes) override;
    bool SetCurShare(const std::string& share) override;
    bool SetCurData(const std::string& name, unsigned long long size) override;
    bool SetShareResult(PROGRESS_RESULT_TYPE type) override;
    int SetOptional(const std::string& text) override;
    bool SetBucketDownloaded(bool downloaded) override;
    int GetResult(PROGRESS_RESULT_TYPE& type) override;
    time_t GetStartTime() override;
    void setFileSizeDistribution(const std::string& text) override;
    bool SetAppProgress(const std::string& stage, int percentage) override;
    bool SetAppActionPercentage(int percentage) override;
    bool CleanTotalProgressSize() override;
    void MoveTotalInfo(bool flag) override;

private:
    int32_t _taskId = -1;
    uint64_t _total = 0;
    ProgressHook _progressHook;
    BucketDownloadedHook _bucketDownloadedHook;
    std::string _curName;
    uint64_t _curSize = 0;
    uint64_t _transferred = 0;
    uint64_t _pending = 0;
    uint64_t _pendingCalls = 0;
};

}  // namespace Protocol
