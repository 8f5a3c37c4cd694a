#include "ovrededup/core/img_data_collection.h"

#include <stdexcept>

#include "base/json_util.h"
#include "ovrededup/core/img_error_code.h"

const std::string ImgDataCollection::KEY_NEW_FILE = "new_file_size";
const std::string ImgDataCollection::KEY_UNCH_FILE = "unch_file_size";
const std::string ImgDataCollection::KEY_MOD_FILE = "mod_file_size";
const std::string ImgDataCollection::KEY_NEW_CHUNK = "new_chunk_size";
const std::string ImgDataCollection::KEY_UNCH_CHUNK = "unch_chunk_size";
const std::string ImgDataCollection::KEY_TRG_INCREASE_SIZE = "trg_increase_size";
const std::string ImgDataCollection::KEY_COMP_SIZE = "compress_size";
const std::string ImgDataCollection::KEY_UNCOMP_SIZE = "uncompress_size";
const std::string ImgDataCollection::KEY_SUMMARY = "summary";
const std::string ImgDataCollection::KEY_APP = "app";
const std::string ImgDataCollection::KEY_SHARE = "share";
const std::string ImgDataCollection::KEY_EA = "ea";
const std::string ImgDataCollection::KEY_TOTAL_CNT = "total_cnt";
const std::string ImgDataCollection::KEY_NEW_CNT = "new_cnt";
const std::string ImgDataCollection::KEY_UNCH_CNT = "unch_cnt";
const std::string ImgDataCollection::KEY_MOD_CNT = "mod_cnt";
const std::string ImgDataCollection::KEY_DEL_CNT = "del_cnt";
const std::string ImgDataCollection::KEY_TOTAL_SIZE = "total_size";
const std::string ImgDataCollection::KEY_NEW_SIZE = "new_size";
const std::string ImgDataCollection::KEY_UNCH_SIZE = "unch_size";
const std::string ImgDataCollection::KEY_MOD_SIZE = "mod_size";
const std::string ImgDataCollection::KEY_DEL_SIZE = "del_size";

namespace {

void addSummary(ImgDataCollection::SummaryInfo& into, const ImgDataCollection::SummaryInfo& from)
{
    into.totalCnt += from.totalCnt;
    into.newCnt += from.newCnt;
    into.unchCnt += from.unchCnt;
    into.modCnt += from.modCnt;
    into.delCnt += from.delCnt;
    into.totalSize += from.totalSize;
    into.newSize += from.newSize;
    into.unchSize += from.unchSize;
    into.modSize += from.modSize;
    into.delSize += from.delSize;
}

}  // namespace

ImgDataCollection& ImgDataCollection::operator+(const ImgDataCollection& other)
{
    // Read the other record first: it may be this one.
    const ImgDataCollection add = other;
    newFileSize_ += add.newFileSize_;
    unchFileSize_ += add.unchFileSize_;
    modFileSize_ += add.modFileSize_;
    newChunkSize_ += add.newChunkSize_;
    unchChunkSize_ += add.unchChunkSize_;
    compressSize_ += add.compressSize_;
    uncompressSize_ += add.uncompressSize_;
    addSummary(app_, add.app_);
    addSummary(share_, add.share_);
    addSummary(ea_, add.ea_);
    return *this;
}

std::string ImgDataCollection::Export() const
{
    Json::Value root(Json::objectValue);
    root[KEY_NEW_FILE] = Json::Int64(newFileSize_);
    root[KEY_UNCH_FILE] = Json::Int64(unchFileSize_);
    root[KEY_MOD_FILE] = Json::Int64(modFileSize_);
    root[KEY_NEW_CHUNK] = Json::Int64(newChunkSize_);
    root[KEY_UNCH_CHUNK] = Json::Int64(unchChunkSize_);
    root[KEY_TRG_INCREASE_SIZE] = Json::Int64(trgIncreaseSize_);
    root[KEY_COMP_SIZE] = Json::Int64(compressSize_);
    root[KEY_UNCOMP_SIZE] = Json::Int64(uncompressSize_);
    Json::Value summary(Json::objectValue);
    summaryInfoToJson(app_, summary[KEY_APP]);
    summaryInfoToJson(share_, summary[KEY_SHARE]);
    summaryInfoToJson(ea_, summary[KEY_EA]);
    root[KEY_SUMMARY] = summary;
    Json::FastWriter writer;
    return writer.write(root);
}

