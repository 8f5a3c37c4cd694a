// The backup information store and the target property lookup from a path
// on any bytes: the input holds "ovrebkpinfo.db" and "_Ovre_TaskConfig" of a
// target folder (Fuzz::splitParts). The store is read key by key (for a
// quarter of the inputs), then the folder is looked up as the target list
// does: its information, and its properties or its backup type. A property
// lookup that succeeds after the information did must say what it said.

#include <string>
#include <vector>

#include "backup/backup_info_db.h"
#include "backup/bkp_info.h"
#include "backup/target_manager.h"
#include "backup/task.h"
#include "fuzz_support.h"

namespace {

using OVRE::Backup::BackupInfoDb;
using OVRE::Backup::TargetManager;

void readStore(const std::string& path)
{
    BackupInfoDb db;
    if (!db.open(path)) {
        return;
    }
    std::string value;
    db.getLinkKey(value);
    db.getUniKey(value);
    db.getBKPVersion(value);
    db.getBKPType(value);
    db.getFormatType(value);
    db.getDataEnc(value);
    db.getDataComp(value);
    db.getEnableXattr(value);
    db.getHostName(value);
    db.getBKPAuthUser(value);
    db.getValue(std::string("data\0Unique", 11), value);
    db.close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::fastSqlite();
    Fuzz::quietLogs();
    Fuzz::Scratch::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::vector<std::string> parts = Fuzz::splitParts(data, size, 2);
    const std::string folder = s.abs("");
    const std::string dbPath = BackupInfoDb::getBkpInfoDbPath(folder);
    Fuzz::writeDatabase(dbPath, parts[0]);
    Fuzz::writeFile(OVRE::Backup::Task::getTaskConfigPath(folder), parts[1]);

    if (size % 4 == 0) {
        readStore(dbPath);
    }
    OVRE::Backup::BkpInfo info;
    const bool found = TargetManager::getBkpInfoFromPath(folder, info);
    // Each lookup reads the store again: one of the two per input. On some
    // damaged stores (the inputs of regressions/backup_info: free-space
    // corruption of a table page) SQLite 3.40 does not answer the same
    // SELECT the same way twice in one process: a bare program that opens
    // such a file read-only, runs the store's SELECT and closes it, twelve
    // times over, gets "database disk image is malformed" in some rounds and
    // rows in others, in a pattern that changes with the compiler, the
    // sanitizer and SQLite's lookaside setting (the sqlite3 shell fails it
    // every time; valgrind sees no uninitialised read). Each of our reads
    // opens its own connection, so only two reads that both passed must
    // agree.
    if (size % 2) {
        OVRE::Backup::TargetProperty property;
        if (TargetManager::getTargetPropertyFromPath(folder, property) && found &&
            (property.uniKey != info.uniKey || property.linkKey != info.linkKey)) {
            Fuzz::fail("the properties of a folder disagree with its information store");
        }
    } else {
        OVRE::Backup::BkpInfo typed;
        TargetManager::getTargetTypeFromPath(folder, typed);
    }
    return 0;
}
