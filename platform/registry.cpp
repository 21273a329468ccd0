/*
 * Keeps a tree of typed values in one text file that ends with a checksum. No content is cached:
 * every Registry call loads the file afresh, so changes by other processes are seen. Queries go
 * through Read, which takes no lock, as the file is replaced by a rename and a reader gets either
 * the old or the new content. Changes go through Modify, which takes a process mutex and a lock
 * file, loads the store, runs the caller's function on it and writes it back. If the main file
 * fails its check, the ".bak" copy is loaded instead.
 */
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/paths.h"
#include "platform/text.h"

namespace orvi {

// ---------------------------------------------------------------------------------------
// RegValue

RegValue RegValue::String(std::string_view utf8) {
    // The text is stored as UTF-16, low byte first, with a two-byte zero at the end that counts as
    // part of the bytes. "A" becomes 41 00 00 00.
    RegValue v;
    v.type = REG_SZ;
    std::u16string u = Utf8ToUtf16(utf8);
    v.bytes.reserve((u.size() + 1) * 2);
    for (char16_t c : u) {
        v.bytes.push_back(static_cast<char>(c & 0xff));
        v.bytes.push_back(static_cast<char>((c >> 8) & 0xff));
    }
    v.bytes.append(2, '\0');
    return v;
}

RegValue RegValue::Dword(std::uint32_t x) {
    RegValue v;
    v.type = REG_DWORD;
    // The low byte comes first whatever the machine's own order: 0x01020304 is stored as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) v.bytes.push_back(static_cast<char>((x >> (8 * i)) & 0xff));
    return v;
}

RegValue RegValue::Qword(std::uint64_t x) {
    RegValue v;
    v.type = REG_QWORD;
    for (int i = 0; i < 8; ++i) v.bytes.push_back(static_cast<char>((x >> (8 * i)) & 0xff));
    return v;
}

RegValue RegValue::Binary(std::string_view bytes) {
    RegValue v;
    v.type = REG_BINARY;
    // The length is passed along, so zero bytes inside the data are kept.
    v.bytes.assign(bytes.data(), bytes.size());
    return v;
}

std::string RegValue::AsString() const {
    // Any other type gives an empty text, which looks the same as a stored empty string. Callers
    // that must tell them apart check the type first, as GetString does.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    std::u16string u;
    // Reading stops at the first zero unit, and an odd byte at the end is ignored, so data without
    // a terminator is accepted too.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (c == 0) break;
        u.push_back(c);
    }
    return Utf16ToUtf8(u);
}

std::uint32_t RegValue::AsDword() const {
    std::uint32_t x = 0;
    // The type is not checked. Missing bytes count as zero and bytes after the fourth are ignored.
    // The cast to unsigned char stops a byte such as 0xff from spreading its sign into the higher
    // bits.
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        x |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return x;
}

// ---------------------------------------------------------------------------------------
// The store's content and its file form

namespace {

// Parse wants this exact first line, so changing the text makes existing files count as damaged.
constexpr const char* kHeader = "ORVI-REGISTRY 1";
constexpr const char* kChecksumTag = "#sha256=";

// Only A to Z are folded. Key and value names that differ in the case of other letters, such as
// accented ones, are different names.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// "a\b\c" with no empty parts; leading and trailing separators are dropped. False for a
// path with an empty part in the middle.
bool NormaliseKeyPath(std::string_view in, std::string& out) {
    while (!in.empty() && in.front() == '\\') in.remove_prefix(1);
    while (!in.empty() && in.back() == '\\') in.remove_suffix(1);
    // The ends are trimmed by now, so a double separator can only be in the middle. "\a\b\"
    // becomes "a\b", "a\\b" is refused, and an empty path or bare separators mean the root.
    if (in.find("\\\\") != std::string_view::npos) return false;
    out.assign(in.data(), in.size());
    return true;
}

// One key with its full path, not just its last part. Spelling is kept as first written, and
// values stay in the order they were added.
struct Key {
    std::string path;
    std::vector<std::pair<std::string, RegValue>> values;
};

// All keys sit in one flat list, and the tree exists only in their paths. A pointer from Find or
// Root is good only until a key is added or the list is replaced.
struct Store {
    std::vector<Key> keys;  // the root is implicit

