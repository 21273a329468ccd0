#include "messenger/core/persist/transfer_notify.h"

#include <memory>

#include "shared/http_download.h"
#include "shared/safe_thread.h"

namespace orvi {

namespace {

void NotifyFailed(const WindowHandle& owner) {
    if (owner) SendToWindow(owner, kNotifyDownloadFailedMessage, 0, 0);
}

}  // namespace

int DownloadFileByWinInetNotify(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    const WindowHandle owner = block->m_hOwner;
    // The same fetch with every box suppressed, whatever the caller's silent flag says.
    const bool silent = block->m_bSilent;
    block->m_bSilent = true;
    int result = HTTP_TRANS_FAIL;
    try {
        result = DownloadFileByWinInet(block);
    } catch (...) {
        result = HTTP_TRANS_FAIL;
    }
    block->m_bSilent = silent;
    if (result != HTTP_TRANS_OK) NotifyFailed(owner);
    return result;
}

int DownloadNotifyThreadProc(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    // An auto-delete block belongs to this worker from here on.
    const std::unique_ptr<CHttpTransParam> owned = TakeAutoDeleteBlock(block);
    const WindowHandle owner = block->m_hOwner;
    if (block->m_strURL.empty() || block->m_strPath.empty()) {
        NotifyFailed(owner);
        return HTTP_TRANS_FAIL;
    }
    // Nothing is ever shown: the owner hears of a failure by 2049 alone.
    const bool silent = block->m_bSilent;
    block->m_bSilent = true;
    int result = HTTP_TRANS_FAIL;
    try {
        result = DownloadFileByUrlMon(block);
        if (result != HTTP_TRANS_OK) result = DownloadFileByWinInetNotify(block);
    } catch (...) {
        result = HTTP_TRANS_FAIL;
        NotifyFailed(owner);
    }
    block->m_bSilent = silent;
    return result;
}

bool DownloadFileWithNotify(const WindowHandle& owner, std::uintptr_t userValue, const std::string& text,
                            const std::string& url, const std::string& path, bool silent,
                            HttpTransCallback callback) {
    if (url.empty()) return false;
    std::unique_ptr<CHttpTransParam> block(
        NewTransferBlock(std::move(callback), true, CP_UTF8_CODEPAGE, owner, userValue, text, url, path, silent));
    CHttpTransParam* raw = block.get();
    SafeThreadHandle h = CreateSafeThread(
        [raw]() -> std::uint32_t { return static_cast<std::uint32_t>(DownloadNotifyThreadProc(raw)); });
    if (!h) return false;  // never ran: the block goes with this frame
    block.release();       // the worker's now
    return true;
}

}  // namespace orvi
