// The file, target and version manager interfaces: slot order, the defaults
// of the base classes and the option records.

#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <string>

#include "backup/file_manager.h"
#include "backup/target_manager.h"
#include "backup/version_manager.h"
#include "base/error_code.h"
#include "base/json_util.h"
#include "vtable_slot.h"

using namespace OVRE::Backup;
using TestSlots::slotOf;

namespace {

using S = const std::string&;

// Concrete FileManager whose overridden virtuals all return fixed answers, so it can be
// constructed; the two accessors expose the base's protected cancelHook and repository for checks.
class BareFileManager : public FileManager {
public:
    using FileManager::FileManager;
    bool isValid() const override { return true; }
    bool setTransferOption(const Task&) override { return true; }
    bool sendFile(S, S) override { return false; }
    bool sendFile(S, S, ProgressCallback) override { return false; }
    bool recvFile(S, S) override { return false; }
    bool recvFile(S, S, ProgressCallback) override { return false; }
    bool isExist(S) override { return false; }
    bool isFileExist(S) override { return false; }
    bool stat(S, FileInfo&) override { return false; }
    bool removeFile(S) override { return false; }
    bool createDir(S) override { return false; }
    bool removeDirRecursive(S) override { return false; }
    bool listDir(S, std::list<FileInfo>&) override { return false; }

    // An empty hook counts as not cancelled, which is the state before setCancelHook is called.
    bool cancelled() const { return cancelHook && cancelHook(); }
    const Repository& repo() const { return repository; }
};

// Concrete TargetManager that keeps the task passed to setTransferOption and answers
// checkCapabilities from the base's capabilities mask; the accessors expose the base's protected
// state.
class BareTargetManager : public TargetManager {
public:
    using TargetManager::TargetManager;
    bool setTransferOption(const Task& t) override { task = t; return true; }
    bool isValid() override { return true; }
    int getRepoStatus(S, std::string&) override { return -1; }
    bool getTargetStatus(S, TargetStatus&, TargetIndexVer&) override { return false; }
    bool getTargetResumable(S, bool&, bool&, int&) override { return false; }
    bool getTargetResumable(S, bool&, bool&, int&, std::string&) override { return false; }
    bool listTarget(unsigned int, TM_ACT, std::list<TargetProperty>&) override { return false; }
    bool getTargetSpace(S, long long&) override { return false; }
    bool checkTargetPermission(unsigned int, S, TM_ACT) override { return false; }
    bool checkKeys(S, S, S) override { return false; }
    bool checkKeys(S, const BkpInfo&, S, S) override { return false; }
    bool checkRelinkable(unsigned int, S, S) override { return false; }
    bool checkRelinkable(const BkpInfo&, S) override { return false; }
    bool getTarget(S, TargetProperty&, bool) override { return false; }
    bool getTarget(S, BkpInfo&, bool) override { return false; }
    bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) override
    {
        // A type counts as supported when any of its bits is set in the mask; with the base's zero
        // mask every type reads unsupported, while the call itself still succeeds.
        supported = (type & capabilities) != 0;
        return true;
    }
    int verifyPassword(S, S, S, EncInfo&) override { return -1; }
    int verifyPrivateKey(S, S, EncInfo&) override { return -1; }
    bool getStatisticsData(S, const StatisticTimeRange&, std::list<StatisticInfo>&, std::list<StatisticInfo>&) override
    {
        return false;
    }

    const Repository& repo() const { return repository; }
    const Task& currentTask() const { return task; }
    uint64_t mask() const { return capabilities; }
};

// Concrete VersionManager that records the limit it receives and always reports one version with
// id 3 and a total of 9, so calls through the base's four-argument listVersion can be traced to
// this override.
class RecordingVersionManager : public VersionManager {
public:
    using VersionManager::VersionManager;
    bool isValid() const override { return true; }
    // Forwards to the base body so the test sees what the base itself returns.
    bool setTransferOption(const Task& task) override { return VersionManager::setTransferOption(task); }
    bool listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total) override
    {
        seenLimit = option.limit;
        // A null list means only the total is wanted; total is set in either case.
        if (versions) {
            VersionInfo info;
            info.id = VersionId("3");
            versions->push_back(info);
        }
        total = 9;
        return true;
    }
    bool getVersion(const VersionId&, VersionInfo&) override { return false; }
    bool getSummary(VersionSummary&) override { return false; }
    bool lockVersion(const VersionId&, bool) override { return false; }
    bool removeVersion(const std::list<VersionId>&, unsigned int) override { return false; }
    bool rotateVersion() override { return false; }
    bool checkCapabilities(CAPABILITIES_TYPE, bool&) override { return false; }
    bool listShare(const VersionId&, std::list<ShareInfo>&, bool&) override { return false; }
    bool getAppShare(const VersionId&, ShareInfo&) override { return false; }

    const std::string& target() const { return targetId; }
    uint64_t mask() const { return capabilities; }
    // Last ListOption::limit passed to listVersion; zero until the first call.
    int seenLimit = 0;
};

