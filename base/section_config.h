#pragma once
// Section-config files: named sections of key=value lines, each value one
// compact JSON text. The storage servers write the same format (a target's
// "_Ovre_TaskConfig"), so the line grammar is fixed:
//
//   line, stripped of space, TAB, LF, CR at both ends   kind
//   ""                                                  LINE_EMPTY
//   "[" ... "]"   name = every byte between the brackets LINE_SECTION
//   "[" ... (last byte not "]")                          LINE_INVALID
//   "#" ...                                              LINE_COMMENT
//   key "=" value  (split at the first "=", both stripped) LINE_KEY_VALUE
//   anything else                                        LINE_INVALID
//
// Rewrites go through a temporary file beside the file and one rename that
// keeps mode and owner, so readers see the old or the new file, never a mix.
// Failures are false with errno set; ENOENT means a missing file or section.

#include <cstdio>
#include <list>
#include <string>

#include <json/json.h>

namespace OVRE {
namespace Backup {

class SectionConfig {
public:
    enum LineType {
        LINE_EMPTY = 0,
        LINE_INVALID = 1,
        LINE_COMMENT = 2,
        LINE_SECTION = 3,
        LINE_KEY_VALUE = 4,
    };

    // One classified line; the pointers are valid during the hook call only.
    struct LineInfo {
        int type = LINE_EMPTY;
        const char* line = nullptr;     // stripped text; NULL for key/value lines
        const char* section = nullptr;  // current section; NULL before the first header
        const char* key = nullptr;      // key/value lines only
        const char* value = nullptr;    // key/value lines only
    };

    // Returns false to report a failure; setting `stop` ends the parse after this line.
    typedef bool (*LineHook)(bool& stop, const LineInfo& info, void* context);

    // Hands every line from the stream's position on to `hook`; true when every
    // hook call returned true and the stream read without error.
    static bool parseFile(FILE* file, LineHook hook, void* context);

    // Fills `out` with the values of the first section called `name`.
    static bool loadSection(const std::string& path, const std::string& name, Json::Value& out);
    // Replaces the key lines of the sections called `name` by the members of
    // `values` (an object, or null for none); with `create`, a missing section is
    // appended and a missing file created.
    static bool updateSection(const std::string& path, const std::string& name,
                              const Json::Value& values, bool create);
    static bool removeSection(const std::string& path, const std::string& name);
    // Every header's name in file order, duplicates included.
    static bool listSection(const std::string& path, std::list<std::string>& names);

    // Line writers. A name, key or value that would not read back as itself
    // (a line break, a key with "=" or starting a comment or header) is refused
    // with EINVAL, so no caller can add lines to a file through a name.
    static bool writeSectionName(FILE* file, const std::string& name);
    static bool writeKeyValue(FILE* file, const std::string& key, const std::string& value);
    static bool writeLine(FILE* file, const std::string& text);

private:
    static bool _line_hook_load_json_sec(bool& stop, const LineInfo& info, void* context);
    static bool _line_hook_update_json_sec(bool& stop, const LineInfo& info, void* context);
    static bool _line_hook_remove_json_sec(bool& stop, const LineInfo& info, void* context);
    static bool _line_hook_list_sec_name(bool& stop, const LineInfo& info, void* context);
};

}  // namespace Backup
}  // namespace OVRE