bool ImgDataCollection::Import(const std::string& text)
{
    Json::Value root;
    if (!Json::fromString(root, text)) {
        IMGERR(0, "Error: parse reader failed");
        return false;
    }
    // Everything is read into a copy, so a damaged value leaves this record as it was.
    ImgDataCollection read = *this;
    try {
        if (!root.isObject()) {
            throw std::runtime_error("not an object");
        }
        read.newFileSize_ = Json::asInt64(root[KEY_NEW_FILE]);
        read.unchFileSize_ = Json::asInt64(root[KEY_UNCH_FILE]);
        read.modFileSize_ = Json::asInt64(root[KEY_MOD_FILE]);
        read.newChunkSize_ = Json::asInt64(root[KEY_NEW_CHUNK]);
        read.unchChunkSize_ = Json::asInt64(root[KEY_UNCH_CHUNK]);
        read.trgIncreaseSize_ = Json::asInt64(root[KEY_TRG_INCREASE_SIZE]);
        read.compressSize_ = Json::asInt64(root[KEY_COMP_SIZE]);
        read.uncompressSize_ = Json::asInt64(root[KEY_UNCOMP_SIZE]);
        if (root.isMember(KEY_SUMMARY)) {
            const Json::Value& summary = root[KEY_SUMMARY];
            if (!summary.isObject() && !summary.isNull()) {
                throw std::runtime_error("summary is not an object");
            }
            jsonToSummaryInfo(summary[KEY_APP], read.app_);
            jsonToSummaryInfo(summary[KEY_SHARE], read.share_);
            jsonToSummaryInfo(summary[KEY_EA], read.ea_);
        }
    } catch (const std::exception& e) {
        IMGERR(0, "Error: bad statistics value: %s", e.what());
        return false;
    }
    *this = read;
    return true;
}

void ImgDataCollection::summaryInfoToJson(const SummaryInfo& info, Json::Value& out)
{
    out[KEY_TOTAL_CNT] = Json::Int64(info.totalCnt);
    out[KEY_NEW_CNT] = Json::Int64(info.newCnt);
    out[KEY_UNCH_CNT] = Json::Int64(info.unchCnt);
    out[KEY_MOD_CNT] = Json::Int64(info.modCnt);
    out[KEY_DEL_CNT] = Json::Int64(info.delCnt);
    out[KEY_TOTAL_SIZE] = Json::Int64(info.totalSize);
    out[KEY_NEW_SIZE] = Json::Int64(info.newSize);
    out[KEY_UNCH_SIZE] = Json::Int64(info.unchSize);
    out[KEY_MOD_SIZE] = Json::Int64(info.modSize);
    out[KEY_DEL_SIZE] = Json::Int64(info.delSize);
}

void ImgDataCollection::jsonToSummaryInfo(const Json::Value& in, SummaryInfo& info)
{
    if (!in.isObject() && !in.isNull()) {
        throw std::runtime_error("summary member is not an object");
    }
    // Missing keys of a missing object read 0.
    const Json::Value& v = in;
    info.totalCnt = Json::asInt64(v[KEY_TOTAL_CNT]);
    info.newCnt = Json::asInt64(v[KEY_NEW_CNT]);
    info.unchCnt = Json::asInt64(v[KEY_UNCH_CNT]);
    info.modCnt = Json::asInt64(v[KEY_MOD_CNT]);
    info.delCnt = Json::asInt64(v[KEY_DEL_CNT]);
    info.totalSize = Json::asInt64(v[KEY_TOTAL_SIZE]);
    info.newSize = Json::asInt64(v[KEY_NEW_SIZE]);
    info.unchSize = Json::asInt64(v[KEY_UNCH_SIZE]);
    info.modSize = Json::asInt64(v[KEY_MOD_SIZE]);
    info.delSize = Json::asInt64(v[KEY_DEL_SIZE]);
}

void ImgDataCollection::updateSummaryInfo(int32_t changeKind, int64_t size, SummaryInfo& info)
{
    switch (changeKind) {
    case 1:
        ++info.newCnt;
        info.newSize += size;
        break;
    case 2:
        ++info.modCnt;
        info.modSize += size;
        break;
    case 0:
    case 3:
        ++info.unchCnt;
        info.unchSize += size;
        break;
    default:
        return;
    }
    ++info.totalCnt;
    info.totalSize += size;
}
