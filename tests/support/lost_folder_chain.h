#pragma once
// A damaging edit of a written file list: a chain of nested folders below
// one of its folders whose own ids are true but whose folder ids are lost,
// each or only the top one's, so that only the prefixes of their ids link
// them. The shape of list a search for rows no folder reaches must resolve
// without building paths longer than a legal one.

#include <string>

namespace TestSupport {

struct LostFolderChain {
    std::string top;   // the chain's folder, a folder row of the list ("dir/sub")
    int rows = 0;      // folders in the chain
    std::string name;  // each folder's name
    bool onlyTopLost = false;
    bool deepestFirst = false;  // else written top first, as a backup writes
};

// Appends the chain to the generation-2 list at listPath, each row a copy of
// the row of `top` with its own name and ids.
void addLostFolderChain(const std::string& listPath, const LostFolderChain& chain);

}  // namespace TestSupport
