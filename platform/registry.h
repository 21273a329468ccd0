#pragma once
// The per-user registry: keys with backslash-separated paths ("Software\Varto\Orvi\Settings")
// holding typed values, kept in one file under UserConfigDir().
//
// Every change rewrites the file atomically (temporary file, fsync, rename) with mode 0600
// in a 0700 folder. The file ends in a checksum; before a change replaces the file, the
// previous good file is kept beside it ("<file>.bak"). A file that is torn or corrupt is
// never taken as empty: the store falls back to the last good copy, and the damaged file
// is kept as "<file>.corrupt" for inspection.
//
// Key paths and value names compare case-insensitively (ASCII), as the other platform's
// registry does; they keep the spelling they were created with. Values are raw bytes with
// a type, stored the way the other platform stores them: REG_SZ as UTF-16LE with its
// terminating NUL, REG_DWORD as 4 bytes little-endian. Values have no length limit.
//
// Safe to call from any thread and from several processes of the same user (a lock file
// serialises the read-modify-write of a change).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/winmsg.h"

namespace orvi {

// Value types, numbered as the other platform numbers them.
constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;
constexpr std::uint32_t REG_MULTI_SZ = 7;
constexpr std::uint32_t REG_QWORD = 11;

// Result codes of the registry calls: ERROR_* of platform/winmsg.h (ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND for no such key or value, ERROR_ACCESS_DENIED when the store cannot
// be written, ERROR_INVALID_PARAMETER for an empty or malformed key path, ERROR_MORE_DATA
// when the value is larger than the caller's buffer).

struct RegValue {
    std::uint32_t type = REG_NONE;
    std::string bytes;  // raw value bytes

    static RegValue String(std::string_view utf8);  // REG_SZ, UTF-16LE + NUL
    static RegValue Dword(std::uint32_t v);
    static RegValue Qword(std::uint64_t v);
    static RegValue Binary(std::string_view bytes);
    // The UTF-8 text of a REG_SZ / REG_EXPAND_SZ value: the UTF-16 units up to the first
    // NUL. Empty for other types.
    std::string AsString() const;
    // The first 4 bytes as a little-endian number (fewer bytes are zero-extended).
    std::uint32_t AsDword() const;
};

class Registry {
public:
    // The store in the given file.
    explicit Registry(std::string filePath);
    // The current user's store: DefaultFilePath() resolved now.
    static Registry User();
    // UserConfigDir()/registry.
    static std::string DefaultFilePath();

    const std::string& FilePath() const { return filePath_; }

    // ERROR_SUCCESS when the key exists, else ERROR_FILE_NOT_FOUND.
    long OpenKey(std::string_view keyPath) const;
    // Creates the key and every missing parent; ERROR_SUCCESS when it exists afterwards.
    long CreateKey(std::string_view keyPath);
    // Removes the key with its values and sub-keys.
    long DeleteKey(std::string_view keyPath);

    // Reads a value. ERROR_FILE_NOT_FOUND when the key or the value is missing.
    long QueryValue(std::string_view keyPath, std::string_view name, RegValue& out) const;
    // Stores a value in an existing key (ERROR_FILE_NOT_FOUND when the key is missing).
    long SetValue(std::string_view keyPath, std::string_view name, const RegValue& value);
    long DeleteValue(std::string_view keyPath, std::string_view name);
    // The values of a key, in the order they were first written.
    long EnumValues(std::string_view keyPath, std::vector<std::pair<std::string, RegValue>>& out) const;
    // The names of a key's direct sub-keys.
    long EnumKeys(std::string_view keyPath, std::vector<std::string>& out) const;

    // Conveniences: the key is created when missing.
    bool SetString(std::string_view keyPath, std::string_view name, std::string_view utf8);
    bool SetDword(std::string_view keyPath, std::string_view name, std::uint32_t v);
    bool SetBinary(std::string_view keyPath, std::string_view name, std::string_view bytes);
    // The value's text / number, or the fallback when missing or of another type.
    std::string GetString(std::string_view keyPath, std::string_view name, std::string_view fallback = {}) const;
    std::uint32_t GetDword(std::string_view keyPath, std::string_view name, std::uint32_t fallback = 0) const;

private:
    std::string filePath_;
};

}  // namespace orvi
