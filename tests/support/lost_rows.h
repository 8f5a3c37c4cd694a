#pragma once
// Damaging edits of a written generation-2 file list: rows no folder
// reaches, in the shapes a search for them must end on in time and memory
// linear in the list.

#include <string>

namespace TestSupport {

// Rows whose folder ids are lost and whose own ids only link them to one
// another by their prefixes.
enum class LostPrefixShape {
    OwnPrefix,    // each of its own prefix, all in one folder prefix
    SharedId,     // one id shared by all
    PrefixChain,  // each holds the next: a chain deeper than any path
    PrefixLoop,   // that chain closed into a loop
    FolderLoop,   // that loop, each folder id the whole id of the row before
};

// Appends `rows` copies of the row named "sub", each named "lost" and its
// rowid, in `shape`.
void addLostPrefixRows(const std::string& listPath, LostPrefixShape shape, int rows);

// A chain of nested folders below one of the list's folders whose own ids
// are true but whose folder ids are lost, each or only the top one's, so
// that only the prefixes of their ids link them: resolved, it builds paths
// longer than a legal one. Or a chain of folders whose rows are gone.

struct LostFolderChain {
    std::string top;   // the chain's folder, a folder row of the list ("dir/sub")
    int rows = 0;      // folders in the chain
    std::string name;  // each folder's name
    bool onlyTopLost = false;
    bool deepestFirst = false;  // else written top first, as a backup writes
    // The folders' rows gone instead: each folder holds one file, "f", whose
    // ids are true, so that only the folder ids of those files name the
    // folders, and only their prefixes link each folder to the one above.
    bool rowsGone = false;
};

// Appends the chain to the generation-2 list at listPath, each row a copy of
// the row of `top` with its own name and ids.
void addLostFolderChain(const std::string& listPath, const LostFolderChain& chain);

}  // namespace TestSupport