// An image target reached by local browsing; tests check isBrowseLocalRepo to confirm that a
// constructor kept the repository it was given.
Repository folderRepository()
{
    Repository repo;
    repo.setTargetType(Repository::SZV_TARGET_IMAGE);
    repo.setTransferType(Repository::SZV_TRANS_BROWSE_LOCAL);
    return repo;
}

// An unsupported default must fail, set ERR_NOT_SUPPORT and clear the message and path that any
// earlier error left behind; callers preset such an error with setError first.
void expectNotSupported(bool result, const char* what)
{
    EXPECT_FALSE(result) << what;
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT) << what;
    EXPECT_EQ(getErrorMsg(), "") << what;
    EXPECT_EQ(getErrorPath(), "") << what;
}

}  // namespace

// Pins the virtual-table slot of each FileManager method, so callers compiled against this header
// reach the right function. Two entries come before isValid, so numbering starts at 2.
TEST(FileManagerInterface, SlotOrderIsFixed)
{
    using F = FileManager;
    using P = FileManager::ProgressCallback;
    struct Case { const char* name; long slot; long expected; };
    // Overloads need a cast to pick one member function; each overload has its own slot, with the
    // two-argument form directly before the three-argument form.
    const Case cases[] = {
        {"isValid", slotOf(&F::isValid), 2},
        {"setTransferOption", slotOf(&F::setTransferOption), 3},
        {"getTargetId", slotOf(&F::getTargetId), 4},
        {"getVersionId", slotOf(&F::getVersionId), 5},
        {"setCancelHook", slotOf(&F::setCancelHook), 6},
        {"sendFile(2)", slotOf(static_cast<bool (F::*)(S, S)>(&F::sendFile)), 7},
        {"sendFile(3)", slotOf(static_cast<bool (F::*)(S, S, P)>(&F::sendFile)), 8},
        {"recvFile(2)", slotOf(static_cast<bool (F::*)(S, S)>(&F::recvFile)), 9},
        {"recvFile(3)", slotOf(static_cast<bool (F::*)(S, S, P)>(&F::recvFile)), 10},
        {"isExist", slotOf(&F::isExist), 11},
        {"isFileExist", slotOf(&F::isFileExist), 12},
        {"stat", slotOf(&F::stat), 13},
        {"removeFile", slotOf(&F::removeFile), 14},
        {"createDir", slotOf(&F::createDir), 15},
        {"removeDirRecursive", slotOf(&F::removeDirRecursive), 16},
        {"listDir", slotOf(&F::listDir), 17},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot, c.expected) << c.name;
    }
}

TEST(FileManagerInterface, BindingAndCancelHook)
{
    // The target and version ids given to the constructor come back through the base's getters.
    BareFileManager manager(folderRepository(), "target1", "12");
    FileManager& base = manager;
    EXPECT_EQ(base.getTargetId(), "target1");
    EXPECT_EQ(base.getVersionId(), VersionId("12"));
    EXPECT_TRUE(manager.repo().isBrowseLocalRepo());
    EXPECT_FALSE(manager.cancelled());
    // setCancelHook reports success and keeps the callable, which cancelled() then invokes.
    EXPECT_TRUE(base.setCancelHook([]() { return true; }));
    EXPECT_TRUE(manager.cancelled());

    // A default-constructed manager has an empty target id and a default VersionId.
    BareFileManager empty;
    EXPECT_EQ(empty.getTargetId(), "");
    EXPECT_EQ(empty.getVersionId(), VersionId());
}

