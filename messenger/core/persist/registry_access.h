#pragma once
// The messenger's registry access: one key wrapper and four small functions over it.
// Readers never create keys and fall back to a default; writers create the whole key
// chain ("Software\Varto", "Software\Varto\Orvi", the key) on first use.

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace orvi {

// Key paths of the messenger (single backslashes in the store).
inline constexpr const char* kRegVarto = "Software\\Varto";
inline constexpr const char* kRegOrvi = "Software\\Varto\\Orvi";
inline constexpr const char* kRegAccount = "Software\\Varto\\Orvi\\Account";
inline constexpr const char* kRegSettings = "Software\\Varto\\Orvi\\Settings";
inline constexpr const char* kRegMainRect = "Software\\Varto\\Orvi\\MainRect";
inline constexpr const char* kRegChatRect = "Software\\Varto\\Orvi\\ChatRect";

// One open key of the current user's registry.
class CRegistryEx {
public:
    CRegistryEx() = default;
    virtual ~CRegistryEx();

    // Opens the key; stores the path and the result, clears value type and size.
    bool Open(const std::string& keyPath);
    void Close();
    bool IsOpen() const { return open_; }

    // Reads a REG_SZ (or any value) as text: the characters up to the first NUL. Values
    // of any length. Records result, type and size; false on any failure.
    bool ReadString(const std::string& name, std::string& out);
    // Reads up to 4 bytes of the value whatever its type (a longer value fails).
    bool ReadDword(const std::string& name, std::uint32_t& out);
    bool ReadValue(const std::string& name, RegValue& out);
    bool WriteString(const std::string& name, const std::string& utf8);
    bool WriteDword(const std::string& name, std::uint32_t value);
    bool WriteValue(const std::string& name, const RegValue& value);
    bool DeleteValue(const std::string& name);

    long LastResult() const { return lastResult_; }
    std::uint32_t ValueType() const { return valueType_; }
    std::uint32_t ValueSize() const { return valueSize_; }
    const std::string& KeyPath() const { return keyPath_; }

private:
    long lastResult_ = ERROR_SUCCESS;
    std::uint32_t valueType_ = REG_NONE;
    std::uint32_t valueSize_ = 0;
    bool open_ = false;
    std::string keyPath_;
};

// Creates "Software\Varto", "Software\Varto\Orvi" and the key when they cannot be opened.
void EnsureRegKeyChain(const std::string& keyPath);
// The value's first 4 bytes whatever its type; the default when the key or value is
// missing or the value is longer than 4 bytes.
std::uint32_t ReadRegDword(const std::string& keyPath, const std::string& name, std::uint32_t defaultValue);
// The value's text; empty when the key or the value is missing.
std::string ReadRegString(const std::string& keyPath, const std::string& name);
// Store the value, creating the key chain when needed; nothing is reported.
void WriteRegDword(const std::string& keyPath, const std::string& name, std::uint32_t value);
void WriteRegString(const std::string& keyPath, const std::string& name, const std::string& utf8);

}  // namespace orvi
