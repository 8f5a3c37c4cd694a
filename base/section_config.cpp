/*
 * Reads and rewrites section-config files one line at a time. parseFile strips and classifies each
 * line into a LineInfo and passes it to a hook along with a context object; load, update, remove
 * and list differ only in their hook and context. A rewrite streams every line it keeps, rebuilt
 * by the line writers, into a temporary file beside the file. It then closes both streams and
 * renames the temporary over the file, so a failure before the rename leaves the file as it was.
 */
#include "base/section_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "base/json_util.h"
#include "base/logging.h"
#include "base/temp_manager/scoped_temp_file.h"
#include "base/unique_fd.h"

namespace OVRE {
namespace Backup {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Closes a stream ahead of its scope, reporting fclose's result.
bool closeNow(FilePtr& file)
{
    // release() comes first so the unique_ptr does not close the stream a second time; fclose ends
    // the stream even when it reports an error. The stream must not be null.
    return fclose(file.release()) == 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The reader splits lines at LF only and hooks see C strings: a name, key or
// value with either byte would not read back as itself.
bool hasLineBreakOrZero(const std::string& text)
{
    // The two-byte string keeps the NUL in the set: a plain literal would stop at it and search
    // for LF alone.
    return text.find_first_of(std::string("\n\0", 2)) != std::string::npos;
}

// A key reads back as itself unless it holds "=", starts a comment or a
// header, or has blanks at its ends that the reader strips.
bool isWritableKey(const std::string& key)
{
    if (hasLineBreakOrZero(key) || key.find('=') != std::string::npos) {
        return false;
    }
    // An empty key reads back: "=5" parses as key "" and value "5".
    if (key.empty()) {
        return true;
    }
    // A key " a" would read back as "a", and "#a" would read back as a comment.
    return key[0] != '#' && key[0] != '[' && !isBlank(key.front()) && !isBlank(key.back());
}

bool printed(int result)
{
    if (result < 0) {
        OVRE_LOG_ERR("fprintf failed, %m");
        return false;
    }
    return true;
}

// Writes one key line per member of `values`, in the object's (byte) order.
bool writeMembers(FILE* file, const Json::Value& values)
{
    // A null `values` (an update with no members) writes no lines, leaving a bare header.
    if (!values.isObject()) {
        return true;
    }
    for (const std::string& key : values.getMemberNames()) {
        if (!SectionConfig::writeKeyValue(file, key, Json::toString(values[key]))) {
            return false;
        }
    }
    return true;
}

// State of one load: `out` is the caller's value itself; inTarget holds while lines are inside the
// matching section, and found is set once a header has matched.
struct LoadContext {
    const std::string& name;
    Json::Value& out;
    bool inTarget = false;
    bool found = false;
};

// State of one rewrite: `out` is the temporary stream that every kept line goes to, and found
// tells the caller whether any header matched `name`.
struct RewriteContext {
    const std::string& name;
    const Json::Value* values;  // null for a removal
    FILE* out;
    bool inTarget = false;
    bool found = false;
};

// Writes a surviving non-header line as the file's format writes it.
bool writeSurvivor(FILE* out, const SectionConfig::LineInfo& info)
{
    // Key lines carry no `line`, so they are rebuilt from key and value: "a = 1" is written back
    // as "a=1".
    if (info.type == SectionConfig::LINE_KEY_VALUE) {
        return SectionConfig::writeKeyValue(out, info.key, info.value);
    }
    return SectionConfig::writeLine(out, info.line);
}

// Opens `path` read-write for a rewrite; EACCES and (unless `create`) ENOENT
// fail quietly, a missing file with `create` gives true and no stream.
bool openForRewrite(const std::string& path, bool create, FilePtr& source)
{
    // Opening read-write makes a file the caller may not write fail here with EACCES, before any
    // temporary file is made.
    source.reset(fopen(path.c_str(), "r+b"));
    if (source) {
        return true;
    }
    if (errno == ENOENT && create) {
        return true;
    }
    if (errno != ENOENT && errno != EACCES) {
        OVRE_LOG_ERR("open failed, %m");
    }
    return false;
}

// Closes the temporary stream (flushing the new content) and the source.
bool closeStreams(FilePtr& out, FilePtr& source)
{
    // The temporary stream is closed first: its buffered lines reach the file only then, and a
    // failed close keeps the rename from running.
    if (!closeNow(out)) {
        OVRE_LOG_ERR("failed close temp file");
        return false;
    }
    if (source && !closeNow(source)) {
        OVRE_LOG_ERR("failed close section file");
        return false;
    }
    return true;
}

// The temporary file beside `path` and a stream on its descriptor: reopening
// it by name would let a swapped-in link take the write.
bool openTemp(const std::string& path, ScopedTempFile& temp, FilePtr& out, const char* openMessage)
{
    if (!temp.create(path)) {
        OVRE_LOG_ERR("create temp failed, %m");
        return false;
    }
    // A duplicate descriptor is used because closing the stream closes the descriptor it was
    // opened on, while temp keeps its own. If fdopen fails, UniqueFd closes the duplicate.
    UniqueFd fd(dup(temp.getFileDescripter()));
    if (fd.valid()) {
        out.reset(fdopen(fd.get(), "a+"));
        if (out) {
            fd.release();  // the stream owns it now
        }
    }
    if (!out) {
        OVRE_LOG_ERR("%s, %m", openMessage);
        return false;
    }
    return true;
}

}  // namespace

bool SectionConfig::parseFile(FILE* file, LineHook hook, void* context)
{
    char* buffer = nullptr;
    size_t capacity = 0;
    std::string section;
    bool haveSection = false;
    bool result = true;

    ssize_t length;
    // getline reuses and grows one buffer, so any text a hook must keep has to be copied before
    // the next read.
    while ((length = getline(&buffer, &capacity, file)) != -1) {
        char* begin = buffer;
        char* end = buffer + length;
        while (begin < end && isBlank(*begin)) {
            ++begin;
        }
        while (end > begin && isBlank(end[-1])) {
            --end;
        }
        *end = '\0';

        LineInfo info;
        info.line = begin;
        if (begin == end) {
            info.type = LINE_EMPTY;
        } else if (*begin == '[') {
            // "[]" gives an empty name; "[a" is invalid.
            if (end - begin >= 2 && end[-1] == ']') {
                info.type = LINE_SECTION;
                // The name is copied because the next line overwrites the buffer; info.section
                // points into this copy until the next header.
                section.assign(begin + 1, end - 1);
                haveSection = true;
            } else {
                info.type = LINE_INVALID;
            }
        } else if (*begin == '#') {
            info.type = LINE_COMMENT;
        } else if (char* equal = static_cast<char*>(memchr(begin, '=', static_cast<size_t>(end - begin)))) {
            info.type = LINE_KEY_VALUE;
            info.line = nullptr;
            char* keyEnd = equal;
            while (keyEnd > begin && isBlank(keyEnd[-1])) {
                --keyEnd;
            }
            char* value = equal + 1;
            while (value < end && isBlank(*value)) {
                ++value;
            }
            *keyEnd = '\0';
            info.key = begin;
            info.value = value;
        } else {
            info.type = LINE_INVALID;
        }
        info.section = haveSection ? section.c_str() : nullptr;

        bool stop = false;
        // A false hook result marks the parse as failed but does not end it; only `stop` does.
        if (!hook(stop, info, context)) {
            result = false;
        }
        if (stop) {
            break;
        }
    }
    // getline returns -1 both at the end and on a read error, so the stream's error flag tells
    // them apart.
    if (int error = ferror(file)) {
        OVRE_LOG_ERR("read fd failed [%d]", error);
        result = false;
    }
    free(buffer);
    return result;
}

bool SectionConfig::_line_hook_load_json_sec(bool& stop, const LineInfo& info, void* context)
{
    LoadContext& ctx = *static_cast<LoadContext*>(context);
    // Values that are not valid JSON are skipped without failing the load; a repeated key keeps
    // its last value.
    if (info.type == LINE_KEY_VALUE && ctx.inTarget) {
        Json::Value value;
        if (Json::fromString(value, info.value)) {
            ctx.out[info.key] = value;
        }
    } else if (info.type == LINE_SECTION) {
        if (ctx.inTarget) {
            ctx.inTarget = false;
            // The header after the target ends the load, so only the first section called `name`
            // is read.
            stop = true;
        } else if (ctx.name == info.section) {
            ctx.inTarget = true;
            ctx.found = true;
        }
    }
    return true;
}

bool SectionConfig::loadSection(const std::string& path, const std::string& name, Json::Value& out)
{
    // Only an object can take members: anything else starts again as null.
    if (out.isObject()) {
        out.clear();
    } else {
        out = Json::Value();
    }
    FilePtr file(fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    LoadContext ctx{name, out};
    if (!parseFile(file.get(), _line_hook_load_json_sec, &ctx)) {
        return false;
    }
    // A matching section with no key lines leaves `out` null, unless it was already an object.
    if (!ctx.found) {
        errno = ENOENT;
        return false;
    }
    return true;
}

bool SectionConfig::_line_hook_update_json_sec(bool& stop, const LineInfo& info, void* context)
{
    RewriteContext& ctx = *static_cast<RewriteContext*>(context);
    bool written = true;
    switch (info.type) {
    case LINE_SECTION:
        // Every header is copied, and a matching one is followed at once by the new members.
        if (!writeSectionName(ctx.out, info.section)) {
            OVRE_LOG_ERR("write section name failed, %m");
            written = false;
        } else if (ctx.inTarget) {
            // A same-named section right after the target is left as it is.
            ctx.inTarget = false;
        } else if (ctx.name == info.section) {
            // Matching is per header: in [a][b][a] both sections get the new members, while in
            // [a][a] only the first does.
            ctx.inTarget = true;
            ctx.found = true;
            if (!writeMembers(ctx.out, *ctx.values)) {
                OVRE_LOG_ERR("write key-value failed, %m");
                written = false;
            }
        }
        break;
    case LINE_KEY_VALUE:
        // The old key lines of a target are dropped; its comments and blank lines then follow the
        // new members.
        if (!ctx.inTarget) {
            written = writeSurvivor(ctx.out, info);
        }
        break;
    default:
        // Comments, blank and invalid lines stay, also inside the target.
        written = writeSurvivor(ctx.out, info);
        break;
    }
    if (!written) {
        stop = true;
    }
    return written;
}

bool SectionConfig::updateSection(const std::string& path, const std::string& name,
                                  const Json::Value& values, bool create)
{
    // Null is allowed and leaves the section with no key lines.
    if (!values.isNull() && !values.isObject()) {
        OVRE_LOG_ERR("values of section [%s] are not an object", name.c_str());
        errno = EINVAL;
        return false;
    }
    FilePtr source;
    if (!openForRewrite(path, create, source)) {
        return false;
    }
    ScopedTempFile temp(0);
    FilePtr out;
    if (!openTemp(path, temp, out, "temp.getFile failed")) {
        return false;
    }

    RewriteContext ctx{name, &values, out.get()};
    // No stream means a missing file with `create`: there is nothing to copy, and the section is
    // appended below.
    if (source && !parseFile(source.get(), _line_hook_update_json_sec, &ctx)) {
        OVRE_LOG_ERR("parse failed, %m");
        return false;
    }
    if (!ctx.found) {
        // Without `create` the temporary file is never renamed, so the file stays as it was.
        if (!create) {
            errno = ENOENT;
            return false;
        }
        if (!writeSectionName(out.get(), name)) {
            OVRE_LOG_ERR("failed to write section name, %m");
            return false;
        }
        if (!writeMembers(out.get(), values)) {
            OVRE_LOG_ERR("failed to write key-value, %m");
            return false;
        }
    }
    // The mode-keeping rename logs its own failures.
    return closeStreams(out, source) && temp.renameWithMode(path);
}

bool SectionConfig::_line_hook_remove_json_sec(bool& stop, const LineInfo& info, void* context)
{
    RewriteContext& ctx = *static_cast<RewriteContext*>(context);
    bool written = true;
    // The target header and every line up to the next header, comments included, are dropped; that
    // next header ends the target and is kept.
    if (info.type == LINE_SECTION) {
        if (ctx.inTarget) {
            // In [a][a] only the first [a] goes; in [a][b][a] both do.
            ctx.inTarget = false;
            written = writeSectionName(ctx.out, info.section);
        } else if (ctx.name == info.section) {
            ctx.inTarget = true;
            ctx.found = true;
        } else {
            written = writeSectionName(ctx.out, info.section);
        }
    } else if (!ctx.inTarget) {
        written = writeSurvivor(ctx.out, info);
    }
    if (!written) {
        stop = true;
    }
    return written;
}

bool SectionConfig::removeSection(const std::string& path, const std::string& name)
{
    FilePtr source;
    if (!openForRewrite(path, false, source)) {
        return false;
    }
    ScopedTempFile temp(0);
    FilePtr out;
    if (!openTemp(path, temp, out, "temp open failed failed")) {
        return false;
    }

    RewriteContext ctx{name, nullptr, out.get()};
    if (!parseFile(source.get(), _line_hook_remove_json_sec, &ctx)) {
        return false;
    }
    if (!ctx.found) {
        errno = ENOENT;
        return false;
    }
    if (!closeStreams(out, source)) {
        return false;
    }
    if (!temp.renameWithMode(path)) {
        OVRE_LOG_ERR("rename failed, %m");
        return false;
    }
    return true;
}

bool SectionConfig::_line_hook_list_sec_name(bool& /*stop*/, const LineInfo& info, void* context)
{
    if (info.type == LINE_SECTION) {
        // Copied, since info.section points into storage the parse overwrites.
        static_cast<std::list<std::string>*>(context)->push_back(info.section);
    }
    return true;
}

bool SectionConfig::listSection(const std::string& path, std::list<std::string>& names)
{
    names.clear();
    FilePtr file(fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    return parseFile(file.get(), _line_hook_list_sec_name, &names);
}

bool SectionConfig::writeSectionName(FILE* file, const std::string& name)
{
    if (hasLineBreakOrZero(name)) {
        OVRE_LOG_ERR("refused a section name with a line break");
        errno = EINVAL;
        return false;
    }
    // A "]" inside the name needs no check: "a]b" is written "[a]b]" and reads back as "a]b".
    return printed(fprintf(file, "[%s]\n", name.c_str()));
}

bool SectionConfig::writeKeyValue(FILE* file, const std::string& key, const std::string& value)
{
    if (!isWritableKey(key) || hasLineBreakOrZero(value)) {
        OVRE_LOG_ERR("refused a key or value that would not read back");
        errno = EINVAL;
        return false;
    }
    return printed(fprintf(file, "%s=%s\n", key.c_str(), value.c_str()));
}

bool SectionConfig::writeLine(FILE* file, const std::string& text)
{
    if (hasLineBreakOrZero(text)) {
        OVRE_LOG_ERR("refused line with a line break");
        errno = EINVAL;
        return false;
    }
    // Used for comments, blank lines and invalid lines, which are written back as their stripped
    // text.
    return printed(fprintf(file, "%s\n", text.c_str()));
}

}  // namespace Backup
}  // namespace OVRE
