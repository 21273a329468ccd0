/*
 * Reads and edits INI files as a list of text lines, so that comments, blank lines and unknown
 * text survive a write unchanged. A read takes the one process-wide mutex, gets a parsed document
 * from Load (from the cache when the file's stat data still match), looks up the lines it needs
 * and copies the result out. The public write calls end in Modify, which edits a private copy of
 * the document, writes it out whole and drops the cache entry. The mutex is not recursive, so a
 * function that holds it must not call another one that locks it.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/paths.h"
#include "platform/text.h"

namespace orvi {

namespace {

enum class LineKind { Other, Section, Key };

// One physical line. Serialize writes text and eol alone; kind, name and value are derived by
// Classify, so a change to text needs a new Classify before the line is searched.
struct Line {
    std::string text;  // without the line end
    std::string eol;   // "\n", "\r\n" or "" (last line without one)
    LineKind kind = LineKind::Other;
    std::string name;   // section name or key, trimmed
    std::string value;  // a key's value, trimmed and unquoted
};

// Together bom and the lines' own text and line ends reproduce the input bytes exactly when
// nothing is edited.
struct Document {
    bool bom = false;
    std::string eol = "\n";  // for lines that we add
    std::vector<Line> lines;
};

// CR counts as a blank, so a stray one at the end of a last line without LF does not become part
// of a name or value. LF is absent because Parse has already split on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string TrimRight(const std::string& s) {
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

// Lengths are compared first, then ASCII letters are folded byte by byte. The cast to unsigned
// char is needed because tolower is undefined for negative values, which bytes of UTF-8 text can
// be where char is signed.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Sets kind, name and value from text, clearing old results first so a line can be classified
// again. For example ' Key = "a b" ' gives the name Key and the value a b, without the quotes,
// while '=x' has no key and stays Other.
void Classify(Line& line) {
    std::string t = Trim(line.text);
    line.kind = LineKind::Other;
    line.name.clear();
    line.value.clear();
    if (t.empty() || t[0] == ';') return;
    if (t[0] == '[') {
        auto close = t.find(']');
        line.kind = LineKind::Section;
        // Text after the first ']' is ignored, so '[a] x' names section a; without a ']' the rest
        // of the line is the name.
        line.name = Trim(close == std::string::npos ? t.substr(1) : t.substr(1, close - 1));
        return;
    }
    // The split is at the first '=', so 'a=b=c' is key a with value b=c.
    auto eq = t.find('=');
    if (eq == std::string::npos) return;
    std::string key = Trim(t.substr(0, eq));
    if (key.empty()) return;
    std::string value = Trim(t.substr(eq + 1));
    // The size check keeps a lone quote character from counting as both ends of a pair. One pair
    // is removed, and blanks inside it stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.kind = LineKind::Key;
    line.name = std::move(key);
    line.value = std::move(value);
}

// Splits the data at LF and remembers for every line which end it had. Empty data gives no lines,
// and data ending in LF does not produce an extra empty line.
Document Parse(const std::string& data) {
    Document doc;
    std::size_t pos = 0;
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        doc.bom = true;
        pos = 3;
    }
    std::size_t crlf = 0, lf = 0;
    while (pos < data.size()) {
        Line line;
        auto nl = data.find('\n', pos);
        if (nl == std::string::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            std::size_t end = nl;
            // The test against pos keeps the look-back inside the current line, so an empty line
            // ended by LF is not confused with the end of the line before it.
            if (end > pos && data[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
                ++crlf;
            } else {
                line.eol = "\n";
                ++lf;
            }
            line.text = data.substr(pos, end - pos);
            pos = nl + 1;
        }
        Classify(line);
        doc.lines.push_back(std::move(line));
    }
    // Added lines follow the majority: 3 CR LF against 1 LF gives CR LF, while a tie or a file
    // without line ends keeps LF.
    if (crlf > lf) doc.eol = "\r\n";
    return doc;
}

std::string Serialize(const Document& doc) {
    std::string out;
    if (doc.bom) out = "\xEF\xBB\xBF";
    for (const auto& line : doc.lines) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

// Index of the first header of the section, or -1.
long FindSection(const Document& doc, const std::string& section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i)
        if (doc.lines[i].kind == LineKind::Section && EqualsNoCase(doc.lines[i].name, section))
            return static_cast<long>(i);
    return -1;
}

// End (exclusive) of the section whose header is at index.
std::size_t SectionEnd(const Document& doc, std::size_t header) {
    std::size_t i = header + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != LineKind::Section) ++i;
    return i;
}

// Searches the first section of that name and no later one with the same name. The pointer refers
// into doc, so the caller must keep the document alive while using it.
const Line* FindKey(const Document& doc, const std::string& section, const std::string& key) {
    long s = FindSection(doc, section);
    if (s < 0) return nullptr;
    std::size_t end = SectionEnd(doc, static_cast<std::size_t>(s));
    for (std::size_t i = static_cast<std::size_t>(s) + 1; i < end; ++i)
        if (doc.lines[i].kind == LineKind::Key && EqualsNoCase(doc.lines[i].name, key)) return &doc.lines[i];
    return nullptr;
}

// Parsed files, re-read when the file on disk changes.
struct CacheEntry {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    std::shared_ptr<const Document> doc;
};

// Guards the cache and also spans the whole read, edit and write in Modify, so two threads cannot
// overwrite each other's changes.
std::mutex& IniMutex() {
    static std::mutex m;
    return m;
}

// Allocated once and not freed, so calls made during static destruction still find a live map.
// Callers hold IniMutex.
std::map<std::string, CacheEntry>& Cache() {
    static auto* cache = new std::map<std::string, CacheEntry>();
    return *cache;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Caller holds IniMutex. A missing or unreadable file gives an empty document; *failed
// tells an unreadable one (or something that is no file) from a missing one.
std::shared_ptr<const Document> Load(const std::string& path, bool* failed = nullptr) {
    struct stat st {};
    auto& cache = Cache();
    if (failed) *failed = false;
    int rc = stat(path.c_str(), &st);
    if (rc != 0 || !S_ISREG(st.st_mode)) {
        // A path that exists but is no regular file, such as a directory, counts as failed, as
        // does any stat error other than ENOENT. Modify relies on this: a missing file may be
        // created, a failed one must not be replaced.
        if (failed) *failed = rc == 0 || errno != ENOENT;
        cache.erase(path);
        return std::make_shared<Document>();
    }
    auto it = cache.find(path);
    // Identity, size and both times must all match. Comparing ctime too catches a rewrite of equal
    // size whose mtime was set back afterwards.
    if (it != cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.size == st.st_size && SameTime(it->second.mtime, st.st_mtim) &&
        SameTime(it->second.ctime, st.st_ctim))
        return it->second.doc;
    std::string data;
    if (!ReadFile(path, data)) {
        if (failed) *failed = true;
        cache.erase(path);
        return std::make_shared<Document>();
    }
    auto doc = std::make_shared<Document>(Parse(data));
    // Keep it only when the file did not change while it was read.
    struct stat after {};
    if (stat(path.c_str(), &after) == 0 && after.st_ino == st.st_ino && after.st_size == st.st_size &&
        SameTime(after.st_mtim, st.st_mtim)) {
        CacheEntry e;
        e.dev = st.st_dev;
        e.ino = st.st_ino;
        e.size = st.st_size;
        e.mtime = st.st_mtim;
        e.ctime = st.st_ctim;
        e.doc = doc;
        cache[path] = e;
    } else {
        // The document just read is still returned to this caller, but without an entry the next
        // Load reads the file again.
        cache.erase(path);
    }
    return doc;
}

// Texts that would change the file's structure when written.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Line breaks are looked for in the untrimmed text, because Trim would hide a CR at the end. A ']'
// is refused because 'a]b' would be written as '[a]b]' and read back as section a. An empty name
// is allowed and gives '[]'.
bool ValidSectionName(const std::string& s) {
    std::string t = Trim(s);
    return !HasLineBreak(s) && t.find(']') == std::string::npos;
}

// Refuses names that Classify would read back differently: key 'a=b' with value c would return as
// key a with value b=c, a leading '[' would open a section and a leading ';' would make a comment.
bool ValidKeyName(const std::string& s) {
    std::string t = Trim(s);
    return !t.empty() && !HasLineBreak(s) && t.find('=') == std::string::npos && t[0] != '[' && t[0] != ';';
}

enum class Edit { Set, DeleteKey, DeleteSection };

// Makes one edit and writes the file. Names and value are checked before the lock and before any
// disk access, so a refused call changes nothing. Returns true when there was nothing to delete.
bool Modify(const std::string& path, Edit edit, const std::string& section, const std::string& key,
            const std::string& value) {
    if (!ValidSectionName(section)) return false;
    if (edit != Edit::DeleteSection && !ValidKeyName(key)) return false;
    if (edit == Edit::Set && HasLineBreak(value)) return false;

    std::lock_guard<std::mutex> lock(IniMutex());
    struct stat st {};
    bool exists = stat(path.c_str(), &st) == 0;
    // Keeps the permission bits, including setuid, setgid and sticky, and drops the file type
    // bits, for handing on to WriteFileAtomic.
    unsigned mode = exists ? (st.st_mode & 07777) : 0644;
    bool failed = false;
    // Copied on purpose: the cached document is shared and const, and it must stay as it is on
    // disk if the write fails.
    Document doc = *Load(path, &failed);
    if (failed) return false;  // never replace a file that could not be read
    const std::string sec = Trim(section);
    const std::string k = Trim(key);
    long s = FindSection(doc, sec);
    bool changed = false;

    if (edit == Edit::DeleteSection) {
        if (s >= 0) {
            std::size_t end = SectionEnd(doc, static_cast<std::size_t>(s));
            // Removes the header and everything up to the next header, comments and blank lines
            // included. A second section of the same name remains and becomes the one that lookups
            // find.
            doc.lines.erase(doc.lines.begin() + s, doc.lines.begin() + static_cast<long>(end));
            changed = true;
        }
    } else if (edit == Edit::DeleteKey) {
        if (s >= 0) {
            std::size_t end = SectionEnd(doc, static_cast<std::size_t>(s));
            for (std::size_t i = static_cast<std::size_t>(s) + 1; i < end; ++i) {
                if (doc.lines[i].kind == LineKind::Key && EqualsNoCase(doc.lines[i].name, k)) {
                    doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
                    changed = true;
                    break;
                }
            }
        }
    } else {
        Line line;
        // The value is written as passed. A later read trims it and drops one pair of enclosing
        // quotes, so a value whose outer blanks matter has to be passed in quotes.
        line.text = k + "=" + value;
        line.eol = doc.eol;
        Classify(line);
        // The last line may lack its line end; anything appended after it needs one.
        auto terminateLast = [&doc]() {
            if (!doc.lines.empty() && doc.lines.back().eol.empty()) doc.lines.back().eol = doc.eol;
        };
        if (s < 0) {
            terminateLast();
            Line header;
            header.text = "[" + sec + "]";
            header.eol = doc.eol;
            Classify(header);
            doc.lines.push_back(std::move(header));
            doc.lines.push_back(std::move(line));
        } else {
            std::size_t end = SectionEnd(doc, static_cast<std::size_t>(s));
            // Starting at the header makes the new key land directly below it when the section has
            // no keys yet.
            std::size_t lastKey = static_cast<std::size_t>(s);
            bool replaced = false;
            for (std::size_t i = static_cast<std::size_t>(s) + 1; i < end; ++i) {
                if (doc.lines[i].kind != LineKind::Key) continue;
                if (EqualsNoCase(doc.lines[i].name, k)) {
                    // The replaced line's own end is kept, so a file with mixed line ends stays
                    // unchanged elsewhere and a last line without an end still has none.
                    line.eol = doc.lines[i].eol;
                    if (line.eol.empty() && i + 1 < doc.lines.size()) line.eol = doc.eol;
                    doc.lines[i] = std::move(line);
                    replaced = true;
                    break;
                }
                lastKey = i;
            }
            if (!replaced) {
                // A new key goes after the section's last key, ahead of trailing blanks and
                // comments. With [a], x=1, an empty line and [b] at indexes 0 to 3, lastKey is 1
                // and y=2 is inserted at 2, so the empty line still separates the sections. The
                // line before needs an end only when it closes the file.
                if (lastKey + 1 == doc.lines.size()) terminateLast();
                doc.lines.insert(doc.lines.begin() + static_cast<long>(lastKey) + 1, std::move(line));
            }
        }
        changed = true;
    }
    // A delete that found nothing neither rewrites nor creates the file. A set counts as a change
    // even when the value is the same.
    if (!changed) return true;
    if (!WriteFileAtomic(path, Serialize(doc), mode)) return false;
    Cache().erase(path);
    return true;
}

}  // namespace

namespace detail {
// Skips leading blanks, takes one optional sign and stops at the first character that is no digit:
// ' -12ab' gives -12, 'abc' gives 0.
int LeadingDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Clamps to 2147483648, one above INT_MAX, so that the negated value can still reach
        // INT_MIN. Clamping after each digit also keeps v far from overflowing however long the
        // number is.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}
}  // namespace detail

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file,
                                    std::size_t bufferSize) {
    std::string out;
    {
        std::lock_guard<std::mutex> lock(IniMutex());
        auto doc = Load(file);
        const Line* line = FindKey(*doc, Trim(section), Trim(key));
        // A key that exists with an empty value gives the empty text, not the default. The copy is
        // made while doc still owns the line.
        out = line ? line->value : TrimRight(defaultValue);
    }
    if (bufferSize == kIniNoLimit) return out;
    // Must come before the subtraction below, where 0 - 1 would wrap to the largest size and mean
    // almost no limit.
    if (bufferSize == 0) return {};
    return TruncateUtf16(out, bufferSize - 1);
}

// The lookup uses an empty default, so a key with an empty value is treated like a missing one and
// gives defaultValue. IniFile::GetInt differs here and gives 0.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
    std::string text = GetPrivateProfileString(section, key, "", file);
    if (text.empty()) return defaultValue;
    return detail::LeadingDecimal(text);
}

// The null checks run in order: a null key deletes the section whatever value is, and only then
// does a null value delete the key. An empty value is not null and writes 'key='.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file) {
    if (!section) return false;
    if (!key) return Modify(file, Edit::DeleteSection, section, {}, {});
    if (!value) return Modify(file, Edit::DeleteKey, section, key, {});
    return Modify(file, Edit::Set, section, key, value);
}

// A section name that occurs several times is listed as often, in the spelling of each header.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
    std::lock_guard<std::mutex> lock(IniMutex());
    auto doc = Load(file);
    std::vector<std::string> out;
    for (const auto& line : doc->lines)
        if (line.kind == LineKind::Section) out.push_back(line.name);
    return out;
}

// Lists the first matching section, with repeated keys repeated. A missing section and one without
// keys both give an empty list.
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file) {
    std::lock_guard<std::mutex> lock(IniMutex());
    auto doc = Load(file);
    std::vector<std::string> out;
    long s = FindSection(*doc, Trim(section));
    if (s < 0) return out;
    std::size_t end = SectionEnd(*doc, static_cast<std::size_t>(s));
    for (std::size_t i = static_cast<std::size_t>(s) + 1; i < end; ++i)
        if (doc->lines[i].kind == LineKind::Key) out.push_back(doc->lines[i].name);
    return out;
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               std::size_t bufferSize) const {
    return GetPrivateProfileString(section, key, defaultValue, path_, bufferSize);
}

// The default makes a round trip through text: for a missing key, -5 becomes '-5' and is parsed
// back to -5.
int IniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
    std::string text = GetString(section, key, std::to_string(defaultValue));
    if (text.empty()) return 0;
    return detail::LeadingDecimal(text);
}

// Tells a key with an empty value from a missing one, which GetString with its empty default
// cannot.
bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    std::lock_guard<std::mutex> lock(IniMutex());
    auto doc = Load(path_);
    return FindKey(*doc, Trim(section), Trim(key)) != nullptr;
}

bool IniFile::HasSection(const std::string& section) const {
    std::lock_guard<std::mutex> lock(IniMutex());
    auto doc = Load(path_);
    return FindSection(*doc, Trim(section)) >= 0;
}

std::vector<std::string> IniFile::Sections() const { return GetPrivateProfileSectionNames(path_); }

std::vector<std::string> IniFile::Keys(const std::string& section) const {
    return GetPrivateProfileKeys(section, path_);
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    return Modify(path_, Edit::Set, section, key, value);
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    return Modify(path_, Edit::DeleteKey, section, key, {});
}

bool IniFile::DeleteSection(const std::string& section) { return Modify(path_, Edit::DeleteSection, section, {}, {}); }

}  // namespace orvi
