/*
 * Keeps a map's options as a jsoncpp value behind a private pointer, with typed readers that all
 * go through one member lookup and the lenient Json:: conversions, and writers that store into the
 * same object. A binding of file, section name and id ties the map to one section of a
 * section-config file: optSectionLoad fills the options from it, and optSectionSave and
 * optSectionRemove act on it through SectionConfig. Section creation lists the existing names,
 * picks a name or id and appends only a header line, all between lock() and unlock(). Those two
 * take an flock on the file named by the lock token when one is set. The static helpers take no
 * lock of their own and run under the caller's.
 */
#include "base/option_map.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

#include "base/json_util.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "base/secret_value.h"
#include "base/section_config.h"
#include "base/unique_fd.h"

namespace OVRE {
namespace Backup {

// The whole private part is copied by copy construction and assignment, the lock token and
// descriptor included.
class OptionMapPrivate {
public:
    // Kept an object or null by the writers here; member() finds no key in anything else.
    Json::Value options;
    SectionInfo binding;
    std::string lockToken;
    // The descriptor of the held flock, -1 while no lock is held; only lock() and unlock() move it
    // between these states.
    int lockFd = -1;
};

const std::string OptionMap::SZK_SEC_GLOBAL = "global";
const std::string OptionMap::SZK_ID_MAX_SUBFIX = "id_max";

namespace {

// Prefix "repo_" and id 3 give "repo_3"; no separator is added.
std::string sectionName(const std::string& prefix, int id)
{
    return prefix + std::to_string(id);
}

// A section counts for a prefix when its name is longer and starts with it;
// its suffix value is atoi of the rest (0 without leading digits).
bool suffixOf(const std::string& name, const std::string& prefix, int& suffix)
{
    // With prefix "repo_": "repo_12" gives 12, "repo_x" gives 0, and "repo_" alone is refused
    // because the name must be longer than the prefix.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    suffix = atoi(name.c_str() + prefix.size());
    return true;
}

int maxSuffix(const std::list<std::string>& names, const std::string& prefix)
{
    // Starting at 0 means that no matching section, or only suffixes of 0 or below, yields 0, so
    // the next id is 1.
    int max = 0;
    for (const std::string& name : names) {
        int suffix = 0;
        if (suffixOf(name, prefix, suffix)) {
            max = std::max(max, suffix);
        }
    }
    return max;
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

// The header line of a section, as the section-config writer makes it; false
// for a name that would not read back as itself (a line break, a NUL).
bool headerLine(const std::string& name, std::string& line)
{
    char* text = nullptr;
    size_t size = 0;
    // Renders into memory so the writer's exact bytes are known before any file is touched.
    FILE* mem = open_memstream(&text, &size);
    if (!mem) {
        return false;
    }
    const bool ok = SectionConfig::writeSectionName(mem, name);
    // fclose completes the buffer; text and size are read only after it, and text is freed on both
    // paths.
    const bool closed = fclose(mem) == 0;
    if (ok && closed) {
        line.assign(text, size);
    }
    free(text);
    return ok && closed;
}

// Appends a section header. The line is made before the file is opened, so a
// refused name leaves no trace; a last line without its line end gets one
// first, so the header never runs into that line.
bool appendHeader(const std::string& file, const std::string& name)
{
    std::string line;
    if (!headerLine(name, line)) {
        return false;
    }
    // "a+" creates a missing file and sends every write to the end, while still allowing the read
    // of the last byte below.
    std::unique_ptr<FILE, FileCloser> fp(fopen(file.c_str(), "a+"));
    if (!fp) {
        OVRE_LOG_ERR("fopen: %m");
        return false;
    }
    // On an empty or new file the seek before the start fails, so no line break is added.
    if (fseek(fp.get(), -1, SEEK_END) == 0) {
        int last = fgetc(fp.get());
        if (last != EOF && last != '\n') {
            line.insert(0, "\n");
        }
    }
    const bool written = fwrite(line.data(), 1, line.size(), fp.get()) == line.size();
    // The stream is released so that fclose's result, which reports a failed flush of the buffered
    // write, decides the return.
    return fclose(fp.release()) == 0 && written;
}

// Options are a JSON object or null; keys of anything else are never looked at.
const Json::Value* member(const Json::Value& options, const std::string& key)
{
    // find takes begin and end pointers, so the key is matched over its full length, embedded NUL
    // bytes included.
    return options.isObject() ? options.find(key.data(), key.data() + key.size()) : nullptr;
}

}  // namespace

bool SectionInfo::bind(const std::string& file_, const std::string& prefixOrName, int id_)
{
    // The fields are set even when false is returned, so a failed bind still replaces file, name
    // and id.
    file = file_;
    id = id_;
    // By name when id < 0; otherwise ("repo_", 3) names "repo_3" and keeps 3 as the id.
    name = id_ < 0 ? prefixOrName : sectionName(prefixOrName, id_);
    return !file.empty() && !name.empty();
}

OptionMap::OptionMap() : d(new OptionMapPrivate) {}

OptionMap::OptionMap(const OptionMap& other) : d(new OptionMapPrivate(*other.d)) {}

OptionMap& OptionMap::operator=(const OptionMap& other)
{
    if (this != &other) {
        *d = *other.d;
    }
    return *this;
}

OptionMap::~OptionMap()
{
    delete d;
}

void OptionMap::optCloneTo(OptionMap& other) const
{
    other = *this;
}

std::string OptionMap::optToJsonString() const
{
    return Json::toString(d->options);
}

std::ostream& operator<<(std::ostream& os, const OptionMap& map)
{
    return os << map.optToJsonString();
}

bool OptionMap::optIsLoaded() const
{
    return d->binding.loaded;
}

std::string OptionMap::optString(const std::string& key, const std::string& def) const
{
    const Json::Value* v = member(d->options, key);
    // An absent key, or options that are not an object, gives def; a present value goes through
    // Json::asString, which may throw.
    return v ? Json::asString(*v) : def;
}

std::string OptionMap::optSecret(const std::string& key, const std::string& def) const
{
    const Json::Value* v = member(d->options, key);
    return v ? sdk_decode(Json::asString(*v)) : def;
}

int OptionMap::optInt(const std::string& key, int def) const
{
    const Json::Value* v = member(d->options, key);
    return v ? Json::asInt(*v) : def;
}

bool OptionMap::optBool(const std::string& key, bool def) const
{
    const Json::Value* v = member(d->options, key);
    return v ? Json::asBool(*v) : def;
}

bool OptionMap::optGet(const std::string& key, std::string& out, bool secret) const
{
    const Json::Value* v = member(d->options, key);
    if (!v) {
        return false;
    }
    out = secret ? sdk_decode(Json::asString(*v)) : Json::asString(*v);
    return true;
}

bool OptionMap::optGet(const std::string& key, char* buf, size_t size, bool secret) const
{
    const Json::Value* v = member(d->options, key);
    // Without secret only JSON strings pass, so a number under the key returns false here, while
    // the std::string overload would give its text.
    if (!v || !buf || (!secret && !v->isString())) {
        return false;
    }
    const std::string text = secret ? sdk_decode(Json::asString(*v)) : Json::asString(*v);
    // snprintf keeps at most size - 1 bytes, so a long value is cut short and true is still
    // returned.
    snprintf(buf, size, "%s", text.c_str());
    return true;
}

bool OptionMap::optGet(const std::string& key, int& out) const
{
    const Json::Value* v = member(d->options, key);
    if (!v) {
        return false;
    }
    out = Json::asInt(*v);
    return true;
}

bool OptionMap::optGet(const std::string& key, long long& out) const
{
    const Json::Value* v = member(d->options, key);
    if (!v) {
        return false;
    }
    out = Json::asInt64(*v);
    return true;
}

bool OptionMap::optGet(const std::string& key, bool& out) const
{
    const Json::Value* v = member(d->options, key);
    if (!v) {
        return false;
    }
    out = Json::asBool(*v);
    return true;
}

bool OptionMap::optGet(const std::string& key, Json::Value& out) const
{
    const Json::Value* v = member(d->options, key);
    if (!v) {
        return false;
    }
    out = *v;
    return true;
}

bool OptionMap::optGet(const std::string& key, std::list<std::string>& out) const
{
    const Json::Value* v = member(d->options, key);
    if (!v) {
        return false;
    }
    out.clear();
    // A scalar leaves out empty but still returns true, since the key exists.
    if (v->isArray() || v->isObject()) {
        for (const Json::Value& element : *v) {
            out.push_back(Json::asString(element));
        }
    }
    return true;
}

bool OptionMap::optSet(const std::string& key, const std::string& value, bool secret)
{
    // Secret values are stored in sdk_encode's form, so only optSecret or optGet with secret gives
    // them back as they were set.
    return optSet(key, Json::Value(secret ? sdk_encode(value) : value));
}

bool OptionMap::optSet(const std::string& key, const char* value, bool secret)
{
    // A null pointer is refused and leaves the options unchanged.
    if (!value) {
        return false;
    }
    return optSet(key, std::string(value), secret);
}

bool OptionMap::optSet(const std::string& key, int value)
{
    return optSet(key, Json::Value(value));
}

bool OptionMap::optSet(const std::string& key, long long value)
{
    return optSet(key, Json::Value(static_cast<Json::Int64>(value)));
}

bool OptionMap::optSet(const std::string& key, bool value)
{
    return optSet(key, Json::Value(value));
}

bool OptionMap::optSet(const std::string& key, const std::list<std::string>& value)
{
    // An empty list stores an empty array, not null.
    Json::Value array(Json::arrayValue);
    for (const std::string& item : value) {
        array.append(item);
    }
    return optSet(key, array);
}

bool OptionMap::optSet(const std::string& key, const Json::Value& value)
{
    // optLoadJsonString keeps the options an object or null.
    d->options[key] = value;
    return true;
}

bool OptionMap::optRemove(const std::string& key)
{
    if (!d->options.isObject()) {
        return false;
    }
    Json::Value removed;
    // removeMember is true when the key existed, and a null value counts as false: {"a":null}
    // loses "a" and returns false.
    return d->options.removeMember(key.data(), key.data() + key.size(), &removed) && !removed.isNull();
}

bool OptionMap::optClear()
{
    // clear keeps the value's type, so an object stays an empty object and null stays null;
    // lockToken and lockFd are untouched.
    d->options.clear();
    d->binding = SectionInfo();
    return true;
}

bool OptionMap::optLoadJsonString(const std::string& text)
{
    Json::Value parsed;
    // Anything but an object would make every later key lookup throw.
    if (!Json::fromString(parsed, text) || !(parsed.isObject() || parsed.isNull())) {
        return false;
    }
    // Parsed into a temporary and swapped in only on success, so bad text leaves the current
    // options as they were.
    d->options.swap(parsed);
    return true;
}

bool OptionMap::optAppendJsonString(const std::string& text)
{
    Json::Value parsed;
    // The parse result is ignored: whatever object fromString left in parsed is merged, and text
    // that is not an object changes nothing.
    Json::fromString(parsed, text);
    if (parsed.isObject()) {
        for (const std::string& name : parsed.getMemberNames()) {
            // A member of the text overwrites an existing one of the same name; other members
            // stay.
            d->options[name] = parsed[name];
        }
    }
    return true;
}

int OptionMap::optSectionGetId() const
{
    const SectionInfo& b = d->binding;
    // A binding by name keeps id -1, so the result is -1 both for it and for an unbound map.
    return !b.file.empty() && !b.name.empty() ? b.id : -1;
}

std::string OptionMap::optSectionGetName() const
{
    const SectionInfo& b = d->binding;
    return !b.file.empty() && !b.name.empty() ? b.name : std::string();
}

bool OptionMap::lock()
{
    // Without a token the lock does nothing and reports success, so such a map creates, saves and
    // removes without a lock.
    if (d->lockToken.empty()) {
        return true;
    }
    // A second lock() before unlock() fails instead of locking twice.
    if (d->lockFd >= 0) {
        OVRE_LOG_ERR("lock: file locked already. fd: [%d].", d->lockFd);
        return false;
    }
    UniqueFd fd(Path::createIpcLockFile(d->lockToken));
    if (!fd.valid()) {
        OVRE_LOG_ERR("lock: open lock token failed.");
        return false;
    }
    int rc;
    do {
        // An interrupted wait is retried; any other error gives up.
        rc = flock(fd.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        OVRE_LOG_ERR("lock: flock(LOCK_EX) failed. %m");
        return false;
    }
    // The descriptor moves into lockFd only once the lock is held.
    d->lockFd = fd.release();
    return true;
}

bool OptionMap::unlock()
{
    if (d->lockToken.empty()) {
        return true;
    }
    if (d->lockFd < 0) {
        OVRE_LOG_ERR("lock: file released already. fd: [%d].", d->lockFd);
        return false;
    }
    // On failure the descriptor stays in lockFd, so the lock still counts as held.
    if (flock(d->lockFd, LOCK_UN) != 0) {
        OVRE_LOG_ERR("unlock: flock(LOCK_UN) failed. %m");
        return false;
    }
    close(d->lockFd);
    d->lockFd = -1;
    return true;
}

bool OptionMap::setLockToken(const std::string& token)
{
    if (token.empty()) {
        OVRE_LOG_ERR("setLockToken: invalid parameter.");
        return false;
    }
    // The token cannot change while a lock under the old one is held, so unlock() releases the
    // file that lock() took.
    if (d->lockFd >= 0) {
        OVRE_LOG_ERR("setLockToken: file locked already. fd: [%d].", d->lockFd);
        return false;
    }
    d->lockToken = token;
    return true;
}

int OptionMap::optSectionGetUniqueId(const std::string& file, const std::string& prefix)
{
    std::list<std::string> names;
    int id;
    // Sections "global", "repo_1" and "repo_4" with prefix "repo_" give id 5; gaps are not reused.
    if (SectionConfig::listSection(file, names)) {
        id = maxSuffix(names, prefix) + 1;
    } else if (errno == ENOENT) {
        id = 1;
    } else {
        return -1;
    }
    // Only the header is written: the section exists in the file from here on, before any options
    // are saved to it.
    return appendHeader(file, sectionName(prefix, id)) ? id : -1;
}

bool OptionMap::optSectionCreateUniqueName(const std::string& file, const std::string& name)
{
    std::list<std::string> names;
    if (!SectionConfig::listSection(file, names) && errno != ENOENT) {
        OVRE_LOG_ERR("open[%s] failed, %m", file.c_str());
        return false;
    }
    // Only a match of the whole name counts, so "repo" does not block "repo_1".
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        return false;
    }
    return appendHeader(file, name);
}

bool OptionMap::optSectionCreateUniqueId(const std::string& file, const std::string& prefix, int id)
{
    std::list<int> ids;
    // A missing file lists no ids and passes; "repo_03" lists as 3 and so blocks id 3 as well.
    if (!optSectionListId(file, prefix, ids) || std::find(ids.begin(), ids.end(), id) != ids.end()) {
        return false;
    }
    return appendHeader(file, sectionName(prefix, id));
}

int OptionMap::optSectionGetIncreaseId(const std::string& file, const std::string& prefix)
{
    // Prefix "repo_" keeps its counter under "repo_id_max".
    const std::string counterKey = prefix + SZK_ID_MAX_SUBFIX;
    OptionMap global;
    int count = 0;
    // global carries no lock token, so its load, create and save take no lock of their own and run
    // under the caller's.
    if (global.optSectionLoad(file, SZK_SEC_GLOBAL, -1)) {
        try {
            count = global.optInt(counterKey, 0);
        } catch (const std::exception&) {
            // A damaged counter: the scan of the sections below still keeps ids unique.
            count = 0;
        }
    } else if (errno == ENOENT) {
        // A missing global section is created so that the counter can be saved below; a failure
        // here is only logged.
        if (!global.optSectionCreate(file, SZK_SEC_GLOBAL, false)) {
            OVRE_LOG_ERR("create global section for [%s] failed %m", file.c_str());
        }
    }

    std::list<std::string> names;
    if (SectionConfig::listSection(file, names)) {
        // The larger of the counter and the scan wins: counter 7 with sections up to "repo_3"
        // gives id 8, and counter 2 with "repo_5" present gives 6.
        count = std::max(count, maxSuffix(names, prefix));
    } else if (errno != ENOENT) {
        return -1;
    }

    const int id = count + 1;
    if (!appendHeader(file, sectionName(prefix, id))) {
        return -1;
    }
    // The counter is saved only after the header is appended; a failed save is only logged and the
    // id is still returned.
    global.optSet(counterKey, id);
    if (!global.optSectionSave()) {
        OVRE_LOG_ERR("save [%s] id_max [%d] failed %m", file.c_str(), id);
    }
    return id;
}

bool OptionMap::optSectionCreate(const std::string& file, const std::string& prefixOrName, bool uniqueId)
{
    // A loaded map is refused, and the lock is taken before any listing, so two holders of one
    // token cannot pick the same id.
    if (d->binding.loaded || file.empty() || prefixOrName.empty() || !lock()) {
        return false;
    }
    int id = -1;
    if (uniqueId) {
        id = optSectionGetUniqueId(file, prefixOrName);
        if (id <= 0) {
            unlock();
            return false;
        }
    } else if (!optSectionCreateUniqueName(file, prefixOrName)) {
        unlock();
        return false;
    }
    // The section is already in the file, so a failed unlock returns false without binding while
    // the section stays.
    return unlock() && d->binding.bind(file, prefixOrName, id);
}

bool OptionMap::optSectionCreate(const std::string& file, const std::string& prefix, int id)
{
    if (id <= 0 || d->binding.loaded || file.empty() || prefix.empty() || !lock()) {
        return false;
    }
    const bool created = optSectionCreateUniqueId(file, prefix, id);
    const bool unlocked = unlock();
    return created && unlocked && d->binding.bind(file, prefix, id);
}

bool OptionMap::optSectionCreateIncreaseId(const std::string& file, const std::string& prefix)
{
    if (d->binding.loaded || file.empty() || prefix.empty() || !lock()) {
        return false;
    }
    const int id = optSectionGetIncreaseId(file, prefix);
    const bool unlocked = unlock();
    return id > 0 && unlocked && d->binding.bind(file, prefix, id);
}

bool OptionMap::optSectionLoad(const std::string& file, const std::string& prefixOrName, int id)
{
    // Options and binding are reset first, so any failure leaves the map empty and not loaded; a
    // failed read still leaves it bound.
    d->options.clear();
    d->binding = SectionInfo();
    if (!d->binding.bind(file, prefixOrName, id)) {
        OVRE_LOG_ERR("invalid sec [%s][%s]", file.c_str(), prefixOrName.c_str());
        return false;
    }
    Json::Value loaded;
    if (!SectionConfig::loadSection(file, d->binding.name, loaded)) {
        return false;
    }
    // A deep copy through the text, as every other map built from JSON text.
    Json::Value copy;
    Json::fromString(copy, Json::toString(loaded));
    d->options.swap(copy);
    d->binding.loaded = true;
    return true;
}

bool OptionMap::optSectionSave()
{
    // Needs only a binding, not a load, so a section just created can save the options set since.
    if (optSectionGetName().empty()) {
        OVRE_LOG_ERR("not bind before save");
        return false;
    }
    if (!lock()) {
        return false;
    }
    if (!SectionConfig::updateSection(d->binding.file, d->binding.name, d->options, false)) {
        // Logged before unlock so that %m reports the update's errno, not one left by unlocking.
        OVRE_LOG_ERR("update section failed, %m");
        unlock();
        return false;
    }
    return unlock();
}

bool OptionMap::optSectionExport(const std::string& file, const std::string& name, bool create) const
{
    if (!SectionConfig::updateSection(file, name, d->options, create)) {
        OVRE_LOG_ERR("update section failed, %m");
        return false;
    }
    return true;
}

bool OptionMap::optSectionRemove()
{
    if (optSectionGetName().empty()) {
        OVRE_LOG_ERR("not bind before remove");
        return false;
    }
    if (!lock()) {
        return false;
    }
    // Binding and options are kept after a removal.
    if (!SectionConfig::removeSection(d->binding.file, d->binding.name)) {
        OVRE_LOG_ERR("remove sec failed, %m");
        unlock();
        return false;
    }
    return unlock();
}

bool OptionMap::optSectionListId(const std::string& file, const std::string& prefix, std::list<int>& ids)
{
    // Cleared first, so a missing file yields an empty list and success.
    ids.clear();
    std::list<std::string> names;
    if (!SectionConfig::listSection(file, names)) {
        if (errno == ENOENT) {
            return true;
        }
        OVRE_LOG_ERR("open[%s] failed, %m", file.c_str());
        return false;
    }
    for (const std::string& name : names) {
        int suffix = 0;
        if (suffixOf(name, prefix, suffix)) {
            // Suffixes come in the order listSection gives the names, and "repo_3" and "repo_03"
            // both give 3.
            ids.push_back(suffix);
        }
    }
    return true;
}

bool OptionMap::optSectionListName(const std::string& file, std::list<std::string>& names)
{
    // A missing file empties names and counts as success; any other failure is logged and returns
    // false.
    if (SectionConfig::listSection(file, names)) {
        return true;
    }
    if (errno == ENOENT) {
        names.clear();
        return true;
    }
    OVRE_LOG_ERR("open[%s] failed, %m", file.c_str());
    return false;
}

}  // namespace Backup
}  // namespace OVRE
