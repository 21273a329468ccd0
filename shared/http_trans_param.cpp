#include "shared/http_trans_param.h"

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
    if (!block) return;
    if (!block->m_strErrorText.empty()) block->m_strErrorText.push_back('\b');
    block->m_strErrorText += text;
}

}  // namespace orvi
