#pragma once
// The per-user automatic start entry: an XDG autostart desktop file
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, ~/.config/autostart when unset).
// The command is one program path (and optional arguments), quoted for the desktop
// file's Exec key, never a shell string.

#include <string>
#include <vector>

namespace orvi {

// The folder of the autostart entries.
std::string AutostartDir();
// The entry's file: AutostartDir()/<name>.desktop.
std::string AutostartFilePath(const std::string& name);

// Writes (atomically, mode 0600) the entry that starts program with args at sign-in.
// False when the folder cannot be made, the name or a text holds a control character
// or "/", or the file cannot be written.
bool SetAutostart(const std::string& name, const std::string& program, const std::vector<std::string>& args = {});
// Removes the entry; true when it is gone afterwards.
bool RemoveAutostart(const std::string& name);
// True when the entry exists; its command (unquoted program path) goes to *program.
bool GetAutostart(const std::string& name, std::string* program = nullptr);

// One argument quoted for an Exec key (exposed for tests): double quotes around it,
// backslash before '"', '`', '$' and '\', "%" doubled, then the desktop file's own
// escaping of backslashes.
std::string QuoteExecArg(const std::string& arg);

}  // namespace orvi