    Key* Find(std::string_view path) {
        // Compares without ASCII case, so two keys cannot differ in case alone as long as every
        // addition asks here first.
        for (auto& k : keys)
            if (EqualsNoCase(k.path, path)) return &k;
        return nullptr;
    }
    bool Exists(std::string_view path) { return path.empty() || Find(path) != nullptr; }
    // Creates the key and its parents.
    void Create(const std::string& path) {
        if (path.empty()) return;
        std::size_t pos = 0;
        while (true) {
            std::size_t sep = path.find('\\', pos);
            // Each round takes a longer piece from the start: "a\b\c" gives "a", "a\b" and
            // "a\b\c". Pieces already there are left alone, so their values survive.
            std::string part = path.substr(0, sep);
            if (!Find(part)) keys.push_back(Key{part, {}});
            if (sep == std::string::npos) break;
            pos = sep + 1;
        }
    }
    Key* Root() {
        // The root gets an entry only once it has to hold a value. Its path is empty.
        Key* k = Find("");
        if (!k) {
            keys.push_back(Key{"", {}});
            k = &keys.back();
        }
        return k;
    }
};

// Line breaks must never appear raw, since Parse splits the file at every newline before it looks
// at quotes.
std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    // The unsigned type matters: as signed numbers, the bytes of non-ASCII UTF-8 would be below
    // 0x20 and be escaped. They are written unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Four characters such as \x1f and the terminating zero fill the buffer
                    // exactly.
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted, escaped text at s[pos]; pos moves past the closing quote.
bool Unescape(std::string_view s, std::size_t& pos, std::string& out) {
    // On false, out may hold a part of the text and pos may have moved, so the result must be
    // dropped.
    out.clear();
    if (pos >= s.size() || s[pos] != '"') return false;
    ++pos;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (pos >= s.size()) return false;
        char e = s[pos++];
        switch (e) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x': {
                // Two hex digits must follow, so that both reads below stay inside the text.
                if (pos + 2 > s.size()) return false;
                int h = HexDigit(s[pos]), l = HexDigit(s[pos + 1]);
                if (h < 0 || l < 0) return false;
                out.push_back(static_cast<char>(h * 16 + l));
                pos += 2;
                break;
            }
            default: return false;
        }
    }
    // The text ended without a closing quote.
    return false;
}

std::string ToHex(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

bool FromHex(std::string_view hex, std::string& out) {
    // Two digits make one byte, so an odd count is refused. An empty text is valid and gives no
    // bytes.
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int h = HexDigit(hex[i]), l = HexDigit(hex[i + 1]);
        if (h < 0 || l < 0) return false;
        out.push_back(static_cast<char>(h * 16 + l));
    }
    return true;
}

std::string Sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    return ToHex(std::string_view(reinterpret_cast<const char*>(md), len));
}

// True when a REG_SZ's bytes are exactly what RegValue::String makes of their text, so
// the text form keeps them unchanged.
bool IsCleanString(const RegValue& v) {
    if (v.type != REG_SZ) return false;
    if (v.bytes.size() < 2 || v.bytes.size() % 2 != 0) return false;
    // A string with a zero unit inside, or without its terminator, does not come back the same and
    // is written as hex instead.
    return RegValue::String(v.AsString()).bytes == v.bytes;
}

std::string Serialise(const Store& st) {
    std::string body = kHeader;
    body += '\n';
    for (const auto& k : st.keys) {
        body += '[';
        body += Escape(k.path);
        body += "]\n";
        for (const auto& [name, v] : k.values) {
            body += Escape(name);
            body += '=';
            // The readable forms are used only when they give back the same bytes. Everything
            // else, such as REG_EXPAND_SZ or a REG_DWORD of the wrong size, is written as hex with
            // its type number in decimal.
            if (IsCleanString(v)) {
                body += "sz:";
                body += Escape(v.AsString());
            } else if (v.type == REG_DWORD && v.bytes.size() == 4) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v.AsDword());
                body += buf;
            } else {
                body += "hex(" + std::to_string(v.type) + "):" + ToHex(v.bytes);
            }
            body += '\n';
        }
    }
    // The sum covers the header and every line up to the tag, including the last newline.
    std::string sum = Sha256Hex(body);
    return body + kChecksumTag + sum + "\n";
}

