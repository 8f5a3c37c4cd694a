// A writer's state from the names of its control folder: the newest
// control-info name (highest seqID, then highest serial) and the highest
// control-format name. Fields of an info name, split at ".":
//
//   1 "v" + version (>= 0)   2 seqID (-999 or > 0)   3 seqIDTmp (-1 or >= 1)
//   4 serial (>= 0)          5 versionId (>= 0)      6 status name
//   7 stage name             8 "cinfo"
//
// A folder without an info name falls back on the legacy files.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/core/convert.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// An info name splits into eight dot-separated fields and a format name into two.
const size_t kInfoFields = 8;
const size_t kFormatFields = 2;
// A seqID value that parse accepts besides the positive ones; checkControlInfoSeqID still rejects
// it as not legal.
const int64_t kSeqIDUnknownMark = -999;
// The highest format number checkControlFormat accepts; any higher number on either side fails
// with RESULT_VERSION_NOT_SUPPORT.
const int kHighestControlFormat = 1;

// Splits at every dot and keeps empty fields: "a..b" gives {"a", "", "b"}, "a." gives {"a", ""},
// and a name without dots gives itself, so the count is always dots plus one.
std::vector<std::string> splitDots(const std::string& name)
{
    std::vector<std::string> fields;
    size_t from = 0;
    while (true) {
        const size_t dot = name.find('.', from);
        fields.push_back(name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) {
            return fields;
        }
        from = dot + 1;
    }
}

// The 64-bit value goes through the int check, which accepts only values above zero.
bool isLegalSeq64(int64_t seq)
{
    return Control::isLegalSeqID(static_cast<int>(seq));
}

}  // namespace