TEST(FileManagerOptions, RecvOptionsDefaultsAndSetters)
{
    // Skipping inconsistent files is the only flag that starts true; the others start false and
    // both hooks start empty.
    FileManager::RecvOptions options;
    EXPECT_FALSE(options.getRecursive());
    EXPECT_FALSE(options.getOverWrite());
    EXPECT_FALSE(options.getMetaData());
    EXPECT_FALSE(options.getParentCreate());
    EXPECT_TRUE(options.getSkipInconFile());
    EXPECT_FALSE(options.getEnablePartial());
    EXPECT_FALSE(static_cast<bool>(options.getProgressHook()));
    EXPECT_FALSE(static_cast<bool>(options.getBucketDownloadedHook()));

    // Each setter returns true; the next line checks that every flag now holds its new value.
    EXPECT_TRUE(options.setRecursive(true));
    EXPECT_TRUE(options.setOverWrite(true));
    EXPECT_TRUE(options.setMetaData(true));
    EXPECT_TRUE(options.setParentCreate(true));
    EXPECT_TRUE(options.setSkipInconFile(false));
    EXPECT_TRUE(options.setEnablePartial(true));
    EXPECT_TRUE(options.getRecursive() && options.getOverWrite() && options.getMetaData() &&
                options.getParentCreate() && !options.getSkipInconFile() && options.getEnablePartial());

    long long lastDone = -1;
    EXPECT_TRUE(options.setProgressHook([&lastDone](const std::string&, long long, long long done, long long) {
        lastDone = done;
        return true;
    }));
    bool told = false;
    EXPECT_TRUE(options.setBucketDownloadedHook([&told](bool value) { told = value; return true; }));
    // Calling the stored hooks directly shows they are kept as given: the arguments ("a", 10, 4,
    // 20) put the third value, 4, into lastDone.
    options.getProgressHook()("a", 10, 4, 20);
    options.getBucketDownloadedHook()(true);
    EXPECT_EQ(lastDone, 4);
    EXPECT_TRUE(told);
}

TEST(FileManagerOptions, ListOptionsDefaultsAndDeepCopies)
{
    using L = FileManager::ListOptions;
    // Unset filter bounds span 0 to the largest long long, the offset starts at 0, the limit at -1
    // and ordering is on.
    const long long kMax = std::numeric_limits<long long>::max();
    L options;
    EXPECT_EQ(options.getLimit(), -1);
    EXPECT_EQ(options.getOffset(), 0);
    EXPECT_EQ(options.getFilterType(), L::TYPE_ALL);
    EXPECT_TRUE(options.getIsOrder());
    EXPECT_EQ(options.getFilterModifyTimeLower(), 0);
    EXPECT_EQ(options.getFilterModifyTimeUpper(), kMax);
    EXPECT_EQ(options.getFilterSizeLower(), 0);
    EXPECT_EQ(options.getFilterSizeUpper(), kMax);
    EXPECT_TRUE(options.getFilterNamePatternList().empty());
    EXPECT_TRUE(options.getFilterNameExactlyList().empty());
    EXPECT_TRUE(options.getFilterOutNamePatternList().empty());
    EXPECT_TRUE(options.getFilterOutNameExactlyList().empty());

    options.setFilterNamePatternList({"*.jpg"});
    options.setFilterNameExactlyList({"a"});
    options.setFilterOutNamePatternList({"*.tmp"});
    options.setFilterOutNameExactlyList({"b"});
    options.setFilterModifyTimeLower(10);
    options.setFilterModifyTimeUpper(20);
    options.setFilterSizeLower(1);
    options.setFilterSizeUpper(2);
    options.setFilterType(L::TYPE_FILE);
    options.setLimit(50);
    options.setOffset(100);
    options.setIsOrder(false);

    // The copy owns its own lists: replacing its pattern list leaves the source with its single
    // *.jpg entry, while every other field matches what was set on the source.
    L copy(options);
    copy.setFilterNamePatternList({"*.png", "*.gif"});
    EXPECT_EQ(options.getFilterNamePatternList(), std::list<std::string>{"*.jpg"});
    EXPECT_EQ(copy.getFilterOutNamePatternList(), std::list<std::string>{"*.tmp"});
    EXPECT_EQ(copy.getFilterNameExactlyList(), std::list<std::string>{"a"});
    EXPECT_EQ(copy.getFilterOutNameExactlyList(), std::list<std::string>{"b"});
    EXPECT_EQ(copy.getFilterModifyTimeLower(), 10);
    EXPECT_EQ(copy.getFilterModifyTimeUpper(), 20);
    EXPECT_EQ(copy.getFilterSizeLower(), 1);
    EXPECT_EQ(copy.getFilterSizeUpper(), 2);
    EXPECT_EQ(copy.getFilterType(), L::TYPE_FILE);
    EXPECT_EQ(copy.getLimit(), 50);
    EXPECT_EQ(copy.getOffset(), 100);
    EXPECT_FALSE(copy.getIsOrder());

    // Assignment copies as well, so clearing the assigned object's list does not reach the source,
    // and assigning an object to itself must keep its lists.
    L assigned;
    assigned = options;
    assigned.setFilterOutNameExactlyList({});
    EXPECT_EQ(options.getFilterOutNameExactlyList(), std::list<std::string>{"b"});
    L& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getFilterNamePatternList(), std::list<std::string>{"*.jpg"});

    // Setting a list from the options' own copy leaves it as it was.
    options.setFilterNamePatternList(options.getFilterNamePatternList());
    EXPECT_EQ(options.getFilterNamePatternList(), std::list<std::string>{"*.jpg"});
}

