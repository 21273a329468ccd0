#pragma once
// The messenger's download variants: error texts collected in the block, and the
// notifying download of the sign-in controller, which tells its owner window by message
// 2049 that the download failed and never shows a box.

#include <cstdint>
#include <string>

#include "platform/messages.h"
#include "shared/http_trans_param.h"
#include "shared/text_util.h"  // AppendErrorText

namespace orvi {

// Sent (not posted) to the owner when a notifying download failed or did not start;
// both parameters 0.
inline constexpr unsigned kNotifyDownloadFailedMessage = WM_USER + 1025;  // 2049

// Starts a notifying download on a safe worker: an auto-delete block with direct mode,
// code page 65001, the given progress callback, owner, user value, text, URL, path and
// silent flag. False (nothing started) for an empty URL; false when no worker started
// (the block is then deleted, no message is sent).
bool DownloadFileWithNotify(const WindowHandle& owner, std::uintptr_t userValue, const std::string& text,
                            const std::string& url, const std::string& path, bool silent,
                            HttpTransCallback callback);
// The worker's body: the one-request fetch, then DownloadFileByWinInetNotify; 2049 to
// the owner on any failure; deletes an auto-delete block. 0 or 100.
int DownloadNotifyThreadProc(CHttpTransParam* block);
// The two-request fetch without any message box; 2049 to the owner when it fails.
int DownloadFileByWinInetNotify(CHttpTransParam* block);

}  // namespace orvi
