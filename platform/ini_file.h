#pragma once
// Profile (INI) files with the other platform's private-profile semantics, in UTF-8:
//
//   - "[section]" lines open sections, "key=value" lines hold values; sections and
//     keys match ignoring letter case (ASCII), the first of several wins;
//   - blanks around section names, keys and values are trimmed; a value enclosed in a
//     pair of matching quotes (" or ') loses them;
//   - lines starting with ';' and lines without '=' are ignored; a UTF-8 byte-order
//     mark is skipped; CR LF and LF line ends are both read, and a write keeps the
//     file's own;
//   - a missing file, section or key gives the default.
//
// Writes change only the line concerned and keep the rest of the file byte for byte;
// they go through WriteFileAtomic and keep the file's mode (new files get 0644).
// Reads re-read a file only when it has changed on disk. All calls are thread-safe;
// two processes writing one file at once may lose one of the writes.

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace orvi {

// The "no buffer limit" size for the string reads.
constexpr std::size_t kIniNoLimit = std::numeric_limits<std::size_t>::max();

// GetPrivateProfileString: the value of key in section, or the default (trailing
// blanks of the default removed). With a buffer size, the result holds at most
// bufferSize - 1 UTF-16 units, cut at a character boundary (0 gives an empty text).
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file,
                                    std::size_t bufferSize = kIniNoLimit);
// GetPrivateProfileInt: the default when the key is missing; otherwise the value's
// leading decimal number (optional sign; none gives 0), saturated to int.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);
// WritePrivateProfileString: key null deletes the section, value null deletes the key;
// otherwise creates the file, section and key as needed and sets the value. False when
// the file cannot be written (or section is null).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file);

// Section names in file order, and the keys of one section in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file);

// A profile file by path, with the shared library's reading rules.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // As GetPrivateProfileString.
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue = {},
                          std::size_t bufferSize = kIniNoLimit) const;
    // The shared library's GetIniInt: reads the value as text with the default
    // formatted by "%d" as its default; an empty text gives 0, otherwise its leading
    // decimal number (so a missing key gives the default, "abc" gives 0).
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    bool HasSection(const std::string& section) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;

    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    // The integer formatted with "%d".
    bool WriteInt(const std::string& section, const std::string& key, int value);
    // True also when there was nothing to delete.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

private:
    std::string path_;
};

namespace detail {
// The leading decimal number of a text, as the C library's atoi reads it (leading blanks,
// an optional sign, digits), saturated to int; 0 when there is none.
int LeadingDecimal(const std::string& text);
}  // namespace detail

}  // namespace orvi