// Pins TargetManager's slots; setTransferOption sits first at 2 and isValid comes only at 4, after
// getLocalPath.
TEST(TargetManagerInterface, SlotOrderIsFixed)
{
    using T = TargetManager;
    struct Case { const char* name; long slot; long expected; };
    const Case cases[] = {
        {"setTransferOption", slotOf(&T::setTransferOption), 2},
        {"getLocalPath", slotOf(&T::getLocalPath), 3},
        {"isValid", slotOf(&T::isValid), 4},
        {"getRepoStatus", slotOf(&T::getRepoStatus), 5},
        {"getTargetStatus", slotOf(&T::getTargetStatus), 6},
        {"getTargetResumable(4)", slotOf(static_cast<bool (T::*)(S, bool&, bool&, int&)>(&T::getTargetResumable)), 7},
        {"getTargetResumable(5)",
         slotOf(static_cast<bool (T::*)(S, bool&, bool&, int&, std::string&)>(&T::getTargetResumable)), 8},
        {"listTarget", slotOf(&T::listTarget), 9},
        {"getSourceSpace", slotOf(&T::getSourceSpace), 10},
        {"getTargetSpace", slotOf(&T::getTargetSpace), 11},
        {"checkRepositoryAccessAuthority", slotOf(&T::checkRepositoryAccessAuthority), 12},
        {"checkTargetPermission", slotOf(&T::checkTargetPermission), 13},
        {"checkKeys(3)", slotOf(static_cast<bool (T::*)(S, S, S)>(&T::checkKeys)), 14},
        {"checkKeys(4)", slotOf(static_cast<bool (T::*)(S, const BkpInfo&, S, S)>(&T::checkKeys)), 15},
        {"checkRelinkable(3)", slotOf(static_cast<bool (T::*)(unsigned int, S, S)>(&T::checkRelinkable)), 16},
        {"checkRelinkable(2)", slotOf(static_cast<bool (T::*)(const BkpInfo&, S)>(&T::checkRelinkable)), 17},
        {"getTarget(property)", slotOf(static_cast<bool (T::*)(S, TargetProperty&, bool)>(&T::getTarget)), 18},
        {"getTarget(info)", slotOf(static_cast<bool (T::*)(S, BkpInfo&, bool)>(&T::getTarget)), 19},
        {"getTaskConfig", slotOf(&T::getTaskConfig), 20},
        {"checkUploadInitTarget", slotOf(&T::checkUploadInitTarget), 21},
        {"checkCapabilities", slotOf(&T::checkCapabilities), 22},
        {"verifyPassword", slotOf(&T::verifyPassword), 23},
        {"verifyPrivateKey", slotOf(&T::verifyPrivateKey), 24},
        {"getStatisticsData", slotOf(&T::getStatisticsData), 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot, c.expected) << c.name;
    }
}

