/*
 * Writes, removes and reads back the desktop file that starts a program at sign-in. All three
 * operations check the name first and then derive the same path from it, so an entry is found
 * again by its name alone. Writing quotes the program and its arguments into one Exec line;
 * reading undoes that quoting for the program only. QuoteExecArg and UnquoteFirstArg mirror each
 * other, so a change to one needs the same change in the other.
 */
#include "platform/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/paths.h"

namespace orvi {

namespace {

// A line break inside a value would start a new line, and so a new key, in the desktop file. The
// bytes are taken as unsigned so that UTF-8 bytes from 0x80 up are not mistaken for control
// characters.
bool HasControlChar(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

bool ValidName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           !HasControlChar(name);
}

// Undoes QuoteExecArg for the first argument of an Exec value.
bool UnquoteFirstArg(const std::string& exec, std::string& out) {
    // The layers come off in the reverse order of their making: string escapes, then quotes and
    // their backslashes, then doubled percent signs.
    out.clear();
    // The desktop file's string escapes first.
    std::string s;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            char e = exec[++i];
            switch (e) {
                case '\\': s.push_back('\\'); break;
                case 's': s.push_back(' '); break;
                case 'n': s.push_back('\n'); break;
                case 't': s.push_back('\t'); break;
                case 'r': s.push_back('\r'); break;
                // An unknown escape keeps both its characters.
                default: s.push_back('\\'); s.push_back(e);
            }
        } else {
            s.push_back(exec[i]);
        }
    }
    std::size_t i = 0;
    if (s.empty()) return false;
    if (s[0] != '"') {
        // An unquoted command ends at its first space; without one, find gives npos and substr
        // takes the whole text.
        std::size_t sp = s.find(' ');
        out = s.substr(0, sp);
    } else {
        for (i = 1; i < s.size(); ++i) {
            char c = s[i];
            if (c == '"') break;
            if (c == '\\' && i + 1 < s.size()) c = s[++i];
            out.push_back(c);
        }
        // The loop ran to the end without meeting the closing quote.
        if (i >= s.size()) return false;
    }
    // Field codes: "%%" is one "%".
    std::string plain;
    for (std::size_t j = 0; j < out.size(); ++j) {
        plain.push_back(out[j]);
        if (out[j] == '%' && j + 1 < out.size() && out[j + 1] == '%') ++j;
    }
    out = plain;
    return true;
}

}  // namespace

std::string AutostartDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one.
    std::string base = (xdg && *xdg == '/') ? std::string(xdg) : PathJoin(HomeDir(), ".config");
    return PathJoin(base, "autostart");
}

std::string AutostartFilePath(const std::string& name) { return PathJoin(AutostartDir(), name + ".desktop"); }

std::string QuoteExecArg(const std::string& arg) {
    std::string q = "\"";
    for (char c : arg) {
        // With the doubling below, a$b becomes a\$b here and a\\$b in the file, and a single
        // backslash ends up as four.
        if (c == '"' || c == '`' || c == '$' || c == '\\') q.push_back('\\');
        if (c == '%') q.push_back('%');
        q.push_back(c);
    }
    q.push_back('"');
    // The value is a string of the desktop file: each backslash is written twice.
    std::string out;
    for (char c : q) {
        if (c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool SetAutostart(const std::string& name, const std::string& program, const std::vector<std::string>& args) {
    // Every text is checked before the folder is made, so a refused call leaves the disk
    // untouched.
    if (!ValidName(name) || program.empty() || HasControlChar(program)) return false;
    for (const auto& a : args)
        if (HasControlChar(a)) return false;
    std::string exec = QuoteExecArg(program);
    for (const auto& a : args) exec += " " + QuoteExecArg(a);
    std::string dir = AutostartDir();
    if (!MakeDirs(dir, 0700)) return false;
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" + name + "\n"
                       "Exec=" + exec + "\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n";
    return WriteFileAtomic(AutostartFilePath(name), text, 0600);
}

bool RemoveAutostart(const std::string& name) {
    if (!ValidName(name)) return false;
    std::string path = AutostartFilePath(name);
    if (unlink(path.c_str()) == 0) return true;
    // An entry that was not there counts as removed; any other error is a failure.
    return errno == ENOENT;
}

bool GetAutostart(const std::string& name, std::string* program) {
    if (!ValidName(name)) return false;
    std::string text;
    if (!ReadFile(AutostartFilePath(name), text)) return false;
    if (program) {
        program->clear();
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t eol = text.find('\n', pos);
            std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            // Unquoting clears its output first, so with several Exec lines the last one decides.
            if (line.compare(0, 5, "Exec=") == 0) UnquoteFirstArg(line.substr(5), *program);
            if (eol == std::string::npos) break;
            pos = eol + 1;
        }
    }
    return true;
}

}  // namespace orvi
