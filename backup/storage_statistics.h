#pragma once
// The storage statistics of a target folder, "storage_statistics.db": one time
// series of source figures per backup run and one of target sizes per action.
// This system only reads it, and opens it read-only to do so; the writers and
// the schema upgrade exist because they define the file (storage_statistics_writer.cpp).
//
// Schema version 3, created by exactly:
//   CREATE TABLE source_table (start_time INTEGER, end_time INTEGER, source_size INTEGER,
//     total_count INTEGER, modify_count INTEGER, new_count INTEGER, unchange_count INTEGER,
//     remove_count INTEGER, file_size_distribution TEXT, version_id INTEGER,
//     compress_size INTEGER, uncompress_size INTEGER, PRIMARY KEY (end_time));
//   CREATE TABLE target_table (start_time INTEGER, end_time INTEGER, action_type INTEGER,
//     target_size INTEGER, version_id INTEGER, PRIMARY KEY (end_time));
//   CREATE TABLE versions (version_number INTEGER, PRIMARY KEY (version_number));
//   INSERT INTO versions (version_number) VALUES (3);
// Version 1 lacked both version_id columns, version 2 the two size columns.
// Times are seconds since the epoch; end_time is when the row was written.

#include <sqlite3.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace OVRE {
namespace Backup {

// Stored in target_table.action_type; values other than these two are kept as given.
enum STATISTICS_ACTION_TYPE : int {
    STATISTICS_ACTION_NONE = 0,    // refused by the target writer
    STATISTICS_ACTION_CREATE = 3,  // the row createDB writes; never a point, never cleaned up
};

// The source figures of one backup run. The rename and copy figures are
// gathered from the worker files but not stored.
struct StatisticSourceFile {
    int total = 0;
    long long sourceSize = 0;
    int modify = 0;
    int newCount = 0;
    int unchange = 0;
    int remove = 0;
    int rename = 0;
    long long renameSize = 0;
    int copy = 0;
    long long copySize = 0;
    int copyMiss = 0;
    long long copyMissSize = 0;
    long long compressSize = 0;
    long long uncompressSize = 0;
};

enum StatisticRangeType : int {
    STATISTIC_RANGE_BY_DAY = 1,      // one point per day of the range
    STATISTIC_RANGE_FIRST_LAST = 2,  // the two points around the range
};

// The question of a range reader: [start, end) in seconds.
struct StatisticTimeRange {
    long long start = 0;
    long long end = 0;
    int type = 0;
};

// One point of a range reader. Source points have targetSize 0, target points
// have sourceSize and the counts 0; compressRatio is always -1.0.
struct StatisticInfo {
    long long time = 0;
    long long targetSize = 0;
    long long sourceSize = 0;
    int newCount = 0;
    int modifyCount = 0;
    int removeCount = 0;
    double compressRatio = -1.0;
};

struct StatisticSourceDBRecord {
    long long startTime = 0;
    long long endTime = 0;
    int versionId = 0;
    StatisticSourceFile sourceFile;
    std::string fileSizeDistribution;
};

struct StatisticTargetDBRecord {
    long long startTime = 0;
    long long endTime = 0;
    long long targetSize = 0;
    int versionId = 0;
    STATISTICS_ACTION_TYPE actionType = STATISTICS_ACTION_NONE;
};

class StorageStatisticsPrivate;

class StorageStatistics {
public:
    static constexpr const char* SZF_STATISTICS_DB_NAME = "storage_statistics.db";
    static constexpr int STATISTICS_DB_VERSION = 3;
    // Compress and uncompress size not known: the source writer leaves both columns out.
    static constexpr long long UNASSIGNED_SIZE = -1;
    // The number of worker files LoadFromFile expects.
    static int maxWorkerCount;

    StorageStatistics();
    // An empty folder logs and leaves the object invalid.
    explicit StorageStatistics(const std::string& folder);
    ~StorageStatistics();
    StorageStatistics(const StorageStatistics&) = delete;
    StorageStatistics& operator=(const StorageStatistics&) = delete;

