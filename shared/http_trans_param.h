#pragma once
// The parameter block of one HTTP file transfer on a worker thread (download or upload).
//
// Ownership: a block with auto-delete set belongs to the transfer once it is handed to a
// launcher; the worker deletes it after the final report. The caller must not touch it
// afterwards and learns of the end through the callback (done true) or its own messages.
//
// Threads: the worker writes done, progress, total and response and reads the rest;
// the owner may set cancel from any thread. The callback runs on the worker thread: it
// must not touch windows, only post or send to them (platform/messages.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "shared/safe_thread.h"

namespace orvi {

class CHttpTransParam;

// Progress report; the result is not used.
using HttpTransCallback = std::function<int(CHttpTransParam* block)>;

// Code page numbers the transfers understand.
inline constexpr int CP_UTF8_CODEPAGE = 65001;
inline constexpr int CP_KOREAN_CODEPAGE = 949;

class CHttpTransParam {
public:
    explicit CHttpTransParam(bool autoDelete);
    virtual ~CHttpTransParam();
    CHttpTransParam(const CHttpTransParam&) = delete;
    CHttpTransParam& operator=(const CHttpTransParam&) = delete;

    // True when an owner was set and its window is gone (the transfer then stops).
    bool OwnerGone() const;
    // True when the transfer must stop: cancel set or owner gone.
    bool StopRequested() const { return m_bCancel.load() || OwnerGone(); }

    // download only: write to the target path itself (through a temporary name in the
    // same folder, renamed on success); else through the download cache folder
    bool m_bDirect = false;
    std::atomic<bool> m_bDone{false};    // true only in the final report of a success
    std::atomic<bool> m_bCancel{false};  // set by the owner to stop the transfer
    bool m_bSilent = false;              // no boxes for the failures that honour it
    bool m_bAutoDelete = false;          // the worker deletes the block at the end
    bool m_bDeleteAfterUpload = false;   // upload: remove the local file when it ends
    int m_nCodePage = CP_UTF8_CODEPAGE;  // form text to bytes (upload)
    HttpTransCallback m_pfnCallback;     // called on the worker; may be empty
    WindowHandle m_hOwner;               // owner of the boxes; null handle for none
    std::uintptr_t m_nUserValue = 0;     // for the callback's own use
    std::string m_strText;               // the caller's text, carried along
    std::string m_strURL;
    std::string m_strPath;      // download target or upload source
    std::string m_strResponse;  // upload: the reply body (status 200)
    int m_nReserved = 0;
    long m_nTimeoutMs = 0;      // download: limit of the connect and of the whole transfer (0: the defaults)
    bool m_bCacheCopy = false;  // download: a cache copy, renamed into place without a flush to the disk first
    std::atomic<std::int64_t> m_nProgress{0};
    std::atomic<std::int64_t> m_nTotal{0};
    std::string m_strErrorText;  // formatted exception texts, joined by U+0008
    std::vector<std::string> m_arrFieldNames;
    std::vector<std::string> m_arrFieldValues;
};

// A block that belongs to its worker (auto-delete), filled with what every transfer
// launcher takes.
CHttpTransParam* NewTransferBlock(HttpTransCallback callback, bool direct, int codePage, const WindowHandle& owner,
                                  std::uintptr_t userValue, const std::string& text, const std::string& url,
                                  const std::string& path, bool silent);

// Sets done, progress and total and calls the block's callback when it has one.
void ReportTransProgress(CHttpTransParam* block, bool done, std::int64_t progress, std::int64_t total);
// Appends text to the block's error text (pieces joined by U+0008).
void AppendTransError(CHttpTransParam* block, const std::string& text);

// True when the transfer must stop: the block says so, or the worker is asked to stop
// (program exit).
bool TransferStopping(const CHttpTransParam* block);

// The block a transfer thread owns from its start: an auto-delete block, else null (the
// caller keeps its own).
std::unique_ptr<CHttpTransParam> TakeAutoDeleteBlock(CHttpTransParam* block);

// The text of the exception being handled; only inside a catch block. An internet error
// gives internetFormat with its number and its message (at most 255 characters), another
// exception "<other>\n-<its message>", anything else other alone.
std::string CaughtTransferErrorText(const char* internetFormat, const char* other);

// A transfer's thread procedure.
using TransferProc = int (*)(CHttpTransParam* block);
// Runs proc(block) on a safe worker. When no worker starts: the box "Can not Create
// Thread (<launcher>)" on the block's owner, an auto-delete block deleted, a null handle.
SafeThreadHandle StartTransferThread(TransferProc proc, CHttpTransParam* block, const char* launcher);

}  // namespace orvi
