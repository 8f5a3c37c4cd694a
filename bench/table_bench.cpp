// Filling the file table: pages of 1,000 rows listed from writer-made folders
// of 1,000, 10,000 and 50,000 entries (tiny names and 200-byte names, a mix of
// extensions, folders and links), each shown by TableWidget on the offscreen
// platform. The baseline, measured in the same run for the same page, is the
// listing call the browse controller makes for it (BackupVersion::listFile).
//
// For the first, a middle and the last page of each folder: the listing time,
// the time the table takes to build the page's rows (slotRefreshTable), and
// that plus painting the visible rows, as medians of a few runs, and their
// ratios to the listing. The worst ratio closes the report.
//
//   table_bench [entries...]   folder sizes (default 1000 10000 50000)

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "desktop/api/backup_target.h"
#include "desktop/shell/core/data_entry.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/table_widget.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace {

const int kRepeats = 5;
const int kPage = 1000;
const char kShare[] = "docs";
const char kFolder[] = "big";
const size_t kLongName = 200;
// Common kinds, one with two dots, one in capitals, and names without a dot.
const char* const kExtensions[] = {"txt", "jpg", "pdf", "tar.gz", "docx", "mp4", "c",   "zip",
                                   "png", "xlsx", "JPG", "",      "mkv",  "h",   "log", "7z"};

using bench::median;
using bench::nowMs;

std::string nameOf(int n, bool longNames)
{
    char stem[32];
    snprintf(stem, sizeof(stem), "f%d", n);
    std::string name = stem;
    if (longNames) {
        // Long and alike up to the number: the worst case for sorting by name.
        name = std::string(kLongName - name.size() - 8, 'n') + name;
    }
    const char* extension = kExtensions[static_cast<size_t>(n) % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
    return *extension == '\0' ? name : name + "." + extension;
}

TestSupport::TargetLayout targetWith(const std::string& id, int entries, bool longNames)
{
    using TestSupport::EntryKind;
    using TestSupport::EntryLayout;
    std::vector<EntryLayout> list = {EntryLayout::folder(kFolder)};
    list.reserve(static_cast<size_t>(entries) + 1);
    for (int n = 0; n < entries; ++n) {
        const EntryKind kind = n % 10 == 0 ? EntryKind::Folder : (n % 10 == 1 ? EntryKind::Symlink : EntryKind::File);
        EntryLayout e = EntryLayout::named(kind, kFolder, nameOf(n, longNames));
        if (kind == EntryKind::Symlink) {
            e.content = "target-" + std::to_string(n);
        } else if (kind == EntryKind::File) {
            e.size = (static_cast<int64_t>(n) * 104729) % 100000007;
        }
        e.mtimeSec = TestSupport::kTimeBase - (static_cast<int64_t>(n) * 7727) % 5000000;
        list.push_back(std::move(e));
    }
    TestSupport::TargetLayout t;
    t.id = id;
    TestSupport::VersionLayout v = TestSupport::VersionLayout::make(1, "Complete", TestSupport::kTimeBase);
    v.shares = {TestSupport::ShareLayout::make(kShare, std::move(list))};
    t.versions = {v};
    return t;
}

struct PageFigures {
    int offset = 0;
    int rows = 0;
    double listMs = 0;
    double fillMs = 0;
    double shownMs = 0;
};

// One page: listed, then filled into the table, then painted, kRepeats times.
bool measurePage(BackupVersion& version, TableWidget& table, int offset, PageFigures& out)
{
    ListFileFilter filter;
    filter.path = QStringLiteral("%1/%2").arg(QLatin1String(kShare), QLatin1String(kFolder));
    filter.offset = offset;
    filter.limit = kPage;
    std::vector<double> lists;
    std::vector<double> fills;
    std::vector<double> shown;
    for (int i = 0; i < kRepeats; ++i) {
        DataEntry entry;
        double start = nowMs();
        if (!version.listFile(filter, {}, entry.fileResult)) {
            return false;
        }
        lists.push_back(nowMs() - start);
        // Start from an empty table, as a page change after another folder does.
        table.slotRefreshTable(DataEntry());
        start = nowMs();
        table.slotRefreshTable(entry);
        fills.push_back(nowMs() - start);
        table.viewport()->repaint();
        shown.push_back(nowMs() - start);
        out.rows = table.rowCount();
    }
    out.offset = offset;
    out.listMs = median(lists);
    out.fillMs = median(fills);
    out.shownMs = median(shown);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "72");
    setenv("OVRE_LOGFILE", "", 0);  // errors only, and none expected
    QApplication app(argc, argv);
    StrTable::InitStrTable();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 50000};
    }

    TestSupport::TempDir dir;
    TestSupport::ImageWriter writer(dir.path() + "/repo");
    TableWidget table(nullptr);
    table.resize(900, 600);
    table.show();
    QApplication::processEvents();

    printf("pages of %d rows, median of %d runs, ms; ratios against the listing call\n", kPage, kRepeats);
    printf("%-8s %-5s %7s %6s %9s %9s %9s %8s %8s\n", "entries", "names", "offset", "rows", "listing", "fill",
           "shown", "fill/x", "shown/x");
    double worstFill = 0;
    double worstShown = 0;
    for (int entries : sizes) {
        for (bool longNames : {false, true}) {
            const std::string id = "t" + std::to_string(entries) + (longNames ? "long" : "tiny");
            const std::string root = writer.writeTarget(targetWith(id, entries, longNames));
            BackupTarget target;
            QList<BackupVersion> versions;
            if (!target.open(QString::fromStdString(root)) ||
                !target.listVersionList(ListVersionFilter(), versions) || versions.size() != 1) {
                fprintf(stderr, "cannot open %s\n", root.c_str());
                return 1;
            }
            const int last = (entries - 1) / kPage * kPage;
            std::vector<int> offsets = {0, last / kPage / 2 * kPage, last};
            offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
            for (int offset : offsets) {
                PageFigures f;
                if (!measurePage(versions.front(), table, offset, f)) {
                    fprintf(stderr, "listing failed: %s at %d\n", id.c_str(), offset);
                    return 1;
                }
                const double fillRatio = f.fillMs / f.listMs;
                const double shownRatio = f.shownMs / f.listMs;
                worstFill = std::max(worstFill, fillRatio);
                worstShown = std::max(worstShown, shownRatio);
                printf("%-8d %-5s %7d %6d %9.2f %9.2f %9.2f %8.2f %8.2f\n", entries, longNames ? "long" : "tiny",
                       f.offset, f.rows, f.listMs, f.fillMs, f.shownMs, fillRatio, shownRatio);
            }
        }
    }
    printf("\nworst ratio to the listing call: fill %.2f, fill and paint %.2f\n", worstFill, worstShown);
    return 0;
}
