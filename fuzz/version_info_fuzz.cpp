// A target's version catalogue on any bytes: Config/version_info.db of the
// sample target (Fuzz::writtenSampleTarget) holds the input. The target loads
// and answers every question about one of its two versions (its row, source,
// shares and whether a restore may take it), about all of them (listings
// under two orders and status filters, summary, resumability), then that
// version loads and reads its own row.

#include <list>
#include <string>

#include "backup/share_info.h"
#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/image/version.h"

namespace {

void askTarget(ImgTarget& target, int id)
{
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_NONE;
    for (VersionDetailType detail : {VERSION_DETAIL_BASIC, VERSION_DETAIL_FULL}) {
        VERSION_INFO info;
        target.VersionInfoGet(id, detail, info, err);
    }
    std::string source;
    target.SourceGet(id, source, err);
    std::list<OVRE::Backup::ShareInfo> shares;
    bool hasMeta = false;
    target.ShareListGet(id, shares, hasMeta, err, id % 2 == 0);
    bool complete = false;
    target.getCloudBackupRollBackType(id, complete);
    target.VersionCompleteGet(id, complete, err);
    for (int order = IMG_FILTER_OPT::ORDER_ID_ASC; order <= IMG_FILTER_OPT::ORDER_TIME_DESC; order += 2) {
        IMG_FILTER_OPT opt;
        opt.order = order;
        opt.statusClass = order;
        opt.offset = order % 2;
        opt.limit = order == IMG_FILTER_OPT::ORDER_ID_ASC ? -1 : 2;
        opt.startTime = order == 3 ? TestSupport::kTimeBase : 0;
        std::list<VERSION_INFO> versions;
        target.VersionInfoGet(opt, VERSION_DETAIL_FULL, versions, err);
        target.VersionTotalGet(opt, err);
    }
    VERSION_SUMMARY summary;
    target.VersionSummaryGet(summary, err);
    target.VersionSeqGet(err);
    std::string magic;
    long long threshold = 0;
    target.getLastTagDbInfo(magic, threshold);
    int other = -1;
    target.PrevCompleteVersionIDGetFromVersionInfo(other);
    bool resumable = false;
    target.isResumable(resumable, other);
}

void loadVersion(int id)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    Version version;
    if (version.Load(s.repo(), s.target(), id, IMG_REPO_NOT_MIRROR, TargetEnc(), false, true) != 0) {
        return;
    }
    std::string text;
    long long number = 0;
    for (const char* field : {"name", "status", "statistics", "source", "suspend_history"}) {
        version.VersionInfoGet(field, &text);
    }
    for (const char* field : {"diff_size", "timestamp", "locked", "has_suspend_dup"}) {
        version.VersionInfoGet(field, &number);
    }
    version.StatusGet(text);
    version.SuspendHistoryGet(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::setUpSampleTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::takeDatabaseInput("Config/version_info.db", data, size);
    // Each query probes the catalogue's optional columns again: one of the
    // two versions per input keeps the target fast.
    const int id = static_cast<int>(size % 2) + 1;
    {
        ImgTarget target;
        if (target.Load(s.repo(), s.target(), true) == 0) {
            askTarget(target, id);
        }
    }
    loadVersion(id);
    ImgErrorCode::clearError();
    return 0;
}
