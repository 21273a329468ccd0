/*
 * Gives access to the current user's registry through a key object whose open state is just a flag
 * and a path: each operation hands the stored path to Registry::User() again, so no handle is held
 * between calls. The typed reads and writes are thin layers over ReadValue and WriteValue, which
 * refuse to run until Open has succeeded. The free functions build a short-lived key object per
 * call; readers turn a failure into a default or an empty text, and writers create the key chain
 * when the first open fails, then try once more.
 */
#include "messenger/core/persist/registry_access.h"

namespace orvi {

CRegistryEx::~CRegistryEx() { Close(); }

bool CRegistryEx::Open(const std::string& keyPath) {
    keyPath_ = keyPath;
    valueType_ = REG_NONE;
    valueSize_ = 0;
    lastResult_ = Registry::User().OpenKey(keyPath);
    open_ = lastResult_ == ERROR_SUCCESS;
    return open_;
}

// Only the flag changes, so the path, last result, value type and size can still be asked for
// afterwards.
void CRegistryEx::Close() { open_ = false; }

bool CRegistryEx::ReadValue(const std::string& name, RegValue& out) {
    if (!open_) {
        lastResult_ = ERROR_INVALID_PARAMETER;
        return false;
    }
    // Queried into a local, so a failed read leaves out and the recorded type and size as they
    // were.
    RegValue v;
    lastResult_ = Registry::User().QueryValue(keyPath_, name, v);
    if (lastResult_ != ERROR_SUCCESS) return false;
    valueType_ = v.type;
    valueSize_ = static_cast<std::uint32_t>(v.bytes.size());
    out = std::move(v);
    return true;
}

// Only the local copy is relabelled as text; ValueType() still tells the stored type.
bool CRegistryEx::ReadString(const std::string& name, std::string& out) {
    RegValue v;
    if (!ReadValue(name, v)) return false;
    // Any type is read as UTF-16 text up to the first NUL.
    v.type = REG_SZ;
    out = v.AsString();
    return true;
}

bool CRegistryEx::ReadDword(const std::string& name, std::uint32_t& out) {
    RegValue v;
    if (!ReadValue(name, v)) return false;
    // ReadValue has already recorded the size: for an 8-byte value this fails with ERROR_MORE_DATA
    // while ValueSize() says 8.
    if (v.bytes.size() > 4) {
        lastResult_ = ERROR_MORE_DATA;
        return false;
    }
    out = v.AsDword();
    return true;
}

bool CRegistryEx::WriteValue(const std::string& name, const RegValue& value) {
    if (!open_) {
        lastResult_ = ERROR_INVALID_PARAMETER;
        return false;
    }
    Registry reg = Registry::User();
    lastResult_ = reg.SetValue(keyPath_, name, value);
    return lastResult_ == ERROR_SUCCESS;
}

bool CRegistryEx::WriteString(const std::string& name, const std::string& utf8) {
    return WriteValue(name, RegValue::String(utf8));
}

bool CRegistryEx::WriteDword(const std::string& name, std::uint32_t value) {
    return WriteValue(name, RegValue::Dword(value));
}

bool CRegistryEx::DeleteValue(const std::string& name) {
    if (!open_) {
        lastResult_ = ERROR_INVALID_PARAMETER;
        return false;
    }
    Registry reg = Registry::User();
    lastResult_ = reg.DeleteValue(keyPath_, name);
    return lastResult_ == ERROR_SUCCESS;
}

void EnsureRegKeyChain(const std::string& keyPath) {
    Registry reg = Registry::User();
    // Parents come before the key. A key that opens is left alone.
    for (const std::string& k : {std::string(kRegVarto), std::string(kRegOrvi), keyPath}) {
        if (reg.OpenKey(k) != ERROR_SUCCESS) reg.CreateKey(k);
    }
}

std::uint32_t ReadRegDword(const std::string& keyPath, const std::string& name, std::uint32_t defaultValue) {
    CRegistryEx key;
    if (!key.Open(keyPath)) return defaultValue;
    std::uint32_t v = 0;
    if (!key.ReadDword(name, v)) return defaultValue;
    return v;
}

std::string ReadRegString(const std::string& keyPath, const std::string& name) {
    CRegistryEx key;
    std::string out;
    if (!key.Open(keyPath) || !key.ReadString(name, out)) return {};
    return out;
}

namespace {

void WriteRegValue(const std::string& keyPath, const std::string& name, const RegValue& value) {
    CRegistryEx key;
    if (!key.Open(keyPath)) {
        EnsureRegKeyChain(keyPath);
        if (!key.Open(keyPath)) return;
    }
    key.WriteValue(name, value);
}

}  // namespace

void WriteRegDword(const std::string& keyPath, const std::string& name, std::uint32_t value) {
    WriteRegValue(keyPath, name, RegValue::Dword(value));
}

void WriteRegString(const std::string& keyPath, const std::string& name, const std::string& utf8) {
    WriteRegValue(keyPath, name, RegValue::String(utf8));
}

}  // namespace orvi
