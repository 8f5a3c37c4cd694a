// A change of version while the browse controller shows a folder of 2,000
// folders (each with a folder inside), on a writer-made local target, plain
// and encrypted. The controller's slots are called on this thread, as its
// own thread calls them. The baseline, measured in the same run, is the
// controller showing that folder (slotUpdatePath): one listing of it.
//
// For each target: the median of a few previous and next steps, the median
// of the baseline, and their ratio. A change of version lists the folder for
// the table and the folders on its path for the tree, so the ratio stays a
// small number whatever the folder holds.
//
//   tree_bench [folders]   folders inside the shown folder (default 2000)

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "desktop/shell/core/controller.h"
#include "desktop/widgets/kit/strtable.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace {

const int kRepeats = 7;
const char kPassword[] = "Blue-Kettle-42";

using bench::median;
using bench::nowMs;

// Two versions of share docs whose docs/box holds `folders` folders.
TestSupport::TargetLayout boxOfFolders(const std::string& id, int folders, bool encrypted)
{
    using TestSupport::EntryLayout;
    std::vector<EntryLayout> entries = {EntryLayout::folder("box")};
    for (int i = 0; i < folders; ++i) {
        const std::string folder = "box/f" + std::to_string(i);
        entries.push_back(EntryLayout::folder(folder));
        entries.push_back(EntryLayout::folder(folder + "/inner"));
    }
    TestSupport::TargetLayout t;
    t.id = id;
    t.encrypted = encrypted;
    t.password = kPassword;
    for (int v = 1; v <= 2; ++v) {
        TestSupport::VersionLayout version = TestSupport::VersionLayout::make(v, "Complete",
                                                                              TestSupport::kTimeBase +
                                                                                  v * TestSupport::kVersionTimeStep);
        version.shares = {TestSupport::ShareLayout::make("docs", entries)};
        t.versions.push_back(version);
    }
    return t;
}

struct Figures {
    double changeMs = 0;
    double listingMs = 0;
};

// Times the steps between the two versions and the listing of the folder.
Figures measure(Controller& controller)
{
    std::vector<double> changes;
    std::vector<double> listings;
    for (int i = 0; i < kRepeats; ++i) {
        double start = nowMs();
        if (i % 2 == 0) {
            controller.slotGoPreviousVersion();
        } else {
            controller.slotGoNextVersion();
        }
        changes.push_back(nowMs() - start);
        start = nowMs();
        controller.slotUpdatePath(QStringLiteral("docs/box"));
        listings.push_back(nowMs() - start);
    }
    return {median(changes), median(listings)};
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("OVRE_LOGFILE", "", 0);  // errors only, and none expected
    QCoreApplication app(argc, argv);
    StrTable::InitStrTable();
    const int folders = argc > 1 ? atoi(argv[1]) : 2000;

    TestSupport::TempDir dir;
    TestSupport::ImageWriter writer(dir.path() + "/repo");
    printf("change of version inside a folder of %d folders, median of %d runs, ms\n", folders, kRepeats);
    printf("%-10s %9s %9s %8s\n", "target", "change", "listing", "ratio");
    for (const bool encrypted : {false, true}) {
        const char* kind = encrypted ? "encrypted" : "plain";
        const QString root = QString::fromStdString(writer.writeTarget(boxOfFolders(kind, folders, encrypted)));
        Controller controller;
        int errors = 0;
        QObject::connect(&controller, &Controller::sigRaiseError, [&errors](const QString& text, int) {
            fprintf(stderr, "error: %s\n", text.toUtf8().constData());
            ++errors;
        });
        controller.slotDBDecrypt(root, encrypted ? QString::fromLatin1(kPassword) : QString(), encrypted);
        controller.slotUpdatePath(QStringLiteral("docs/box"));
        const Figures f = measure(controller);
        if (errors != 0) {
            return 1;
        }
        printf("%-10s %9.1f %9.1f %8.1f\n", kind, f.changeMs, f.listingMs, f.changeMs / f.listingMs);
    }
    return 0;
}
