// A target's property database on any bytes: Config/target_info.db of the
// sample target (Fuzz::writtenSampleTarget) holds the input. The target loads
// for restoring or for reading, and every property is read the way the
// program reads it: each field, the owner, the status and what it allows.

#include <string>

#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"

namespace {

void readEveryField(ImgTarget& target)
{
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_NONE;
    std::string text;
    bool flag = false;
    long long big = 0;
    int small = 0;
    unsigned int uid = 0;
    for (const char* field :
         {"name", "apps", "option", "status", "pcmd", "save_pcmd", "file_chunk_index_size", "privilege"}) {
        target.TargetInfoGet(field, &text, err);
    }
    target.TargetInfoGet("ovreeabkp", &flag, err);
    target.TargetInfoGet("auth_user", &big, err);
    target.TargetInfoGet("pid", &small, err);
    target.TargetInfoGet("save_pid", &small, err);
    target.TargetInfoGet("owner_id", &uid, err);
    target.TargetInfoGet("no_such_field", &text, err);
    target.NameGet(text);
    target.AppGet(text);
    target.OptionGet(text, err);
    target.EabkpGet(flag);
    target.PidGet(small);
    target.PcmdGet(text);
    target.SavePointProcessInfoGet(small, text);
    target.FileChunkIndexSizeGet(text);
    target.OwnerGet(uid, err);
    ImgTargetStatus status = TARGET_STATUS_UNKNOWN;
    if (target.StatusGet(status, err) == 0) {
        is_allow_to_restore(target, status, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::setUpSampleTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::takeDatabaseInput("Config/target_info.db", data, size);
    ImgTarget::IsImageTarget(nullptr, s.repo(), s.target());
    // The program loads targets for restoring only; the other load shares
    // every step but the check of the files a backup would write.
    ImgTarget target;
    if (target.Load(s.repo(), s.target(), size % 2 == 0) == 0) {
        readEveryField(target);
    }
    target.FreeAll();
    ImgErrorCode::clearError();
    return 0;
}
