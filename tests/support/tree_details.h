#pragma once
// Everything a restore may set on the items below a folder, in one line per
// item, so that two restores of the same data can be compared whole: kind,
// permission bits, owner, modification and access times, length, whether any
// block is in use, and the bytes or the link target. Links are not followed.

#include <map>
#include <string>

namespace TestSupport {

// By relative path; folders end in "/". Throws std::runtime_error when an
// entry cannot be read.
std::map<std::string, std::string> describeTree(const std::string& folder);

}  // namespace TestSupport
