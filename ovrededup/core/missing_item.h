#pragma once
// Missing items as compact JSON: [[n, "t", n, "t"], ...] and a newline.

#include <list>
#include <string>

namespace OVRE {
namespace Backup {

// Carried through the two JSON conversions only.
struct MissingItem {
    int first = 0;
    std::string second;
    int third = 0;
    std::string fourth;
};

}  // namespace Backup
}  // namespace OVRE

bool missingItemToJson(const std::list<OVRE::Backup::MissingItem>& items, std::string& out);
bool JsonToMissingItems(const std::string& text, std::list<OVRE::Backup::MissingItem>& out);