// False when the text is not a complete store with a matching checksum.
bool Parse(const std::string& text, Store& st) {
    // Parse fills st as it goes, so after a false result st may hold some of the keys. A new call
    // starts empty again.
    st.keys.clear();
    // The last tag is the one that counts, because a value may contain the same text. It must
    // start a line.
    std::size_t tag = text.rfind(kChecksumTag);
    if (tag == std::string::npos || (tag > 0 && text[tag - 1] != '\n')) return false;
    std::string_view body(text.data(), tag);
    std::string_view sumLine(text.data() + tag + std::strlen(kChecksumTag),
                             text.size() - tag - std::strlen(kChecksumTag));
    // The final newline shows that the sum line was written to its end. Anything added after it
    // becomes part of the sum and fails the comparison.
    if (sumLine.empty() || sumLine.back() != '\n') return false;
    sumLine.remove_suffix(1);
    // Compared as text, so the digits must be in lower case, as ToHex writes them.
    if (sumLine != Sha256Hex(body)) return false;

    std::size_t pos = 0;
    bool first = true;
    Key* current = nullptr;
    while (pos < body.size()) {
        std::size_t eol = body.find('\n', pos);
        if (eol == std::string_view::npos) return false;
        std::string_view line = body.substr(pos, eol - pos);
        pos = eol + 1;
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line[0] == '[') {
            std::size_t p = 1;
            std::string path;
            // After Unescape, p stands on the character behind the closing quote, which must be
            // "]" and the last one in the line.
            if (!Unescape(line, p, path) || p + 1 != line.size() || line[p] != ']') return false;
            // A key listed twice, even in different case, makes the whole file invalid.
            if (st.Find(path)) return false;
            st.keys.push_back(Key{path, {}});
            // Taken anew after each push_back, which may move the keys in memory.
            current = &st.keys.back();
            continue;
        }
        // A value line before the first key line has no owner.
        if (!current) return false;
        std::size_t p = 0;
        std::string name;
        if (!Unescape(line, p, name) || p >= line.size() || line[p] != '=') return false;
        std::string_view rest = line.substr(p + 1);
        RegValue v;
        if (rest.substr(0, 3) == "sz:") {
            std::size_t q = 3;
            std::string text8;
            if (!Unescape(rest, q, text8) || q != rest.size()) return false;
            v = RegValue::String(text8);
        } else if (rest.substr(0, 6) == "dword:") {
            std::string raw;
            // Six characters of prefix and eight digits make 14.
            if (rest.size() != 14 || !FromHex(rest.substr(6), raw)) return false;
            std::uint32_t x = 0;
            // The digits have the high byte first, unlike the stored bytes. "dword:0000000a" is
            // read as 00 00 00 0a, giving 10, and Dword stores it as 0a 00 00 00.
            for (unsigned char c : raw) x = (x << 8) | c;
            v = RegValue::Dword(x);
        } else if (rest.substr(0, 4) == "hex(") {
            std::size_t close = rest.find("):");
            // The type number starts at position 4, so a bracket closing there means it is
            // missing. In "hex(3):00ff" it closes at 5, giving type 3 and the bytes 00 ff.
            if (close == std::string_view::npos || close == 4) return false;
            std::uint64_t type = 0;
            for (char c : rest.substr(4, close - 4)) {
                // Testing the size before each multiplication keeps the 64-bit number from
                // overflowing on a long row of digits. The test after the loop catches the last
                // digit.
                if (c < '0' || c > '9' || type > 0xffffffffULL) return false;
                type = type * 10 + static_cast<unsigned>(c - '0');
            }
            if (type > 0xffffffffULL) return false;
            v.type = static_cast<std::uint32_t>(type);
            if (!FromHex(rest.substr(close + 2), v.bytes)) return false;
        } else {
            return false;
        }
        current->values.emplace_back(std::move(name), std::move(v));
    }
    // A body without any line has no header and is refused.
    return !first;
}

