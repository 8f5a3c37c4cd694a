#pragma once
// Targets whose file list holds rows no folder reaches, in the shapes a
// hostile or damaged list can take, for the restore benchmark to time a copy
// of the folder share/dir/sub that must look for them.

#include <string>
#include <vector>

namespace bench {

// The shapes, each of `rows` rows: "intact" (as many folders in dir/sub, no
// damage: the baseline), "own-prefix", "shared-id", "prefix-chain",
// "prefix-loop" (lost folders linked by their prefixes only, never to a
// path), "folder-loop" (that loop, linked by whole folder ids as well),
// "chain-1", "chain-200" (a chain of nested folders below dir/sub with names
// of 1 or 200 bytes, true ids and every folder id lost), "chain-1-top" (the
// same with only the top one's folder id lost), "gone-below", "gone-beside"
// (a chain of folders whose rows are gone, each holding one file, below
// dir/sub or beside it in dir), and "beside", "beside-1-lost" (ten files in
// dir/sub, and `rows` files beside it in dir/other, the last of which lost
// its folder id in the second).
const std::vector<std::string>& lostRowShapes();

// Writes the plain target of `shape` into repo; 0, or 1 for an unknown shape.
int makeLostRowsTarget(const std::string& shape, int rows, const std::string& repo);

}  // namespace bench