// A fresh target manager keeps the repository it was given, holds an empty task whose options
// serialize to JSON null, and has no capability bits.
TEST(TargetManagerInterface, DefaultsOfTheBase)
{
    BareTargetManager manager(folderRepository());
    TargetManager& base = manager;
    EXPECT_TRUE(manager.repo().isBrowseLocalRepo());
    EXPECT_EQ(manager.currentTask().getOptions().optToJsonString(), "null");
    EXPECT_EQ(manager.mask(), 0u);

    // An error with a message and a path is set first, so expectNotSupported can see the default
    // replace all three parts.
    setError(ERR_GENERAL, "earlier", "/earlier");
    std::string path = "kept";
    expectNotSupported(base.getLocalPath(path), "getLocalPath");
    // Unsupported defaults leave their output arguments unchanged.
    EXPECT_EQ(path, "kept");
    setError(ERR_GENERAL, "earlier", "/earlier");
    long long bytes = 5;
    expectNotSupported(base.getSourceSpace("t", bytes), "getSourceSpace");
    EXPECT_EQ(bytes, 5);

    // The remaining defaults answer true without touching the error state, so the ERR_GENERAL set
    // here must still be present at the end.
    setError(ERR_GENERAL);
    EXPECT_TRUE(base.checkRepositoryAccessAuthority());
    EXPECT_TRUE(base.checkUploadInitTarget("t"));
    OptionMap config;
    config.optSet("kept", 1);
    // The default getTaskConfig keeps the map it is given as it is, rather than clearing or
    // filling it.
    EXPECT_TRUE(base.getTaskConfig("t", config));
    EXPECT_EQ(config.optToJsonString(), "{\"kept\":1}");
    EXPECT_EQ(getError(), ERR_GENERAL) << "the answering defaults leave the last error alone";
}

// Pins VersionManager's slots; the two listVersion overloads sit next to each other at 5 and 6,
// three-argument form first.
TEST(VersionManagerInterface, SlotOrderIsFixed)
{
    using V = VersionManager;
    using Versions = std::list<VersionInfo>*;
    struct Case { const char* name; long slot; long expected; };
    const Case cases[] = {
        {"isValid", slotOf(&V::isValid), 2},
        {"setTransferOption", slotOf(&V::setTransferOption), 3},
        {"setRecvTimeout", slotOf(&V::setRecvTimeout), 4},
        {"listVersion(3)", slotOf(static_cast<bool (V::*)(const ListOption&, Versions, int&)>(&V::listVersion)), 5},
        {"listVersion(4)",
         slotOf(static_cast<bool (V::*)(const ListOption&, Versions, int&, Json::Value&)>(&V::listVersion)), 6},
        {"getVersion", slotOf(&V::getVersion), 7},
        {"getSummary", slotOf(&V::getSummary), 8},
        {"lockVersion", slotOf(&V::lockVersion), 9},
        {"removeVersion", slotOf(&V::removeVersion), 10},
        {"rotateVersion", slotOf(&V::rotateVersion), 11},
        {"checkCapabilities", slotOf(&V::checkCapabilities), 12},
        {"listShare", slotOf(&V::listShare), 13},
        {"getAppShare", slotOf(&V::getAppShare), 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot, c.expected) << c.name;
    }
}

TEST(VersionManagerInterface, ListWithExtraForwardsAndLeavesExtraAlone)
{
    // The target id given to the constructor is stored in the base's targetId, and the capability
    // mask starts at zero.
    RecordingVersionManager manager(folderRepository(), "target1");
    VersionManager& base = manager;
    EXPECT_EQ(manager.target(), "target1");
    EXPECT_EQ(manager.mask(), 0u);
    EXPECT_TRUE(base.setTransferOption(Task())) << "the base body answers true";
    // The base body of setRecvTimeout only has to accept a value; nothing observable is checked
    // after it.
    base.setRecvTimeout(30);

    ListOption option;
    option.limit = 4;
    Json::Value extra;
    extra["kept"] = "yes";
    std::list<VersionInfo> versions;
    int total = 0;
    // The base's four-argument listVersion passes option, list and total on to the three-argument
    // override, as seenLimit 4 and total 9 show.
    EXPECT_TRUE(base.listVersion(option, &versions, total, extra));
    EXPECT_EQ(manager.seenLimit, 4);
    EXPECT_EQ(total, 9);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.front().id, VersionId("3"));
    // extra still holds only its original member, so the forwarding call wrote nothing into it.
    EXPECT_EQ(Json::toString(extra), "{\"kept\":\"yes\"}");

    int countOnly = 0;
    // With no list, the same forwarding path still delivers the total of 9.
    EXPECT_TRUE(base.listVersion(option, nullptr, countOnly, extra));
    EXPECT_EQ(countOnly, 9);
}
