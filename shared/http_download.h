#pragma once
// HTTP file download, synchronous or on a safe worker, reporting through the callback of
// a CHttpTransParam. Two methods are tried in turn: a one-request fetch and, when that
// fails, a two-request fetch that reads the body in 8192-byte blocks. Results: 0 for
// success, 100 for failure. A download whose byte count differs from a non-zero
// Content-Length fails and leaves no partial file.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "shared/app_message.h"
#include "shared/http/internet_error.h"
#include "shared/http_trans_param.h"
#include "shared/safe_thread.h"

namespace orvi {

inline constexpr int HTTP_TRANS_OK = 0;
inline constexpr int HTTP_TRANS_FAIL = 100;

// The name of the download cache folder under the user's cache folder.
inline constexpr const char* kDownloadCacheFolder = "down_chache";

// The text ShowHttpStatusError shows for a status code.
std::string HttpStatusErrorText(int status);
// Shows HttpStatusErrorText(status) with AppMessageBox on owner.
void ShowHttpStatusError(const WindowHandle& owner, int status);

// The text in the code page: 65001 UTF-8 as is, 949 (and 0, the ANSI code page) CP949;
// other code pages are treated as UTF-8.
std::string WideToMultiByte(const std::string& text, int codePage);
// The size of an open file; 0 for a null file.
std::int64_t GetFileSize64(std::FILE* file);

// The download cache folder (created when missing).
std::string DownloadCacheDir();
// A free path in the download cache folder for the target's file name (limit 100);
// false after the box "Too many same temp files" when none is free.
bool MakeTempDownloadPath(const std::string& target, std::string& tempPath);

// The mode a file created now gets: 0666 less the process's umask.
unsigned NewFileMode();

// The temporary name a direct-mode download of target writes first, before it is moved
// onto the target: ".<name>.orvi-dl-XXXXXX" beside it (the X's made unique).
std::string DirectTempPattern(const std::string& target);
// Removes what downloads that were killed left behind: every file of the download cache
// folder and every direct-mode temporary name in the given folders, except those a
// running download (of any program of this user) still holds. Returns how many went.
int SweepStaleDownloads(const std::vector<std::string>& folders);

// The two methods and the worker function; each 0 or 100.
int DownloadFileByUrlMon(CHttpTransParam* block);
int DownloadFileByWinInet(CHttpTransParam* block);
// Tries both methods; deletes an auto-delete block; 100 for a null block, an empty URL
// or an empty path.
int DownloadFileThreadProc(CHttpTransParam* block);

// Builds an auto-delete block and downloads on the calling thread; 100 at once for an
// empty URL.
int DownloadFileFromURL(HttpTransCallback callback, bool direct, int codePage, const WindowHandle& owner,
                        std::uintptr_t userValue, const std::string& text, const std::string& url,
                        const std::string& path, bool silent);
// The messenger's synchronous form: direct, UTF-8, no callback, no owner; appends the
// block's error texts to errorText (after a U+0008 when it was not empty).
int DownloadFileFromURL(const std::string& text, const std::string& url, const std::string& path, bool silent,
                        std::string& errorText);
// The same block, downloaded on a safe worker; its handle, null for an empty URL.
SafeThreadHandle DownloadFileFromURLWithThread(HttpTransCallback callback, bool direct, int codePage,
                                               const WindowHandle& owner, std::uintptr_t userValue,
                                               const std::string& text, const std::string& url,
                                               const std::string& path, bool silent);
// Starts the worker for a prepared block (ownership passes when auto-delete). On failure
// shows "Can not Create Thread (DownloadFileFromURLWithThread)", deletes an auto-delete
// block and returns a null handle.
SafeThreadHandle DownloadFileFromURLWithThread(CHttpTransParam* block);

}  // namespace orvi
