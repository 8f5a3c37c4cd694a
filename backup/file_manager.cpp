/*
 * Supplies the non-abstract parts of FileManager: the constructor keeps the repository, target and
 * version, the accessors return them, and setCancelHook stores a cancel callback for subclasses.
 * RecvOptions and ListOptions keep their settings in private objects; every setter stores its
 * value unchecked and returns true, so range checks fall to whoever reads the options. ListOptions
 * copies deep, while RecvOptions cannot be copied.
 */
#include "backup/file_manager.h"

#include <limits>

namespace OVRE {
namespace Backup {

// A new RecvOptions has every flag off except skipInconFile, and both hooks empty.
class RecvOptionsPrivate {
public:
    bool recursive = false;
    bool overWrite = false;
    bool metaData = false;
    // Empty by default; invoking an empty std::function throws std::bad_function_call, so a reader
    // of getProgressHook has to test it first.
    FileManager::RecvOptions::ProgressHook progressHook;
    bool parentCreate = false;
    bool skipInconFile = true;
    bool enablePartial = false;
    FileManager::RecvOptions::BucketDownloadedHook bucketDownloadedHook;
};

// A new ListOptions filters nothing: empty name lists, time and size ranges from 0 to the largest
// long long, all types, limit -1, offset 0 and ordered output.
class ListOptionsPrivate {
public:
    std::list<std::string> filterNamePatternList;
    std::list<std::string> filterNameExactlyList;
    std::list<std::string> filterOutNamePatternList;
    std::list<std::string> filterOutNameExactlyList;
    // Each bound has its own default, so setting only one side narrows the range while the other
    // stays wide open.
    long long filterModifyTimeLower = 0;
    long long filterModifyTimeUpper = std::numeric_limits<long long>::max();
    long long filterSizeLower = 0;
    long long filterSizeUpper = std::numeric_limits<long long>::max();
    FileManager::ListOptions::TYPE filterType = FileManager::ListOptions::TYPE_ALL;
    long long limit = -1;
    long long offset = 0;
    bool isOrder = true;
};

// Leaves repository, target and version default-constructed; getTargetId then returns empty text.
FileManager::FileManager() = default;

FileManager::FileManager(const Repository& repo, const std::string& target, const std::string& version)
    : repository(repo), targetId(target), versionId(version)
{
}

FileManager::~FileManager() = default;

std::string FileManager::getTargetId() const
{
    return targetId;
}

VersionId FileManager::getVersionId() const
{
    return versionId;
}

// Replaces any earlier hook; an empty function is accepted as well.
bool FileManager::setCancelHook(std::function<bool()> hook)
{
    cancelHook = std::move(hook);
    return true;
}

// ---------------------------------------------------------------------------

FileManager::RecvOptions::RecvOptions() : d_(new RecvOptionsPrivate) {}

// Defined here, where RecvOptionsPrivate is a complete type, because the unique_ptr deleter needs
// the full definition.
FileManager::RecvOptions::~RecvOptions() = default;

bool FileManager::RecvOptions::getRecursive() const
{
    return d_->recursive;
}

bool FileManager::RecvOptions::setRecursive(bool value)
{
    d_->recursive = value;
    return true;
}

bool FileManager::RecvOptions::getOverWrite() const
{
    return d_->overWrite;
}

bool FileManager::RecvOptions::setOverWrite(bool value)
{
    d_->overWrite = value;
    return true;
}

bool FileManager::RecvOptions::getMetaData() const
{
    return d_->metaData;
}

bool FileManager::RecvOptions::setMetaData(bool value)
{
    d_->metaData = value;
    return true;
}

bool FileManager::RecvOptions::getParentCreate() const
{
    return d_->parentCreate;
}

bool FileManager::RecvOptions::setParentCreate(bool value)
{
    d_->parentCreate = value;
    return true;
}

bool FileManager::RecvOptions::getSkipInconFile() const
{
    return d_->skipInconFile;
}

bool FileManager::RecvOptions::setSkipInconFile(bool value)
{
    d_->skipInconFile = value;
    return true;
}

bool FileManager::RecvOptions::getEnablePartial() const
{
    return d_->enablePartial;
}

bool FileManager::RecvOptions::setEnablePartial(bool value)
{
    d_->enablePartial = value;
    return true;
}

FileManager::RecvOptions::ProgressHook FileManager::RecvOptions::getProgressHook() const
{
    return d_->progressHook;
}

bool FileManager::RecvOptions::setProgressHook(ProgressHook hook)
{
    d_->progressHook = std::move(hook);
    return true;
}

FileManager::RecvOptions::BucketDownloadedHook FileManager::RecvOptions::getBucketDownloadedHook() const
{
    return d_->bucketDownloadedHook;
}

// Replaces the stored hook; getBucketDownloadedHook returns a copy of it.
bool FileManager::RecvOptions::setBucketDownloadedHook(BucketDownloadedHook hook)
{
    d_->bucketDownloadedHook = std::move(hook);
    return true;
}

// ---------------------------------------------------------------------------

FileManager::ListOptions::ListOptions() : d_(new ListOptionsPrivate) {}

// The new object gets its own copy of every field, lists included.
FileManager::ListOptions::ListOptions(const ListOptions& other) : d_(new ListOptionsPrivate(*other.d_)) {}

FileManager::ListOptions& FileManager::ListOptions::operator=(const ListOptions& other)
{
    // Self-assignment is skipped; otherwise all fields are copied into the existing private
    // object, which keeps its address.
    if (this != &other) {
        *d_ = *other.d_;
    }
    return *this;
}

// Defined in this file for the same complete-type reason as the RecvOptions destructor.
FileManager::ListOptions::~ListOptions() = default;

// Returns a copy of the list; editing it leaves the options unchanged, so changes must go back
// through the setter.
std::list<std::string> FileManager::ListOptions::getFilterNamePatternList() const
{
    return d_->filterNamePatternList;
}

bool FileManager::ListOptions::setFilterNamePatternList(const std::list<std::string>& list)
{
    d_->filterNamePatternList = list;
    return true;
}

std::list<std::string> FileManager::ListOptions::getFilterNameExactlyList() const
{
    return d_->filterNameExactlyList;
}

bool FileManager::ListOptions::setFilterNameExactlyList(const std::list<std::string>& list)
{
    d_->filterNameExactlyList = list;
    return true;
}

std::list<std::string> FileManager::ListOptions::getFilterOutNamePatternList() const
{
    return d_->filterOutNamePatternList;
}

bool FileManager::ListOptions::setFilterOutNamePatternList(const std::list<std::string>& list)
{
    d_->filterOutNamePatternList = list;
    return true;
}

std::list<std::string> FileManager::ListOptions::getFilterOutNameExactlyList() const
{
    return d_->filterOutNameExactlyList;
}

bool FileManager::ListOptions::setFilterOutNameExactlyList(const std::list<std::string>& list)
{
    d_->filterOutNameExactlyList = list;
    return true;
}

long long FileManager::ListOptions::getFilterModifyTimeLower() const
{
    return d_->filterModifyTimeLower;
}

// No check against the upper bound: lower 100 with upper 50 is stored as given.
bool FileManager::ListOptions::setFilterModifyTimeLower(long long value)
{
    d_->filterModifyTimeLower = value;
    return true;
}

long long FileManager::ListOptions::getFilterModifyTimeUpper() const
{
    return d_->filterModifyTimeUpper;
}

bool FileManager::ListOptions::setFilterModifyTimeUpper(long long value)
{
    d_->filterModifyTimeUpper = value;
    return true;
}

long long FileManager::ListOptions::getFilterSizeLower() const
{
    return d_->filterSizeLower;
}

bool FileManager::ListOptions::setFilterSizeLower(long long value)
{
    d_->filterSizeLower = value;
    return true;
}

long long FileManager::ListOptions::getFilterSizeUpper() const
{
    return d_->filterSizeUpper;
}

bool FileManager::ListOptions::setFilterSizeUpper(long long value)
{
    d_->filterSizeUpper = value;
    return true;
}

FileManager::ListOptions::TYPE FileManager::ListOptions::getFilterType() const
{
    return d_->filterType;
}

bool FileManager::ListOptions::setFilterType(TYPE type)
{
    d_->filterType = type;
    return true;
}

long long FileManager::ListOptions::getLimit() const
{
    return d_->limit;
}

// Any value is stored, negatives other than -1 included.
bool FileManager::ListOptions::setLimit(long long value)
{
    d_->limit = value;
    return true;
}

long long FileManager::ListOptions::getOffset() const
{
    return d_->offset;
}

// A negative offset is stored as given as well.
bool FileManager::ListOptions::setOffset(long long value)
{
    d_->offset = value;
    return true;
}

bool FileManager::ListOptions::getIsOrder() const
{
    return d_->isOrder;
}

bool FileManager::ListOptions::setIsOrder(bool value)
{
    d_->isOrder = value;
    return true;
}

}  // namespace Backup
}  // namespace OVRE