Result Control::ControlInfo::parse(const std::string& name)
{
    const std::vector<std::string> f = splitDots(name);
    // A wrong shape returns RESULT_ERROR before reset, so the record stays as the caller left it;
    // only names shaped like info names can be RESULT_INVALID.
    if (f.size() != kInfoFields || f[7] != controlInfoSuffix_) {
        return Result::of(Result::RESULT_ERROR);
    }
    // From here a failure leaves the record partly filled, which is why a RESULT_INVALID record is
    // not to be used.
    reset();
    if (f[0].size() < 2 || f[0][0] != 'v') {
        CLOUD_ERR("invalid version: %s", f[0].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    // Example: "v1.5.-1.2.3.backup.commit.cinfo" gives version 1, seqID 5, seqIDTmp -1, serial 2,
    // versionId 3, status 2 and stage 14.
    version = StrToInt(f[0].substr(1));
    if (version < 0) {
        CLOUD_ERR("parse version failed: %s", f[0].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    seqID = StrToInt64(f[1]);
    if (seqID != kSeqIDUnknownMark && !isLegalSeq64(seqID)) {
        CLOUD_ERR("parse seqID failed: %s", f[1].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    seqIDTmp = StrToInt64(f[2]);
    // Only -1 or values from 1 up pass; 0 and other negatives are invalid.
    if (seqIDTmp != -1 && seqIDTmp < 1) {
        CLOUD_ERR("parse seqIDTmp failed: %s", f[2].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    serial = StrToInt64(f[3]);
    if (serial < 0) {
        CLOUD_ERR("parse serial failed: %s", f[3].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    versionId = StrToInt(f[4]);
    if (versionId < 0) {
        CLOUD_ERR("parse versionId failed: %s", f[4].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    // The status and stage lookups log on their own before this message; on an unknown name the
    // field keeps its reset value.
    if (!StrStatusToNum(f[5], status)) {
        CLOUD_ERR("parse status failed: %s", f[5].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    if (!StrStageToNum(f[6], stage)) {
        CLOUD_ERR("parse stage failed: %s", f[6].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    return Result::ok();
}

// Rebuilds the name that parse reads. A reset record prints "v0.-1.-1.0.0.none.none.cinfo", whose
// seqID -1 parse refuses, and status 11 prints an empty field.
std::string Control::ControlInfo::toString() const
{
    return "v" + std::to_string(version) + "." + std::to_string(seqID) + "." + std::to_string(seqIDTmp) + "." +
           std::to_string(serial) + "." + std::to_string(versionId) + "." + ToStrStatus(status) + "." +
           ToStrStage(stage) + "." + controlInfoSuffix_;
}

Result Control::ControlFormat::parse(const std::string& name)
{
    const std::vector<std::string> f = splitDots(name);
    // Unlike ControlInfo::parse, a first field without a leading 'v' already means no format name,
    // so "x.cformat" is RESULT_ERROR.
    if (f.size() != kFormatFields || f[0].empty() || f[0][0] != 'v' || f[1] != controlFormatSuffix_) {
        return Result::of(Result::RESULT_ERROR);
    }
    // version is cleared once the shape matches, so a RESULT_INVALID name leaves 0. Example:
    // "v1.cformat" gives 1, "v.cformat" is invalid.
    version = 0;
    if (f[0].size() == 1) {
        CLOUD_ERR("invalid version: %s", f[0].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    const int parsed = StrToInt(f[0].substr(1));
    if (parsed < 0) {
        CLOUD_ERR("parse version failed: %s", f[0].c_str());
        return Result::of(Result::RESULT_INVALID);
    }
    version = parsed;
    return Result::ok();
}

std::string Control::ControlFormat::toString() const
{
    return "v" + std::to_string(version) + "." + controlFormatSuffix_;
}

void Control::ControlCtx::reset()
{
    info.reset();
    // format has no reset of its own, so its one field is cleared here.
    format.version = 0;
}

std::string Control::ControlCtx::toString() const
{
    return "\ninfo: " + info.toString() + "\nformat: " + format.toString();
}

// True only for the two exact names this context prints, so clean-up keeps those and removes other
// valid info or format names.
bool Control::ControlCtx::isCtxFile(const std::string& name) const
{
    return name == info.toString() || name == format.toString();
}

// Every name is tried both as an info and as a format name; names that are neither are ignored,
// but one invalid name aborts with ctx left reset.
Result parseControlCtx(const std::set<std::string>& names, Control::ControlCtx& ctx, bool& legacy)
{
    ctx.reset();
    legacy = true;
    Control::ControlInfo best;
    int32_t highestFormat = 0;
    for (const std::string& name : names) {
        Control::ControlInfo info;
        Result r = info.parse(name);
        if (r.get() == Result::RESULT_OK) {
            legacy = false;
            // best starts at seqID -1, which no valid name carries, so the first valid info is
            // always taken; after that a higher seqID wins, then a higher serial for equal seqIDs.
            // Example: "v1.4.-1.0.0.backup.commit.cinfo" and "v1.4.5.1.0.backup.start.cinfo" give
            // the second. On a full tie the name earlier in set order stays.
            if (best.seqID == -1 || info.seqID > best.seqID ||
                (info.seqID == best.seqID && info.serial > best.serial)) {
                best = info;
            }
        } else if (r.get() == Result::RESULT_INVALID) {
            CLOUD_ERR("found invalid control info");
            return r;
        }
        Control::ControlFormat format;
        r = format.parse(name);
        if (r.get() == Result::RESULT_OK) {
            // With no format name the version stays 0.
            highestFormat = std::max(highestFormat, format.version);
        } else if (r.get() == Result::RESULT_INVALID) {
            CLOUD_ERR("found invalid control format");
            return r;
        }
    }
    // ctx is written only here, after the whole set parsed.
    ctx.info = best;
    ctx.format.version = highestFormat;
    return Result::ok();
}

// The legacy files of one side, stopping at the first failure.
// The remote readers fetch through the handle's own transfer, so only they
// need the handle writable.
struct Control::LegacyReader {
    // control serves the local getters, which are const; remote is the same handle seen writable,
    // since the cloud getters fetch through transfer_.
    const Control& control;
    Control* remote;  // null: the local side
    bool cloud;

    Result seqID(bool temp, int64_t& out)
    {
        std::string text;
        Result r = cloud ? remote->getCloudSeqID(temp, text) : control.getLocalSeqID(temp, text);
        // A missing file is not an error and leaves `out` unchanged, so the record keeps -1 for
        // none.
        if (r.get() == Result::RESULT_NOT_FOUND) {
            return Result::ok();
        }
        if (!r) {
            if (temp) {
                CLOUD_ERR("failed to get %s seq-id-tmp, %d", side(), r.get());
            } else {
                CLOUD_ERR("failed to get %s seq-id, %d", side(), r.get());
            }
            return r;
        }
        // The text is read as an int and widened to 64 bits.
        out = StrToInt(text);
        return Result::ok();
    }

    Result status(CLOUD_STATUS& out)
    {
        Result r = cloud ? remote->getCloudStatus(out) : control.getLocalStatus(out);
        if (!r) {
            CLOUD_ERR("failed to get %s status, %d", side(), r.get());
        }
        return r;
    }

    Result stage(STAGE& out)
    {
        Result r = cloud ? remote->getCloudStage(out) : control.getLocalStage(out);
        if (!r) {
            CLOUD_ERR("failed to get %s stage, %d", side(), r.get());
        }
        return r;
    }

    Result actioningVersion(int32_t& out)
    {
        std::vector<OVRE::Backup::VersionId> versions;
        Result r = cloud ? remote->getCloudActionVersionID(versions) : control.getLocalActionVersionID(versions);
        if (!r) {
            CLOUD_ERR("failed to get %s actioning version, %d", side(), r.get());
            return r;
        }
        // At most one version may be listed; none leaves `out` at 0.
        if (versions.size() > 1) {
            CLOUD_ERR("BUG: too much version id");
            return Result::of(Result::RESULT_ERROR);
        }
        if (versions.size() == 1) {
            out = StrToInt(versions.front().id);
        }
        return Result::ok();
    }

    const char* side() const { return cloud ? "cloud" : "local"; }
};

// Fills a fresh record in the order seqID, seqIDTmp, status, stage, actioning version; the ||
// chain stops at the first failure and returns it with `info` untouched.
static Result readLegacy(Control::LegacyReader& reader, Control::ControlInfo& info)
{
    Control::ControlInfo legacy;
    Result r;
    if (!(r = reader.seqID(false, legacy.seqID)) || !(r = reader.seqID(true, legacy.seqIDTmp)) ||
        !(r = reader.status(legacy.status)) || !(r = reader.stage(legacy.stage)) ||
        !(r = reader.actioningVersion(legacy.versionId))) {
        return r;
    }
    info = legacy;
    return Result::ok();
}

Result Control::readLegacyInfoCloud(ControlInfo& info)
{
    // Passes itself as the writable handle because the cloud getters are not const.
    LegacyReader reader{*this, this, true};
    return readLegacy(reader, info);
}

Result Control::readLegacyInfoLocal(ControlInfo& info) const
{
    // No writable handle is needed, since only the local getters run.
    LegacyReader reader{*this, nullptr, false};
    return readLegacy(reader, info);
}

// Steps: reset, list the local folder, parse the names, and only when no info name was found read
// the legacy files into ctx.info; the format version always comes from the names.
Result Control::getLocalControlCtx(ControlCtx& ctx) const
{
    ctx.reset();
    std::set<std::string> names;
    Result r = localEnum(getLocalStatusPath(""), names);
    if (!r) {
        CLOUD_ERR("failed to enum local control file, %d", r.get());
        return r;
    }
    bool legacy = true;
    if (!(r = parseControlCtx(names, ctx, legacy))) {
        CLOUD_ERR("failed to parse control files, %d", r.get());
        return r;
    }
    // On a failed legacy read ctx.info keeps its reset value and the error is returned.
    return legacy ? readLegacyInfoLocal(ctx.info) : Result::ok();
}

Result Control::getCloudControlCtx(ControlCtx& ctx)
{
    ctx.reset();
    std::set<std::string> names;
    // Same steps as the local side, with names listed and legacy files fetched through transfer_.
    Result r = cloudEnum(*this, transfer_, names);
    if (!r) {
        CLOUD_ERR("failed to enum cloud control file, %d", r.get());
        return r;
    }
    bool legacy = true;
    if (!(r = parseControlCtx(names, ctx, legacy))) {
        CLOUD_ERR("failed to parse control files, %d", r.get());
        return r;
    }
    return legacy ? readLegacyInfoCloud(ctx.info) : Result::ok();
}

Result Control::getControlCtx(ControlCtx& local, ControlCtx& cloud)
{
    // Local is read first; if it fails, `cloud` is not touched at all.
    Result r = getLocalControlCtx(local);
    if (!r) {
        CLOUD_ERR("failed to load local control ctx");
        return r;
    }
    if (!(r = getCloudControlCtx(cloud))) {
        CLOUD_ERR("failed to load cloud control ctx");
        return r;
    }
    return Result::ok();
}

Result Control::getLocalControlInfo(ControlInfo& info) const
{
    ControlCtx ctx;
    Result r = getLocalControlCtx(ctx);
    // The double negation tests for success; `info` is copied only then and otherwise keeps the
    // caller's value.
    if (!!r) {
        info = ctx.info;
    }
    return r;
}

Result Control::getCloudControlInfo(ControlInfo& info)
{
    ControlCtx ctx;
    Result r = getCloudControlCtx(ctx);
    if (!!r) {
        info = ctx.info;
    }
    return r;
}

Result Control::getControlInfo(ControlInfo& local, ControlInfo& cloud)
{
    // Local first, and cloud is skipped after a local failure.
    Result r = getLocalControlInfo(local);
    if (!r) {
        CLOUD_ERR("failed to load local control info");
        return r;
    }
    if (!(r = getCloudControlInfo(cloud))) {
        CLOUD_ERR("failed to load cloud control info");
        return r;
    }
    return Result::ok();
}

bool Control::isControlCtxFile(const std::string& name)
{
    ControlInfo info;
    ControlFormat format;
    // Only names that parse cleanly count; one shaped like an info or format name but with a bad
    // field is not one, so clean-up leaves it in place.
    return info.parse(name).get() == Result::RESULT_OK || format.parse(name).get() == Result::RESULT_OK;
}

Result Control::cleanLocalControlCtx(const ControlCtx& keep) const
{
    std::set<std::string> names;
    Result r = localEnum(getLocalStatusPath(""), names);
    if (!r) {
        CLOUD_ERR("failed to enum local control file, %d", r.get());
        return r;
    }
    for (const std::string& name : names) {
        // Removal failures are logged and skipped; the result is RESULT_OK once the listing
        // worked.
        if (!isControlCtxFile(name) || keep.isCtxFile(name)) {
            continue;
        }
        const std::string path = getLocalStatusPath(name);
        if (unlink(path.c_str()) != 0) {
            CLOUD_ERR("failed to unlink file [%s], errno=[%m]", path.c_str());
        }
    }
    return Result::ok();
}

Result Control::cleanCloudControlCtx(const ControlCtx& keep)
{
    std::set<std::string> names;
    Result r = cloudEnum(*this, transfer_, names);
    if (!r) {
        CLOUD_ERR("failed to enum cloud control file, %d", r.get());
        return r;
    }
    for (const std::string& name : names) {
        // Same rules as the local clean-up, removing through transfer_.
        if (!isControlCtxFile(name) || keep.isCtxFile(name)) {
            continue;
        }
        const std::string path = getCloudStatusPath(name);
        const Result removed = transfer_.remove(path);
        if (!removed) {
            CLOUD_ERR("failed to remove file [%s], %d", path.c_str(), removed.get());
        }
    }
    return Result::ok();
}

Result Control::checkControlFormat(const ControlCtx& local, const ControlCtx& cloud)
{
    // The local side is checked first, so it is the one reported when both are too new.
    if (local.format.version > kHighestControlFormat) {
        CLOUD_ERR("local control format not compatible: %d < %d", kHighestControlFormat, local.format.version);
        return Result::of(Result::RESULT_VERSION_NOT_SUPPORT);
    }
    if (cloud.format.version > kHighestControlFormat) {
        CLOUD_ERR("cloud control format not compatible: %d < %d", kHighestControlFormat, cloud.format.version);
        return Result::of(Result::RESULT_VERSION_NOT_SUPPORT);
    }
    return Result::ok();
}

Result Control::checkControlInfoSeqID(const ControlInfo& local, const ControlInfo& cloud)
{
    const long long cloudSeq = cloud.seqID;
    const long long localSeq = local.seqID;
    // A remote serial above the local one fails first, even when the seqIDs match.
    if (cloud.serial > local.serial) {
        CLOUD_ERR("BUG: serial not match, cloud-serial [%lld], local-serial [%lld]",
                  static_cast<long long>(cloud.serial), static_cast<long long>(local.serial));
        return Result::of(Result::RESULT_ERROR);
    }
    // Both must be positive; the -999 mark and the legacy default -1 fail here.
    if (!isLegalSeq64(cloud.seqID) || !isLegalSeq64(local.seqID)) {
        CLOUD_ERR("BUG: seq-id not legal, cloud-seq-id [%lld], local-seq-id [%lld]", cloudSeq, localSeq);
        return Result::of(Result::RESULT_ERROR);
    }
    // Examples: local 5 and cloud 5 pass; cloud 6 with local 5 passes only when local seqIDTmp is
    // 6, else RESULT_REMOTE_NEWER; cloud 8 with local 5 is RESULT_REMOTE_NEWER and cloud 3 with
    // local 5 is RESULT_LOCAL_NEWER.
    if (cloudSeq == localSeq) {
        return Result::ok();
    }
    if (cloudSeq == localSeq + 1) {
        if (cloud.seqID == local.seqIDTmp) {
            return Result::ok();
        }
        CLOUD_ERR("BUG: seq-id not match, cloud-seq-id [%lld], local-seq-id-tmp [%lld]", cloudSeq,
                  static_cast<long long>(local.seqIDTmp));
        return Result::of(Result::RESULT_REMOTE_NEWER);
    }
    CLOUD_ERR("BUG: seq-id not match, cloud-seq-id [%lld], local-seq-id [%lld]", cloudSeq, localSeq);
    return Result::of(cloudSeq > localSeq ? Result::RESULT_REMOTE_NEWER : Result::RESULT_LOCAL_NEWER);
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
