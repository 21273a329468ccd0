#pragma once
// Paths and the program's folders.
//
// The program folder is the executable's folder: shipped resources and the companion
// programs live there. Per-user writable state goes to the XDG folders, each of which
// an environment variable overrides so that tests run in a temporary home:
//
//   folder      override            default
//   data        ORVI_DATA_DIR       $XDG_DATA_HOME/orvi    (~/.local/share/orvi)
//   config      ORVI_CONFIG_DIR     $XDG_CONFIG_HOME/orvi  (~/.config/orvi)
//   cache       ORVI_CACHE_DIR      $XDG_CACHE_HOME/orvi   (~/.cache/orvi)
//   state/logs  ORVI_STATE_DIR      $XDG_STATE_HOME/orvi   (~/.local/state/orvi)
//   runtime     ORVI_RUNTIME_DIR    $XDG_RUNTIME_DIR/orvi  (/tmp/orvi-<uid>), mode 0700
//   documents   ORVI_DOCUMENTS_DIR  XDG documents folder   (~/Documents)
//   program     ORVI_PROGRAM_DIR    the executable's folder

#include <string>
#include <string_view>

namespace orvi {

// Program file names (no extension on this platform).
inline constexpr const char* kMessengerProgram = "Orvi";
inline constexpr const char* kSoftphoneProgram = "ORVIVoice";
inline constexpr const char* kSoftphoneFolder = "ORVIVoice";
inline constexpr const char* kUpdaterProgram = "OrviRun";

// Joins with "/", never doubling the separator. An empty part is skipped.
std::string PathJoin(std::string_view a, std::string_view b);
std::string PathJoin(std::string_view a, std::string_view b, std::string_view c);
// Turns every backslash into "/" (paths written the other platform's way).
std::string ToSlashes(std::string_view path);
// The part after the last "/" (the whole text when there is none).
std::string PathFileName(std::string_view path);
// The part before the last "/" (empty when there is none; "/" for a file in the root).
std::string PathParent(std::string_view path);

std::string ExecutablePath();
std::string ProgramDir();
std::string UserDataDir();
std::string UserConfigDir();
std::string UserCacheDir();
std::string UserStateDir();
std::string UserRuntimeDir();  // created 0700 and checked to be the user's own
std::string DocumentsDir();
std::string HomeDir();

// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& path, unsigned mode = 0755);
// Creates the folder 0700 (and its parents) and checks it belongs to this user and is
// not open to others; true when it is fit to hold private state.
bool MakePrivateDir(const std::string& path);

// Writes data to path atomically: a temporary file beside it, fsync, rename, fsync of
// the folder. The file gets the given mode. False (and the old file untouched) on failure.
bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);
// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& out);

}  // namespace orvi
