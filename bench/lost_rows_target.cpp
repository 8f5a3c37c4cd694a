#include "lost_rows_target.h"

#include <algorithm>
#include <utility>

#include "support/image_writer.h"
#include "support/lost_rows.h"

using namespace TestSupport;

namespace bench {

namespace {

const char kShare[] = "share";

const std::pair<const char*, LostPrefixShape> kPrefixShapes[] = {
    {"own-prefix", LostPrefixShape::OwnPrefix},
    {"shared-id", LostPrefixShape::SharedId},
    {"prefix-chain", LostPrefixShape::PrefixChain},
    {"prefix-loop", LostPrefixShape::PrefixLoop},
};

}  // namespace

const std::vector<std::string>& lostRowShapes()
{
    static const std::vector<std::string> shapes = {"intact",      "own-prefix", "shared-id",  "prefix-chain",
                                                    "prefix-loop", "chain-1",    "chain-200",  "chain-1-top",
                                                    "gone-below",  "gone-beside"};
    return shapes;
}

int makeLostRowsTarget(const std::string& shape, int rows, const std::string& repo)
{
    if (std::find(lostRowShapes().begin(), lostRowShapes().end(), shape) == lostRowShapes().end() || rows < 1) {
        return 1;
    }
    std::vector<EntryLayout> entries = {EntryLayout::folder("dir"), EntryLayout::folder("dir/sub"),
                                        EntryLayout::file("dir/sub/keep.txt", "keep\n"),
                                        EntryLayout::file("top.txt", "top\n")};
    if (shape == "intact") {
        for (int i = 0; i < rows; ++i) {
            entries.push_back(EntryLayout::folder("dir/sub/e" + std::to_string(i)));
        }
    }
    TargetLayout target;
    DataLayout data;
    data.compression = 1;
    data.recordLayout = false;
    target.data = data;
    VersionLayout version = VersionLayout::make(1, "Complete", 100);
    version.shares = {ShareLayout::make(kShare, entries)};
    target.versions = {version};
    ImageWriter writer(repo);
    writer.writeTarget(target);
    const std::string list = writer.fileListPath(target, kShare, 1);
    for (const auto& prefix : kPrefixShapes) {
        if (shape == prefix.first) {
            addLostPrefixRows(list, prefix.second, rows);
        }
    }
    if (shape.rfind("gone-", 0) == 0) {
        LostFolderChain chain;
        chain.top = shape == "gone-below" ? "dir/sub" : "dir";
        chain.rows = rows;
        chain.name = "n";
        chain.rowsGone = true;
        addLostFolderChain(list, chain);
    }
    if (shape.rfind("chain-", 0) == 0) {
        LostFolderChain chain;
        chain.top = "dir/sub";
        chain.rows = rows;
        chain.name = shape == "chain-200" ? std::string(200, 'm') : "n";
        chain.onlyTopLost = shape == "chain-1-top";
        addLostFolderChain(list, chain);
    }
    return 0;
}

}  // namespace bench
