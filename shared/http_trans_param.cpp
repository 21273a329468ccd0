/*
 * Builds, starts, watches and ends one HTTP transfer around a shared parameter block. A launcher
 * fills a heap block with NewTransferBlock and gives it to StartTransferThread, which runs the
 * transfer procedure on a safe worker; that procedure takes an auto-delete block over with
 * TakeAutoDeleteBlock. While it runs, it polls TransferStopping, publishes its numbers through
 * ReportTransProgress and turns caught exceptions into text.
 */
#include "shared/http_trans_param.h"

#include <cstdio>
#include <exception>

#include "platform/text.h"
#include "platform/worker.h"
#include "shared/app_message.h"
#include "shared/http/internet_error.h"
#include "shared/text_util.h"

namespace orvi {

CHttpTransParam::CHttpTransParam(bool autoDelete) : m_bAutoDelete(autoDelete) {}

CHttpTransParam::~CHttpTransParam() = default;

// A null owner handle means no owner was set, so it never counts as gone.
bool CHttpTransParam::OwnerGone() const { return m_hOwner != WindowHandle() && !m_hOwner.IsWindow(); }

// The fields are stored before the call because the callback gets nothing but the block and reads
// its numbers there.
void ReportTransProgress(CHttpTransParam* block, bool done, std::int64_t progress, std::int64_t total) {
    if (!block) return;
    block->m_bDone = done;
    block->m_nProgress = progress;
    block->m_nTotal = total;
    if (block->m_pfnCallback) block->m_pfnCallback(block);
}

void AppendTransError(CHttpTransParam* block, const std::string& text) {
    if (block) AppendErrorText(block->m_strErrorText, text);
}

// Call this on the worker itself, since the second test looks at the current thread. Unlike its
// neighbours it needs a non-null block.
bool TransferStopping(const CHttpTransParam* block) { return block->StopRequested() || CurrentThreadStopRequested(); }

std::unique_ptr<CHttpTransParam> TakeAutoDeleteBlock(CHttpTransParam* block) {
    return std::unique_ptr<CHttpTransParam>(block && block->m_bAutoDelete ? block : nullptr);
}

std::string CaughtTransferErrorText(const char* internetFormat, const char* other) {
    // 255 UTF-16 units take at most 765 bytes of UTF-8, which leaves room for the short formats
    // around them.
    char buf[1024];
    try {
        // Rethrowing lets one function sort the exception for each caller's catch (...); with no
        // exception in flight this would end the program.
        throw;
    } catch (const CInternetException& e) {
        std::snprintf(buf, sizeof buf, internetFormat, static_cast<int>(e.m_dwError),
                      TruncateUtf16(e.m_strMessage, 255).c_str());
    } catch (const std::exception& e) {
        std::snprintf(buf, sizeof buf, "%s\n-%s", other, TruncateUtf16(e.what(), 255).c_str());
    } catch (...) {
        return other;
    }
    return buf;
}

SafeThreadHandle StartTransferThread(TransferProc proc, CHttpTransParam* block, const char* launcher) {
    if (!block) return SafeThreadHandle();
    SafeThreadHandle h =
        CreateSafeThread([proc, block]() -> std::uint32_t { return static_cast<std::uint32_t>(proc(block)); });
    if (!h) {
        // Only the failure branch may touch the block: once a worker runs, it may already have
        // deleted it. Here it lives to the end of the branch, so its owner handle can still be
        // read for the box.
        std::unique_ptr<CHttpTransParam> owned = TakeAutoDeleteBlock(block);
        AppMessageBox(block->m_hOwner, std::string("Can not Create Thread (") + launcher + ")");
    }
    return h;
}

CHttpTransParam* NewTransferBlock(HttpTransCallback callback, bool direct, int codePage, const WindowHandle& owner,
                                  std::uintptr_t userValue, const std::string& text, const std::string& url,
                                  const std::string& path, bool silent) {
    auto* block = new CHttpTransParam(true);
    block->m_pfnCallback = std::move(callback);
    block->m_bDirect = direct;
    block->m_nCodePage = codePage;
    block->m_hOwner = owner;
    block->m_nUserValue = userValue;
    block->m_strText = text;
    block->m_strURL = url;
    block->m_strPath = path;
    block->m_bSilent = silent;
    return block;
}

}  // namespace orvi