// One mutex serves every store in the process, so threads that change different files wait for
// each other too.
std::mutex& ProcessMutex() {
    static std::mutex m;
    return m;
}

// Modify acts on the difference: Ok refreshes the ".bak" copy, FellBack and Corrupt set the
// damaged file aside, and Missing does neither.
enum class LoadResult { Missing, Ok, FellBack, Corrupt };

// Loads the store: the main file, or the last good copy when the main file is damaged.
LoadResult LoadStore(const std::string& file, Store& st, std::string* mainText = nullptr) {
    std::string local;
    // The caller gets the raw text of the main file even when it does not parse, as Modify may
    // have to save it under another name.
    std::string& text = mainText ? *mainText : local;
    if (!ReadFile(file, text)) {
        st.keys.clear();
        // The ".bak" copy is not tried here. It stands in only for a main file that was read but
        // failed its check.
        return LoadResult::Missing;
    }
    if (Parse(text, st)) return LoadResult::Ok;
    std::string bak;
    if (ReadFile(file + ".bak", bak) && Parse(bak, st)) return LoadResult::FellBack;
    st.keys.clear();
    return LoadResult::Corrupt;
}

// Holds the cross-process lock of a store while a change is made.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        // O_CLOEXEC matters because the lock lasts while any copy of the descriptor is open, and a
        // started program would otherwise inherit one.
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);  // releases the lock
    }
    bool Ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the temporary files of writers that died before their rename. Only called
// with the store's lock held, so no live writer owns one.
void RemoveLeftovers(const std::string& file) {
    std::string dir = PathParent(file);
    // For a store named "registry" these match "registry.tmp..." and "registry.bak.tmp...". The
    // store, its lock file and its ".bak" copy do not match.
    std::string prefix = PathFileName(file) + ".tmp";
    std::string bakPrefix = PathFileName(file) + ".bak.tmp";
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 || name.compare(0, bakPrefix.size(), bakPrefix) == 0)
            unlink(PathJoin(dir, name).c_str());
    }
    closedir(d);
}

