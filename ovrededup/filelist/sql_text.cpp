/*
 * Turns a user's filter text into SQL text. getSqLite3Text quotes a literal through SQLite's %Q,
 * and getLikeText rewrites a pattern for LIKE with backslash escapes.
 */
#include "ovrededup/filelist/sql_text.h"

#include <sqlite3.h>

#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_error_code.h"

std::string getSqLite3Text(const std::string& text)
{
    const OVRE::Backup::SqliteText quoted(sqlite3_mprintf("%Q", text.c_str()));
    if (quoted == nullptr) {
        IMGERR(0, "Error: sqlite3_mprintf failed");
        return "*";
    }
    return std::string(quoted.get());
}

std::string getLikeText(const std::string& pattern)
{
    // An empty pattern returns empty, not "%%".
    if (pattern.empty()) {
        return std::string();
    }
    std::string out;
    bool star = false;
    // Example: "a*b_" gives "a%b\_" with star set, while "ab" has no star and comes back as
    // "%ab%".
    for (char c : pattern) {
        switch (c) {
        case '%':
        case '_':
        case '\\':
            out += '\\';
            out += c;
            break;
        case '*':
            out += '%';
            star = true;
            break;
        default:
            out += c;
            break;
        }
    }
    // The user's stars fix where the wildcards are.
    return star ? out : "%" + out + "%";
}
