#pragma once
// Fixed conversions between the four forms an error takes on its way up: the
// image engine's error kinds and recorded code, the restore road's
// Header_Result with its ImgErrInfo detail, the cloud code's Result,
// and the process-wide ErrorCode. Stateless; every input gives a value, the
// generic one (ERR_GENERAL, ST_UNKNOWN, NOT_RESUMABLE) when nothing finer
// applies. Nothing here touches the last error.
//
// The `local` flag picks the 1000 series (the user's own side) over the 2000
// series (the backup destination) where a failure can be on either side.

#include <cstddef>

#include <string>

#include "header.pb.h"

#include "ovrededup/cloud/result.h"
#include "ovrededup/image/img_repository.h"
#include "ovrededup/image/img_target.h"

namespace Protocol {

// The resume class the cloud layer attaches to a failure.
enum VER_RESUME_STATUS : int {
    VER_RESUME_NOT_SPECIFIED = 0,
    VER_RESUME_RESUMABLE = 1,
    VER_RESUME_NODUP_RESUMABLE = 2,
    VER_RESUME_NOT_RESUMABLE = 4,
    VER_RESUME_INVALID = 8,
};

}  // namespace Protocol

// Cloud result code -> Header_Result. Searched in order, first match wins; the
// last pair (code 1, the generic cloud failure) only ends the table.
struct ERR_PROTO_MAPPING {
    int cloudResult;
    int headerResult;
};
extern const ERR_PROTO_MAPPING gErrProtoMapping[];
extern const size_t gErrProtoMappingCount;  // the terminator included

int getErrorCodeByRepository(ImgRepository::REPO_ERR err, bool local);
int getErrorCodeByTarget(ImgTarget::TARGET_ERR err);
int getErrorCodeByHeader(Header_Result result, bool local);
// Takes a Version::VersionError or a version browser's error kind.
int getErrorCodeByVersionError(int err, bool local);
// The engine's recorded error, through the full row of the engine-error table.
int getErrorCodeByImgErrorCode();
// The same as a result; `info` gets the record's text as its path (empty in
// this program) and nothing else.
void getImgErrPath(Header_Result& result, ImgErrInfo& info);
// The detail of a failure of the image at `item`, a file or folder of the
// target: on the image's side, not resumable.
ImgErrInfo getImageFailureDetail(const std::string& item);
// The recorded error as the image side's answer: the full row's result, and
// the detail of a failure at the file or folder the record names (empty
// when none). False, with nothing set, when nothing is recorded.
bool getImgErrInfoByRecord(Header_Result& result, ImgErrInfo& info);
// The recorded error through the same row, as a failure of a file or folder
// of the target (the destination's side); `item` gets the file or folder the
// record names, empty when none.
int getTargetErrorByImgRecord(std::string& item);
Header_Result getHeaderResultbyErrno(int errnum);

// The engine-error table: the engine's recorded code (ImgErrorCode::Error) to
// a result. The full row serves the local restore and peers from 0.5 on; the
// old-peer row keeps only the no-space result.
Header_Result getHeaderResultByImgErrorCode(int engineCode, bool oldPeerRow);

// The cloud conversions. The Result is read for its code, from-server flag,
// message and path; the ErrorCode it may carry is not consulted.
//
// The pair's result for the code; `fromServer` gets the result's own flag, or
// true when no pair names the code (ST_UNKNOWN).
Header_Result toHeaderResult(OVRE::Dedup::Cloud::Result result, bool& fromServer);
// getErrorCodeByHeader of the pair's result (ST_UNKNOWN when none names it).
int getErrorCodeByCloudResult(OVRE::Dedup::Cloud::Result result, bool local);
// The detail of a failed cloud step: the result's message, `fromServer` as
// given (the flag toHeaderResult gave), the resume class, and for
// RESULT_NOT_DOWNLOADABLE the result's error path. An unknown resume class
// is logged and counts as not resumable.
ImgErrInfo getImgErrInfobyCloudResult(OVRE::Dedup::Cloud::Result result, bool& fromServer,
                                      Protocol::VER_RESUME_STATUS status);
