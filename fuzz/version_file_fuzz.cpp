// The format version files on any bytes: Config/target_ver.json and
// Config/index_ver.json hold the input, and every reader and check of them
// runs, newer index versions allowed and not.

#include "fuzz_support.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_error_code.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    Fuzz::Scratch::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Fuzz::writeFile(s.abs("Config/target_ver.json"), bytes);
    Fuzz::writeFile(s.abs("Config/index_ver.json"), bytes);
    ImgErrorCode::clearError();

    int major = 0;
    int minor = 0;
    int subMinor = 0;
    getVerFromJson(nullptr, s.abs("Config/target_ver.json"), major, minor, subMinor);
    DATA_VER ver;
    TargetDbVerCheck(nullptr, s.repo(), s.target(), ver);
    TargetDbVerGet(s.repo(), s.target(), major, minor, subMinor);
    for (bool allowNewer : {false, true}) {
        TargetIndexVerCheck(nullptr, s.repo(), s.target(), allowNewer, ver);
    }
    TargetIndexVerGet(s.repo(), s.target(), major, minor, subMinor);
    VersionNumberCompare(major, minor, subMinor, 0, 9, 0);
    ImgErrorCode::clearError();
    return 0;
}
