#pragma once
// The statistics a backup version records about the data it stored, kept as
// one JSON text in the "statistics" column of the version catalogue:
//
//   {"compress_size":n,"mod_file_size":n,"new_chunk_size":n,"new_file_size":n,
//    "summary":{"app":{S},"ea":{S},"share":{S}},"trg_increase_size":n,
//    "unch_chunk_size":n,"unch_file_size":n,"uncompress_size":n}
//
// where each {S} holds "del_cnt", "del_size", "mod_cnt", "mod_size",
// "new_cnt", "new_size", "total_cnt", "total_size", "unch_cnt", "unch_size".
// All numbers are integers; the compact writer sorts keys and ends with "\n".

#include <json/json.h>

#include <cstdint>
#include <string>

class ImgDataCollection {
public:
    struct SummaryInfo {
        long long totalCnt = 0;
        long long newCnt = 0;
        long long unchCnt = 0;
        long long modCnt = 0;
        long long delCnt = 0;
        long long totalSize = 0;
        long long newSize = 0;
        long long unchSize = 0;
        long long modSize = 0;
        long long delSize = 0;
    };

    static const std::string KEY_NEW_FILE;
    static const std::string KEY_UNCH_FILE;
    static const std::string KEY_MOD_FILE;
    static const std::string KEY_NEW_CHUNK;
    static const std::string KEY_UNCH_CHUNK;
    static const std::string KEY_TRG_INCREASE_SIZE;
    static const std::string KEY_COMP_SIZE;
    static const std::string KEY_UNCOMP_SIZE;
    static const std::string KEY_SUMMARY;
    static const std::string KEY_APP;
    static const std::string KEY_SHARE;
    static const std::string KEY_EA;
    static const std::string KEY_TOTAL_CNT;
    static const std::string KEY_NEW_CNT;
    static const std::string KEY_UNCH_CNT;
    static const std::string KEY_MOD_CNT;
    static const std::string KEY_DEL_CNT;
    static const std::string KEY_TOTAL_SIZE;
    static const std::string KEY_NEW_SIZE;
    static const std::string KEY_UNCH_SIZE;
    static const std::string KEY_MOD_SIZE;
    static const std::string KEY_DEL_SIZE;

    // Adds every field of other into this record, the target increase size
    // excepted; returns this record.
    ImgDataCollection& operator+(const ImgDataCollection& other);

    std::string Export() const;
    // True when the text is a statistics object whose values are all readable
    // as 64-bit integers (numbers, or numbers written as text); the record is
    // then replaced by what the text holds, a missing number reading 0 and a
    // missing "summary" keeping the summaries. Otherwise false, record untouched.
    bool Import(const std::string& text);

    static void summaryInfoToJson(const SummaryInfo& info, Json::Value& out);
    // Throws std::runtime_error for a counter that is no 64-bit integer.
    static void jsonToSummaryInfo(const Json::Value& in, SummaryInfo& info);
    // Counts one file of change kind 1 (new), 2 (modified), 0 or 3 (unchanged)
    // and its size into the summary; other kinds are not counted.
    static void updateSummaryInfo(int32_t changeKind, int64_t size, SummaryInfo& info);
    // The same for a file record (FILE_INFO): its chg_status and size.
    template <typename FileRecord>
    static void updateSummaryInfo(const FileRecord& file, SummaryInfo& info)
    {
        updateSummaryInfo(file.chg_status, file.size, info);
    }

    long long getUnchChunkSize() const { return unchChunkSize_; }
    long long getNewChunkSize() const { return newChunkSize_; }
    long long getCompressSize() const { return compressSize_; }
    long long getUnCompressSize() const { return uncompressSize_; }
    void setCompressSize(long long size) { compressSize_ = size; }
    void setUnCompressSize(long long size) { uncompressSize_ = size; }
    void setTrgIncreaseSize(long long size) { trgIncreaseSize_ = size; }

private:
    // The top-level numbers with their keys, for adding, writing and reading alike.
    struct NumberField {
        const std::string& key;
        long long ImgDataCollection::*value;
    };
    static const NumberField kNumberFields[];

    long long newFileSize_ = 0;
    long long unchFileSize_ = 0;
    long long modFileSize_ = 0;
    long long newChunkSize_ = 0;
    long long unchChunkSize_ = 0;
    long long compressSize_ = 0;
    long long uncompressSize_ = 0;
    long long trgIncreaseSize_ = -1;
    SummaryInfo app_;
    SummaryInfo share_;
    SummaryInfo ea_;
};
