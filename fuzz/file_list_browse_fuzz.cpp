// Browsing a share's file list on any bytes: Config/@Share/share/1.db of the
// sample target (Fuzz::writtenSampleTarget) holds the input. The version
// browser lists the share's folders from the root down (a few), pages the
// root or "docs" under two orders with a filter, and tells the record of
// each entry of the sample, of what the listing found and of a few hostile
// paths, then looks for rows no folder reaches. A page holds no more than
// its limit.

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/version_browser.h"

namespace {

const size_t kMaxFolders = 4;
const size_t kMaxSelfLookups = 8;
const int64_t kPageLimit = 3;
const size_t kMaxUnreached = 4;
// The longest stored path of a plain list, as a restore gives it.
const size_t kLongestPath = 4095;

std::string childPath(const std::string& folder, const std::string& name)
{
    return folder == "." ? name : folder + "/" + name;
}

// Lists folders breadth first; the paths of every entry met.
std::vector<std::string> listDown(VersionBrowser& browser)
{
    std::vector<std::string> folders = {"."};
    std::vector<std::string> met;
    for (size_t i = 0; i < folders.size() && i < kMaxFolders; ++i) {
        std::list<BROWSE_INFO> rows;
        if (browser.FileInfoGet(Fuzz::sampleShare(), folders[i], rows) != 0) {
            continue;
        }
        for (const BROWSE_INFO& row : rows) {
            const std::string path = childPath(folders[i], row.name);
            met.push_back(path);
            if (row.type == BROWSE_INFO::TYPE_DIR) {
                folders.push_back(path);
            }
        }
    }
    return met;
}

void pageFolder(VersionBrowser& browser, const std::string& folder)
{
    for (int field = ORDER_INFO::FIELD_NAME; field <= ORDER_INFO::FIELD_SIZE; field += 2) {
        ORDER_INFO order;
        order.setFieldName(static_cast<ORDER_INFO::FIELD>(field));
        order.setAscendingOrder(field % 2 == 0);
        order.setIsOrder(field != ORDER_INFO::FIELD_NULL);
        FILTER_INFO filter;
        if (field % 2) {
            filter.setNameIncludePatternList({"*e*"});
            filter.setType(FILTER_INFO::TYPE_FILE);
        } else {
            filter.setSizeRange(1, 1LL << 40);
            filter.setNameExcludeExactlyList({"empty"});
        }
        PAGING_INFO paging;
        paging.setLimit(kPageLimit);
        paging.setOffset(field % 3);
        std::list<BROWSE_INFO> rows;
        int64_t total = 0;
        if (browser.FileInfoGet(Fuzz::sampleShare(), folder, order, filter, paging, rows, total) == 0 &&
            static_cast<int64_t>(rows.size()) > kPageLimit) {
            Fuzz::fail("a page holds more rows than its limit");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::setUpSampleTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::takeDatabaseInput("Config/@Share/share/1.db", data, size);
    VersionBrowser browser;
    if (browser.init(s.repo(), s.target(), 1) != 0) {
        Fuzz::fail("the sample target does not browse");
    }
    // A list that does not open fails every request the same way, after
    // opening it again: once is enough.
    if (browser.openDb("share") != 0) {
        std::list<BROWSE_INFO> rows;
        browser.FileInfoGet(Fuzz::sampleShare(), ".", rows);
        ImgErrorCode::clearError();
        return 0;
    }
    std::vector<std::string> paths = listDown(browser);
    const uint64_t listed = paths.size();
    if (paths.size() > kMaxSelfLookups) {
        paths.resize(kMaxSelfLookups);
    }
    for (const std::string& path : Fuzz::samplePaths()) {
        paths.push_back(path);
    }
    for (const char* hostile : {"", "docs/", "../docs", "/notes.txt"}) {
        paths.push_back(hostile);
    }
    for (const std::string& path : paths) {
        BROWSE_INFO self;
        browser.FileSelfInfoGet(Fuzz::sampleShare(), path, self);
    }
    pageFolder(browser, size % 2 ? "." : "docs");
    // As a restore of the whole share asks once it has listed it, and a copy
    // of one folder.
    for (const char* scope : {".", "docs"}) {
        uint64_t unreached = 0;
        std::vector<ImgVersionListDb::UnreachedRow> first;
        if (browser.UnreachedGet(Fuzz::sampleShare(), scope, listed, kMaxUnreached, kLongestPath, nullptr, unreached,
                                 first) == 0 &&
            first.size() > std::min<uint64_t>(unreached, kMaxUnreached)) {
            Fuzz::fail("more rows named than no folder reaches");
        }
    }
    browser.unload();
    ImgErrorCode::clearError();
    return 0;
}