// Loads, lets fn change the store (fn returns the result code; anything but success
// leaves the file alone), and writes the result atomically.
template <class Fn>
long Modify(const std::string& file, Fn&& fn) {
    // The mutex is not recursive, so fn must not call a Registry method that changes a store, or
    // the thread would wait for itself.
    std::lock_guard<std::mutex> guard(ProcessMutex());
    std::string dir = PathParent(file);
    if (!dir.empty() && !MakePrivateDir(dir)) return ERROR_ACCESS_DENIED;
    // A separate file is locked because the store file is replaced on each write, and a lock on it
    // would stay with the old one.
    FileLock lock(file + ".lock");
    if (!lock.Ok()) return ERROR_ACCESS_DENIED;
    RemoveLeftovers(file);
    Store st;
    std::string mainText;
    LoadResult lr = LoadStore(file, st, &mainText);
    long rc = fn(st);
    // Leaves before any backup is touched, so a refused change alters neither the store nor its
    // copies.
    if (rc != ERROR_SUCCESS) return rc;
    if (lr == LoadResult::Ok) {
        // The file about to be replaced is good: keep it as the last good copy. A hard
        // link needs no copy; its data was synced when it was written.
        std::string tmp = file + ".bak.tmp";
        // link fails when its target exists, so a leftover name is cleared first.
        unlink(tmp.c_str());
        bool kept = false;
        if (link(file.c_str(), tmp.c_str()) == 0) {
            // Goes through a temporary name so that ".bak" is switched in one step and is never
            // missing. Writing the store later does not change this copy, since WriteFileAtomic
            // puts a new file under the main name.
            kept = rename(tmp.c_str(), (file + ".bak").c_str()) == 0;
            // When the copy already is the same file, rename does nothing and leaves tmp.
            unlink(tmp.c_str());
        }
        // Where hard links do not work, the copy is written from the text loaded above.
        if (!kept) WriteFileAtomic(file + ".bak", mainText, 0600);
    } else if (lr == LoadResult::FellBack || lr == LoadResult::Corrupt) {
        // Keep the damaged file for inspection; the last good copy stays as it is. The
        // damaged file itself stays in place until the new one replaces it, so a write
        // that fails (or a crash) here never leaves the store without its file, which
        // would hide the last good copy.
        std::fprintf(stderr, "registry: %s is damaged; %s\n", file.c_str(),
                     lr == LoadResult::FellBack ? "using the last good copy" : "no good copy left");
        const std::string corrupt = file + ".corrupt";
        // Only the latest damaged file is kept, as link would fail on an existing name.
        unlink(corrupt.c_str());
        if (link(file.c_str(), corrupt.c_str()) != 0) WriteFileAtomic(corrupt, mainText, 0600);
    }
    if (!WriteFileAtomic(file, Serialise(st), 0600)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

template <class Fn>
long Read(const std::string& file, Fn&& fn) {
    Store st;
    // The result is not looked at: a store that is missing or damaged beyond its copy reads as
    // empty, so lookups report that nothing was found.
    LoadStore(file, st);
    return fn(st);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Registry

Registry::Registry(std::string filePath) : filePath_(std::move(filePath)) {}

Registry Registry::User() { return Registry(DefaultFilePath()); }

std::string Registry::DefaultFilePath() { return PathJoin(UserConfigDir(), "registry"); }

// Nothing stays open afterwards; this only tells whether the key exists. The root always does,
// even without a file.
long Registry::OpenKey(std::string_view keyPath) const {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return Read(filePath_, [&](Store& st) { return st.Exists(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
}

long Registry::CreateKey(std::string_view keyPath) {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    // No rewrite when the key is there already.
    if (OpenKey(path) == ERROR_SUCCESS) return ERROR_SUCCESS;
    // The check above ran without the lock, so another process may have added the key since.
    // Create skips keys that exist, which makes this harmless.
    return Modify(filePath_, [&](Store& st) {
        st.Create(path);
        return ERROR_SUCCESS;
    });
}

long Registry::DeleteKey(std::string_view keyPath) {
    std::string path;
    // The root cannot be deleted.
    if (!NormaliseKeyPath(keyPath, path) || path.empty()) return ERROR_INVALID_PARAMETER;
    return Modify(filePath_, [&](Store& st) {
        if (!st.Find(path)) return ERROR_FILE_NOT_FOUND;
        std::vector<Key> kept;
        for (auto& k : st.keys) {
            // The separator test keeps neighbours with the same beginning: deleting "a\b" also
            // removes "a\b\c", but "a\bc" has a "c" at that place and stays.
            bool below = k.path.size() > path.size() && k.path[path.size()] == '\\' &&
                         EqualsNoCase(std::string_view(k.path).substr(0, path.size()), path);
            if (!EqualsNoCase(k.path, path) && !below) kept.push_back(std::move(k));
        }
        // Kept keys were moved out of the old list, which is replaced here as a whole.
        st.keys = std::move(kept);
        return ERROR_SUCCESS;
    });
}

long Registry::QueryValue(std::string_view keyPath, std::string_view name, RegValue& out) const {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return Read(filePath_, [&](Store& st) {
        Key* k = path.empty() ? st.Find("") : st.Find(path);
        // The root has no entry until a value is stored in it, so it too can be not found here. On
        // any failure out is left unchanged.
        if (!k) return ERROR_FILE_NOT_FOUND;
        for (auto& [n, v] : k->values) {
            if (EqualsNoCase(n, name)) {
                out = v;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

long Registry::SetValue(std::string_view keyPath, std::string_view name, const RegValue& value) {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return Modify(filePath_, [&](Store& st) {
        // A missing key is not created, except for the root. Call CreateKey first, as SetString
        // and its siblings do.
        Key* k = path.empty() ? st.Root() : st.Find(path);
        if (!k) return ERROR_FILE_NOT_FOUND;
        for (auto& [n, v] : k->values) {
            if (EqualsNoCase(n, name)) {
                // Only the value is replaced; the name keeps the spelling it was first stored
                // with.
                v = value;
                return ERROR_SUCCESS;
            }
        }
        k->values.emplace_back(std::string(name), value);
        return ERROR_SUCCESS;
    });
}

long Registry::DeleteValue(std::string_view keyPath, std::string_view name) {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return Modify(filePath_, [&](Store& st) {
        Key* k = st.Find(path);
        if (!k) return ERROR_FILE_NOT_FOUND;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (EqualsNoCase(it->first, name)) {
                // erase makes the iterator invalid, so the loop has to end here.
                k->values.erase(it);
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

long Registry::EnumValues(std::string_view keyPath, std::vector<std::pair<std::string, RegValue>>& out) const {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return Read(filePath_, [&](Store& st) {
        out.clear();
        Key* k = st.Find(path);
        // A root without an entry is an empty key, not a missing one. The list is cleared in both
        // cases, but a malformed path returns earlier and leaves it alone.
        if (!k) return path.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        out = k->values;
        return ERROR_SUCCESS;
    });
}

long Registry::EnumKeys(std::string_view keyPath, std::vector<std::string>& out) const {
    std::string path;
    if (!NormaliseKeyPath(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return Read(filePath_, [&](Store& st) {
        out.clear();
        if (!st.Exists(path)) return ERROR_FILE_NOT_FOUND;
        for (const auto& k : st.keys) {
            // The root's own entry is not a child of anything.
            if (k.path.empty()) continue;
            std::string_view rest;
            if (path.empty()) {
                rest = k.path;
            } else if (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
                       EqualsNoCase(std::string_view(k.path).substr(0, path.size()), path)) {
                rest = std::string_view(k.path).substr(path.size() + 1);
            } else {
                continue;
            }
            // Only direct children are listed, by their last part. Below "a", the key "a\b" gives
            // "b", while "a\b\c" leaves "b\c" and is skipped.
            if (rest.find('\\') == std::string_view::npos) out.emplace_back(rest);
        }
        return ERROR_SUCCESS;
    });
}

bool Registry::SetString(std::string_view keyPath, std::string_view name, std::string_view utf8) {
    // These are two separate changes, each with its own lock. If another process deletes the key
    // in between, SetValue fails and the result is false.
    return CreateKey(keyPath) == ERROR_SUCCESS && SetValue(keyPath, name, RegValue::String(utf8)) == ERROR_SUCCESS;
}

bool Registry::SetDword(std::string_view keyPath, std::string_view name, std::uint32_t v) {
    return CreateKey(keyPath) == ERROR_SUCCESS && SetValue(keyPath, name, RegValue::Dword(v)) == ERROR_SUCCESS;
}

bool Registry::SetBinary(std::string_view keyPath, std::string_view name, std::string_view bytes) {
    return CreateKey(keyPath) == ERROR_SUCCESS && SetValue(keyPath, name, RegValue::Binary(bytes)) == ERROR_SUCCESS;
}

std::string Registry::GetString(std::string_view keyPath, std::string_view name, std::string_view fallback) const {
    RegValue v;
    // The fallback covers a missing value and a wrong type, but a stored empty string is returned
    // as empty.
    if (QueryValue(keyPath, name, v) != ERROR_SUCCESS || (v.type != REG_SZ && v.type != REG_EXPAND_SZ))
        return std::string(fallback);
    return v.AsString();
}

std::uint32_t Registry::GetDword(std::string_view keyPath, std::string_view name, std::uint32_t fallback) const {
    RegValue v;
    // The size is checked because AsDword would fill up shorter data with zeros and return a
    // number nobody stored.
    if (QueryValue(keyPath, name, v) != ERROR_SUCCESS || v.type != REG_DWORD || v.bytes.size() != 4) return fallback;
    return v.AsDword();
}

}  // namespace orvi
