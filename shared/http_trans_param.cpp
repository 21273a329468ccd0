#include "shared/http_trans_param.h"

#include "shared/text_util.h"

namespace orvi {

CHttpTransParam::CHttpTransParam(bool autoDelete) : m_bAutoDelete(autoDelete) {}

CHttpTransParam::~CHttpTransParam() = default;

bool CHttpTransParam::OwnerGone() const { return m_hOwner != WindowHandle() && !m_hOwner.IsWindow(); }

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