    bool isValid() const;
    bool isDBExist() const;
    void setDBFolderPath(const std::string& folder);
    std::string getDBFolderPath() const;
    static std::string getDBPath(const std::string& folder);

    // Range readers. They append to `points` and keep what they appended before
    // a failure; a missing database clears the list and succeeds, and a database
    // that cannot be opened is logged and gives success with no points.
    bool getDBTargetData(const StatisticTimeRange& range, std::list<StatisticInfo>& points);
    bool getDBSourceData(const StatisticTimeRange& range, std::list<StatisticInfo>& points);
    // One point per day: days are whole 86400-second steps from range.start.
    bool getSourceInfoByDate(const StatisticTimeRange& range, std::list<StatisticInfo>& points);
    // Exactly two points: the last local calendar day before range.start and the
    // first at or after range.end (all zero where there is none).
    bool insertSourceFirstLastNode(const StatisticTimeRange& range, std::list<StatisticInfo>& points);

    bool getDBVersion(int& version);
    static bool getDBVersion(sqlite3* db, int& version);

    // Record readers: the newest rows come out in ascending end_time order.
    // A count of 0 means every row.
    bool getDBLastSourceRecords(int count, std::vector<StatisticSourceDBRecord>& records);
    bool getDBLastoneSourceRecord(StatisticSourceDBRecord& record);
    bool getDBLastTargetRecords(int count, const std::vector<STATISTICS_ACTION_TYPE>& actions,
                                std::vector<StatisticTargetDBRecord>& records);
    bool getDBLastoneTargetRecord(const std::vector<STATISTICS_ACTION_TYPE>& actions,
                                  StatisticTargetDBRecord& record);
    bool getDBSourceRecordByVID(int versionId, std::vector<StatisticSourceDBRecord>& records);
    bool getDBTargetRecordByVID(int versionId, std::vector<StatisticTargetDBRecord>& records);

    // Writers (used by the backup side only; never pointed at a target here).
    bool createDB();
    bool updateDB();
    bool updateDBVersion(int version);
    bool saveSourceIntoDB(int versionId);
    bool saveTargetIntoDB(int versionId);

    void setStartTime(long startTime);
    long getStartTime() const;
    void setSourceFile(const StatisticSourceFile& sourceFile);
    bool getSourceFile(StatisticSourceFile& sourceFile) const;
    void setFileSizeDistribution(const std::string& distribution);
    std::string getFileSizeDistribution() const;
    void setTargetSize(long long targetSize, STATISTICS_ACTION_TYPE action);
    long long getTargetSize() const;
    void setRemoveCount(int removeCount);
    int getRemoveCount() const;
    void setLastTargetSize(long long size);
    long long getLastTargetSize() const;

    // Worker files of a run: {ipc temp}/statistics/{name}/*, section "file_count".
    // `name` must be one plain path component.
    static bool LoadFromFile(const std::string& name, StatisticSourceFile& figures);
    static bool CleanTempFile(const std::string& name);
    static void setMaxWorkerCount(int count);
    static void ComputeRemoveCount(int previousTotal, StatisticSourceFile& figures);
    static double CalculateCompressRatio(long long uncompressed, long long compressed);

private:
    bool getDBData(const StatisticTimeRange& range, bool source, std::list<StatisticInfo>& points);

    std::unique_ptr<StorageStatisticsPrivate> d_;
};

// The schema upgrade steps, in order: each starts from `fromVersion`.
struct StatisticsDbUpdate {
    int fromVersion;
    bool (*update)(const std::string& dbPath);
    const char* description;
};
extern const StatisticsDbUpdate updateList[2];

// Opens or creates the file and runs the schema statements; the connection is
// left in *db for the caller to close (null when the open itself failed).
bool create_db(sqlite3** db, const std::string& path);
bool updateDBToV002(const std::string& dbPath);
bool updateDBToV003(const std::string& dbPath);

}  // namespace Backup
}  // namespace OVRE
