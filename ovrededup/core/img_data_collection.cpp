/*
 * Adds, serialises and parses the statistics record of a backup version. The kNumberFields and
 * kSummaryFields tables pair each JSON key with a member pointer, and operator+, Export, Import
 * and the summary helpers all walk these tables. A new counter therefore needs only a member, a
 * key and a table entry to be summed, written and read. Import parses into a copy and assigns it
 * only when every value reads, and updateSummaryInfo feeds a summary one file at a time.
 */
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

// The order of entries here does not affect the output, since the writer sorts the keys.
const ImgDataCollection::NumberField ImgDataCollection::kNumberFields[] = {
    {KEY_NEW_FILE, &ImgDataCollection::newFileSize_},
    {KEY_UNCH_FILE, &ImgDataCollection::unchFileSize_},
    {KEY_MOD_FILE, &ImgDataCollection::modFileSize_},
    {KEY_NEW_CHUNK, &ImgDataCollection::newChunkSize_},
    {KEY_UNCH_CHUNK, &ImgDataCollection::unchChunkSize_},
    {KEY_TRG_INCREASE_SIZE, &ImgDataCollection::trgIncreaseSize_},
    {KEY_COMP_SIZE, &ImgDataCollection::compressSize_},
    {KEY_UNCOMP_SIZE, &ImgDataCollection::uncompressSize_},
};

namespace {

using Summary = ImgDataCollection::SummaryInfo;

// Every counter of a summary with its key, for adding, writing and reading alike.
struct SummaryField {
    const std::string& key;
    long long Summary::*value;
};
const SummaryField kSummaryFields[] = {
    {ImgDataCollection::KEY_TOTAL_CNT, &Summary::totalCnt},
    {ImgDataCollection::KEY_NEW_CNT, &Summary::newCnt},
    {ImgDataCollection::KEY_UNCH_CNT, &Summary::unchCnt},
    {ImgDataCollection::KEY_MOD_CNT, &Summary::modCnt},
    {ImgDataCollection::KEY_DEL_CNT, &Summary::delCnt},
    {ImgDataCollection::KEY_TOTAL_SIZE, &Summary::totalSize},
    {ImgDataCollection::KEY_NEW_SIZE, &Summary::newSize},
    {ImgDataCollection::KEY_UNCH_SIZE, &Summary::unchSize},
    {ImgDataCollection::KEY_MOD_SIZE, &Summary::modSize},
    {ImgDataCollection::KEY_DEL_SIZE, &Summary::delSize},
};

// All ten counters are added, including the del counters, which updateSummaryInfo itself never
// raises.
void addSummary(Summary& into, const Summary& from)
{
    for (const SummaryField& f : kSummaryFields) {
        into.*f.value += from.*f.value;
    }
}

}  // namespace

ImgDataCollection& ImgDataCollection::operator+(const ImgDataCollection& other)
{
    // Read the other record first: it may be this one.
    const ImgDataCollection add = other;
    for (const NumberField& f : kNumberFields) {
        // The target increase size keeps this record's own value, which is -1 when it was never
        // set.
        if (f.value != &ImgDataCollection::trgIncreaseSize_) {
            this->*f.value += add.*f.value;
        }
    }
    addSummary(app_, add.app_);
    addSummary(share_, add.share_);
    addSummary(ea_, add.ea_);
    return *this;
}

std::string ImgDataCollection::Export() const
{
    Json::Value root(Json::objectValue);
    for (const NumberField& f : kNumberFields) {
        // Every number is written, so an unset target increase size appears as -1.
        root[f.key] = Json::Int64(this->*f.value);
    }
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
        for (const NumberField& f : kNumberFields) {
            // A missing key reads as null and so as 0, replacing whatever value this record had.
            read.*f.value = Json::asInt64(root[f.key]);
        }
        // A present summary replaces all three summaries: for {"summary":{"app":{...}}} the share
        // and ea summaries read as zeros.
        if (root.isMember(KEY_SUMMARY)) {
            const Json::Value& summary = root[KEY_SUMMARY];
            // A null summary is accepted and zeroes all three summaries.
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
    for (const SummaryField& f : kSummaryFields) {
        // All ten keys are written, zeros included.
        out[f.key] = Json::Int64(info.*f.value);
    }
}

void ImgDataCollection::jsonToSummaryInfo(const Json::Value& in, SummaryInfo& info)
{
    // A null value, which is how a missing member reads, is allowed and gives all zeros.
    if (!in.isObject() && !in.isNull()) {
        throw std::runtime_error("summary member is not an object");
    }
    // Missing keys of a missing object read 0.
    for (const SummaryField& f : kSummaryFields) {
        info.*f.value = Json::asInt64(in[f.key]);
    }
}

void ImgDataCollection::updateSummaryInfo(int32_t changeKind, int64_t size, SummaryInfo& info)
{
    // For a zeroed summary, kind 2 with size 100 sets modCnt to 1 and modSize to 100 and raises
    // totalCnt to 1 and totalSize to 100. Kind 4 returns here and changes nothing, totals
    // included.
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
