#pragma once
// The carrier of every option of the system: a JSON object of named values
// with typed readers and writers, bound to one section of a section-config
// file to be loaded from, saved to or removed from it. Values read leniently
// (a number stored as text reads back as a number). Secret values are kept in
// the scrambled stored form of secret_value.h.
//
// Sections are created by name, by a caller-chosen id or by the next id of a
// prefix ("repo_" and 3 name the section "repo_3"); the counter of a prefix is
// the key prefix + "id_max" in the section "global" of the same file.
//
// A lock token names an inter-process lock around every creation, save and
// removal. This system has no lock files, so a map that carries a token
// refuses all of them and leaves the file untouched.

#include <list>
#include <ostream>
#include <string>

#include <json/json.h>

namespace OVRE {
namespace Backup {

struct SectionInfo {
    bool loaded = false;
    std::string file;
    std::string name;
    int id = -1;  // set when bound by prefix and id

    // Binds by name (id < 0) or by prefix and id; true when file and name are not empty.
    bool bind(const std::string& file, const std::string& prefixOrName, int id);
};

class OptionMapPrivate;

class OptionMap {
public:
    static const std::string SZK_SEC_GLOBAL;     // "global"
    static const std::string SZK_ID_MAX_SUBFIX;  // "id_max"

    OptionMap();
    OptionMap(const OptionMap& other);
    OptionMap& operator=(const OptionMap& other);
    ~OptionMap();

    // Copies options, binding, lock token and lock descriptor.
    void optCloneTo(OptionMap& other) const;
    // The compact JSON text of the options; "null" for a new map.
    std::string optToJsonString() const;
    bool optIsLoaded() const;

    // Reads: the default (or false) when the key is absent. Conversion errors of
    // the lenient JSON conversions (std::runtime_error) pass through.
    std::string optString(const std::string& key, const std::string& def = std::string()) const;
    std::string optSecret(const std::string& key, const std::string& def = std::string()) const;
    int optInt(const std::string& key, int def = 0) const;
    bool optBool(const std::string& key, bool def = false) const;
    bool optGet(const std::string& key, std::string& out, bool secret = false) const;
    // Copies at most size - 1 bytes and a NUL; without `secret` the value must be a JSON string.
    bool optGet(const std::string& key, char* buf, size_t size, bool secret = false) const;
    bool optGet(const std::string& key, int& out) const;
    bool optGet(const std::string& key, long long& out) const;
    bool optGet(const std::string& key, bool& out) const;
    bool optGet(const std::string& key, Json::Value& out) const;
    // Every element (or member value) as text, in order; nothing for a scalar.
    bool optGet(const std::string& key, std::list<std::string>& out) const;

    // Writes turn null options into an object.
    bool optSet(const std::string& key, const std::string& value, bool secret = false);
    bool optSet(const std::string& key, const char* value, bool secret = false);
    bool optSet(const std::string& key, int value);
    bool optSet(const std::string& key, long long value);
    bool optSet(const std::string& key, bool value);
    bool optSet(const std::string& key, const std::list<std::string>& value);
    bool optSet(const std::string& key, const Json::Value& value);
    // True when a value other than null was removed.
    bool optRemove(const std::string& key);
    // Empties the options and unbinds; the lock token stays.
    bool optClear();
    // Replaces the options by a JSON object (or null); the binding stays.
    bool optLoadJsonString(const std::string& text);
    // Copies every member of the parsed text into the options; always true.
    bool optAppendJsonString(const std::string& text);

    int optSectionGetId() const;
    std::string optSectionGetName() const;
    // With uniqueId, a new section of the prefix with the next free suffix;
    // without, the section of that name unless it exists.
    bool optSectionCreate(const std::string& file, const std::string& prefixOrName, bool uniqueId);
    // The section of the prefix and id unless that id is in use; id > 0.
    bool optSectionCreate(const std::string& file, const std::string& prefix, int id);
    // The section of the prefix and the next id of the prefix's counter.
    bool optSectionCreateIncreaseId(const std::string& file, const std::string& prefix);
    // Binds (by id when id >= 0, else by name) and loads; errno ENOENT tells a
    // missing file or section, and the map then stays bound but not loaded.
    bool optSectionLoad(const std::string& file, const std::string& prefixOrName, int id = -1);
    bool optSectionSave();
    // Writes the options as the section `name` of any file; no lock, binding untouched.
    bool optSectionExport(const std::string& file, const std::string& name, bool create) const;
    bool optSectionRemove();
    static bool optSectionListId(const std::string& file, const std::string& prefix, std::list<int>& ids);
    static bool optSectionListName(const std::string& file, std::list<std::string>& names);
    bool setLockToken(const std::string& token);

private:
    bool lock();
    bool unlock();
    static int optSectionGetUniqueId(const std::string& file, const std::string& prefix);
    static bool optSectionCreateUniqueName(const std::string& file, const std::string& name);
    static bool optSectionCreateUniqueId(const std::string& file, const std::string& prefix, int id);
    static int optSectionGetIncreaseId(const std::string& file, const std::string& prefix);

    OptionMapPrivate* d;
};

std::ostream& operator<<(std::ostream& os, const OptionMap& map);

}  // namespace Backup
}  // namespace OVRE
