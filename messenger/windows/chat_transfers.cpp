/*
 * Runs a chat window's file transfers and keeps the page's rows in step with them. Page commands,
 * the file button and dropped paths come in here; sending goes through queue_, while DownloadFile
 * handles a download itself. StartUpload and DownloadFile each prepare an entry that StartWorker
 * puts in running_ and gives a thread. The worker shares its parameter block with the window,
 * sends progress that OnProgress handles while the worker waits, and posts its end last, upon
 * which OnWorkerEnded removes the entry. A transfer counts as successful only if its final report
 * was handled and the worker's result is HTTP_TRANS_OK.
 */
#include "messenger/windows/chat_transfers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/stores/data_obj.h"
#include "messenger/transfer/downloads.h"
#include "messenger/transfer/zdr.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/app_message.h"
#include "shared/file_util.h"
#include "shared/http_download.h"
#include "shared/http_upload.h"
#include "shared/safe_thread.h"

namespace orvi {

namespace {

constexpr const char* kNoSuchFile = "해당 파일이 존재하지 않습니다";
constexpr const char* kTooManySimilar = "다운로드 파일과 유사한 파일이 너무 많습니다";
constexpr const char* kBadReceivedName = "받을 수 없는 파일 이름입니다";

// The '\b' is the backspace character, used to pass two values to a page script as one string.
std::string Join2(const std::string& a, const std::string& b) { return a + '\b' + b; }

// The decimal event number of a page text; 0 when it is none.
int EventNumber(const std::string& text) {
    // Ten characters are enough for the largest int, 2147483647, and keep atoll from overflowing.
    // "57" gives 57; "-5", "5a" and "2147483648" give 0, which FileEvent treats as no event.
    if (text.empty() || text.size() > 10) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    const long long v = std::atoll(text.c_str());
    return v > 0 && v <= 0x7fffffff ? static_cast<int>(v) : 0;
}

bool IsWebUrl(const std::string& url) {
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

std::string Extension(const std::string& name) {
    const auto dot = name.rfind('.');
    // Without a dot the whole name is returned, so a file named just "bs1" has the extension
    // "bs1". The case is kept.
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    // lstat does not follow links: a symbolic link to a folder is not a folder here, and
    // UnpackPackage then removes the link itself.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgressText(const std::string& name, bool done, std::int64_t progress, std::int64_t total) {
    std::int64_t percent = 100;
    // Whole multiples and remainder are scaled apart, so that a large progress is not multiplied
    // by 100 directly. 150 of 200 gives 0 + 15000 / 200 = 75; 250 of 200 gives 100 + 25 = 125, cut
    // to 100. An unknown total (0 or less) shows 0 until the transfer is done, and done shows 100
    // whatever the counts are.
    if (!done) percent = total > 0 ? std::min<std::int64_t>(100, std::max<std::int64_t>(0, progress) / total * 100 +
                                                                    std::max<std::int64_t>(0, progress) % total * 100 / total)
                                   : 0;
    return Join2(name, std::to_string(percent));
}

// The first report and the final one pass regardless of the time; the final one must, because
// OnProgress does its finishing work after this test. A refused report leaves lastMs alone, so the
// interval runs from the last report shown.
bool ProgressThrottle::Pass(bool done, std::int64_t nowMs) {
    if (!done && reported && nowMs - lastMs < kProgressIntervalMs) return false;
    reported = true;
    lastMs = nowMs;
    return true;
}

// The staging folder is read from settings_, since the parameter has already been moved from;
// settings_ therefore has to be initialised before queue_.
CChatTransfers::CChatTransfers(IChatTransfersHost& host, IPageBridge& page, ITransferDialogs& dialogs, Settings settings)
    : host_(host),
      page_(page),
      dialogs_(dialogs),
      settings_(std::move(settings)),
      queue_(*this, settings_.stagingFolder.empty() ? DefaultStagingFolder() : settings_.stagingFolder) {}

// Does not wait for the workers: each one shares ownership of its block, so the block outlives
// running_ until its thread has finished.
CChatTransfers::~CChatTransfers() {
    DetachHandle();
    // The workers hold their blocks; they stop after their current piece.
    for (Running& r : running_) r.block->m_bCancel = true;
}

std::string CChatTransfers::DefaultStagingFolder() { return PathJoin(UserCacheDir(), "send_folders"); }

// The sequence number, token and upload address are read once, here, but the download folder is
// asked for again at each use, so a changed option takes effect at the next download. The result
// refers to app and its database, so app must outlive it.
CChatTransfers::Settings CChatTransfers::ForSession(COrviAppCore& app) {
    Settings s;
    s.ownSeq = app.account.UserSeq();
    s.token = app.account.Token();
    s.uploadUrl = app.GetServerInfo().UploadURL;
    s.downloadFolder = [&app] { return app.options.DownloadFolder(); };
    s.db = &app.localDb;
    return s;
}

std::int64_t CChatTransfers::NowMs() const {
    if (settings_.clockMs) return settings_.clockMs();
    using namespace std::chrono;
    // The steady clock keeps the throttle's intervals right when the system time is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string CChatTransfers::DownloadFolder() const {
    return settings_.downloadFolder ? settings_.downloadFolder() : std::string();
}

// ---- sending ----

void CChatTransfers::OnFileButton() {
    // Both checks come before the dialog, so the user is not asked to pick files that could not be
    // taken.
    if (!host_.CheckCanSend()) return;
    if (!queue_.CanPick()) return;
    std::vector<std::string> paths;
    if (!dialogs_.PickFiles(host_.NativeWindow(), &paths) || paths.empty()) return;
    queue_.AddPicked(paths);
}

void CChatTransfers::OnDropFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    queue_.AddDropped(paths);
}

void CChatTransfers::ShowMessage(const std::string& text) {
    // Texts with this prefix are the thread start failures; they get the plain application box
    // instead of the titled one.
    if (text.rfind("Can not Create Thread", 0) == 0) {
        AppMessageBox(GetTargetHandle(), text);
        return;
    }
    ShowMessageBox(GetTargetHandle(), text, ApplicationTitle(), MB_OK);
}

bool CChatTransfers::AskYesNo(const std::string& text) {
    return ShowMessageBox(GetTargetHandle(), text, "폴더전송", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CChatTransfers::AddFileRow(const std::string& path, const std::string& name) {
    page_.CallPageScript("AddFileUpload", Join2(path, name));
    page_.CallPageScript("ScrollBottom", "0");
}

void CChatTransfers::AddFolderRow(const std::string& archive, const std::string& name) {
    page_.CallPageScript("AddFolderUpload", Join2(archive, name));
    page_.CallPageScript("ScrollBottom", "0");
}

// rowId becomes the entry's name, by which Cancel finds the upload and OnWorkerEnded reports it to
// the queue. Returns false when no thread could be started.
bool CChatTransfers::StartUpload(const std::string& rowId, const std::string& path, bool deleteAfter) {
    Running entry;
    entry.upload = true;
    entry.name = rowId;
    entry.block = std::make_shared<CHttpTransParam>(false);
    CHttpTransParam& b = *entry.block;
    b.m_strURL = settings_.uploadUrl;
    b.m_strPath = path;
    b.m_bDeleteAfterUpload = deleteAfter;
    // Names and values are matched by position, so a field must be added to or removed from both
    // lists at the same place.
    b.m_arrFieldNames = {"p_user_seq", "p_device_type", "p_token", "p_room_id"};
    b.m_arrFieldValues = {std::to_string(settings_.ownSeq), "P", settings_.token, std::to_string(host_.RoomId())};
    return StartWorker(std::move(entry));
}

// Call it on the window's thread, which owns running_. On failure the entry is taken out again and
// the caller must tell the user or the queue.
bool CChatTransfers::StartWorker(Running entry) {
    const int id = nextId_++;
    entry.id = id;
    CHttpTransParam& b = *entry.block;
    // The handle is copied into both lambdas, so the worker can test and address the window
    // without touching this object.
    const WindowHandle self = GetTargetHandle();
    const int kind = entry.upload ? NOTICE_UPLOAD_PROGRESS : NOTICE_DOWNLOAD_PROGRESS;
    b.m_hOwner = self;
    b.m_nUserValue = static_cast<std::uintptr_t>(id);
    b.m_strText = entry.name;
    // On the worker: every report goes to this window and waits for it.
    b.m_pfnCallback = [self, kind](CHttpTransParam* block) {
        if (!block->m_nUserValue || !self.IsWindow()) return 0;
        SendToWindow(self, WM_APP_NOTICE, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(block));
        return 1;
    };
    // entry is moved into the list next, so what the thread needs is copied out first.
    std::shared_ptr<CHttpTransParam> block = entry.block;
    const bool upload = entry.upload;
    // Listed before the thread starts, or an early report would find no entry and be dropped.
    running_.push_back(std::move(entry));
    SafeThreadHandle worker = CreateSafeThread([block, self, id, upload]() -> std::uint32_t {
        const int result = upload ? HttpFileUploadThreadProc(block.get()) : DownloadFileThreadProc(block.get());
        // Posted after the transfer function has returned. Progress reports are sent and waited
        // for, so the window has handled the final one, and set the entry's sent flag, before it
        // sees this message.
        PostToWindow(self, WM_TRANSFER_ENDED, static_cast<WPARAM>(id), static_cast<LPARAM>(result));
        return static_cast<std::uint32_t>(result);
    });
    if (!worker) {
        running_.pop_back();
        return false;
    }
    return true;
}

// The pointer leads into running_ and must not be kept once the list may have changed.
CChatTransfers::Running* CChatTransfers::FindRunning(int id) {
    for (Running& r : running_)
        if (r.id == id) return &r;
    return nullptr;
}

void CChatTransfers::Cancel(bool upload, const std::string& name) {
    for (Running& r : running_) {
        // An entry already cancelled is skipped: it stays listed until its worker ends, and a
        // newer transfer of the same name must still be reachable.
        if (r.upload == upload && r.name == name && !r.cancelled) {
            r.cancelled = true;
            r.block->m_bCancel = true;  // the worker ends and posts its end
            return;
        }
    }
}

// ---- page commands ----

bool CChatTransfers::OnPageCommand(const CStringArray& args) {
    if (args.empty()) return false;
    const std::string& cmd = args[0];
    const std::size_t n = args.size();
    if (cmd == "UploadFile") {
        OnFileButton();
    } else if (cmd == "SetFileUpload") {
        if (n >= 4) queue_.OnSetFileUpload(args[1], args[2], args[3]);
    } else if (cmd == "SetFolderUpload") {
        if (n >= 4) queue_.OnSetFolderUpload(args[1], args[2]);
    } else if (cmd == "CancelFileUpload") {
        if (n >= 2) Cancel(true, args[1]);
    } else if (cmd == "DownloadFile") {
        if (n >= 6) DownloadFile(args);
    } else if (cmd == "CancelFileDownload") {
        if (n >= 2) Cancel(false, args[1]);
    } else if (cmd == "openFile") {
        if (n >= 3) OpenFile(EventNumber(args[1]));
    } else if (cmd == "downloadFolderOpen") {
        if (n >= 2) OpenDownloadFolder(EventNumber(args[1]));
    } else {
        return false;
    }
    return true;
}

// ---- progress and ends ----

LRESULT CChatTransfers::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_NOTICE && (wParam == NOTICE_UPLOAD_PROGRESS || wParam == NOTICE_DOWNLOAD_PROGRESS)) {
        OnProgress(static_cast<int>(wParam), reinterpret_cast<CHttpTransParam*>(lParam));
    } else if (message == WM_UPLOAD_DONE) {
        // Also what the upload code sends when an exception ended an upload.
        queue_.OnUploadDone();
    } else if (message == WM_TRANSFER_ENDED) {
        OnWorkerEnded(static_cast<int>(wParam), static_cast<int>(lParam));
    }
    return 0;
}

void CChatTransfers::OnProgress(int kind, CHttpTransParam* block) {
    if (!block) return;
    // The entry is looked up by id, then its block compared with the reported pointer, so an id
    // alone is not enough to act on a report.
    Running* r = FindRunning(static_cast<int>(block->m_nUserValue));
    // Only blocks of this list, and nothing after a cancel or the final report.
    if (!r || r->block.get() != block || r->cancelled || r->sent) return;
    const bool done = block->m_bDone.load();
    if (!r->throttle.Pass(done, NowMs())) return;
    const std::string text = ProgressText(r->name, done, block->m_nProgress.load(), block->m_nTotal.load());
    if (kind == NOTICE_UPLOAD_PROGRESS) {
        page_.CallPageScript("UpLoadProgress", text);
        if (done) {
            // Set before SendChat, so that a further report for this entry is ignored and the file
            // event is sent once. The server's response becomes the text of the "F" message.
            r->sent = true;
            host_.SendChat(block->m_strResponse, "F");
        }
        return;
    }
    page_.CallPageScript("DownloadProgress", text);
    if (done) {
        r->sent = true;
        OnDownloadFinished(*r);
    }
}

void CChatTransfers::OnWorkerEnded(int id, int result) {
    auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.id == id; });
    if (it == running_.end()) return;
    // Moved out of the list before anything else runs, so the queue, the page or a dialog may lead
    // to changes in running_ without affecting this entry.
    Running entry = std::move(*it);
    running_.erase(it);
    if (entry.upload) {
        // A cancelled upload normally has sent unset, because OnProgress drops its reports, so the
        // queue hears of a failure even if the worker still returned HTTP_TRANS_OK.
        queue_.OnUploadEnded(entry.name, result == HTTP_TRANS_OK && entry.sent);
        return;
    }
    if (result != HTTP_TRANS_OK || !entry.sent) {
        // A failed or cancelled download: its progress row goes.
        page_.CallPageScript("RemoveDownloadProgress", entry.name);
        return;
    }
    if (!entry.package.empty()) UnpackPackage(entry.package);
}

// ---- downloads ----

std::shared_ptr<CEventObj> CChatTransfers::FileEvent(int eventSeq) const {
    if (eventSeq <= 0) return nullptr;
    auto ev = host_.FindEvent(eventSeq);
    if (!ev || ev->kind != "F") return nullptr;
    return ev;
}

namespace {

// The download information of a file event (recorded file or the event's own name).
bool EventDownloadInfo(CLocalDb* db, int ownSeq, std::int64_t roomId, const CEventObj& ev,
                       transfer::DownloadRecords::Info* info) {
    if (ev.message.empty()) return false;
    // Without a database the name and size come from the event text and the path stays empty, so
    // such an event counts as not downloaded.
    if (!db) {
        transfer::FileEventInfo fe;
        if (!transfer::ParseFileEventText(ev.message, &fe)) return false;
        info->name = fe.fileName;
        info->size = fe.attSize;
        return true;
    }
    transfer::DownloadRecords records(*db, ownSeq);
    return records.GetDownloadInfo(roomId, ev.key, ev.message, info);
}

}  // namespace

bool CChatTransfers::IsDownloaded(const CEventObj& event) {
    if (event.kind != "F") return false;
    transfer::DownloadRecords::Info info;
    return EventDownloadInfo(settings_.db, settings_.ownSeq, host_.RoomId(), event, &info) && !info.path.empty();
}

std::string CChatTransfers::TakeUploadRow(const CEventObj& event) {
    if (event.kind != "F") return std::string();
    return queue_.TakeUploadByFileName(event.message, event.senderSeq == settings_.ownSeq);
}

// Posted rather than called, so the queue handles it after the current message and not inside the
// caller.
void CChatTransfers::OnNewFileEvent() { PostToWindow(GetTargetHandle(), WM_UPLOAD_DONE); }

// Sends the page the event's text again with "1" if a download is recorded and "0" if not. False
// means there is no such file event.
bool CChatTransfers::RefreshFileEvent(int eventSeq) {
    auto ev = FileEvent(eventSeq);
    if (!ev) return false;
    const bool exist = IsDownloaded(*ev);
    page_.CallPageScriptArgs("UpdateFileEventInfo", {std::to_string(eventSeq), ev->message, exist ? "1" : "0"});
    return true;
}

// The page has its own progress row for the event, so the exits after the address check that start
// no download mostly remove it. An image or "bs1" file goes to the preview, an already recorded
// one just refreshes its row, and the others get a target file and a worker.
void CChatTransfers::DownloadFile(const CStringArray& args) {
    const int seq = EventNumber(args[1]);
    const std::string& url = args[3];
    const std::string& mode = args[5];
    auto ev = FileEvent(seq);
    if (!ev) return;
    transfer::FileEventInfo fe;
    if (!transfer::ParseFileEventText(ev->message, &fe)) return;
    const std::string seqText = std::to_string(seq);
    // Only the web's own schemes are fetched.
    if (!IsWebUrl(url)) {
        page_.CallPageScript("RemoveDownloadProgress", seqText);
        return;
    }
    const std::string ext = Extension(fe.fileName);
    if (mode == "image" || ext == "bs1") {
        if (ext == "bs1") page_.CallPageScript("RemoveDownloadProgress", seqText);
        // The cache key is made of numbers only.
        host_.OpenImagePreview(url, fe.fileName, std::to_string(host_.RoomId()) + "_" + seqText);
        return;
    }
    transfer::DownloadRecords::Info info;
    if (!EventDownloadInfo(settings_.db, settings_.ownSeq, host_.RoomId(), *ev, &info)) return;
    if (!info.path.empty()) {
        RefreshFileEvent(seq);
        page_.CallPageScript("RemoveDownloadProgress", seqText);
        return;
    }
    const std::string folder = DownloadFolder();
    // The folder may not exist yet; it is created before a free name is looked for in it.
    MakeDirs(folder);
    std::string target;
    const transfer::TargetResult made = transfer::MakeDownloadTarget(folder, info.name, &target);
    if (made != transfer::TargetResult::Ok) {
        const WindowHandle self = GetTargetHandle();
        ShowMessageBox(self, made == transfer::TargetResult::NoFreeName ? kTooManySimilar : kBadReceivedName,
                       ApplicationTitle(), MB_OK);
        // The window may have been closed while the box was open, so page_ is used only if it is
        // still there.
        if (self.IsWindow()) page_.CallPageScript("RemoveDownloadProgress", seqText);
        return;
    }
    Running entry;
    entry.upload = false;
    // The event number as text serves as the entry's name: the page's row, Cancel and
    // OnDownloadFinished all go by it.
    entry.name = seqText;
    entry.block = std::make_shared<CHttpTransParam>(false);
    entry.block->m_strURL = url;
    entry.block->m_strPath = target;
    entry.block->m_bDirect = false;
    if (!StartWorker(std::move(entry))) {
        AppMessageBox(GetTargetHandle(), "Can not Create Thread (DownloadFileFromURLWithThread)");
        page_.CallPageScript("RemoveDownloadProgress", seqText);
    }
}

// Runs inside the worker's final report, so the worker is still waiting. It records the path
// first, since RefreshFileEvent reads that record to tell the page whether the file is there.
void CChatTransfers::OnDownloadFinished(Running& entry) {
    const int seq = EventNumber(entry.name);
    auto ev = FileEvent(seq);
    if (!ev) return;
    const std::string path = entry.block->m_strPath;
    if (settings_.db) {
        transfer::DownloadRecords records(*settings_.db, settings_.ownSeq);
        // Save is told whether this event has no recorded path so far.
        const bool had = !records.Lookup(host_.RoomId(), seq).path.empty();
        records.Save(!had, host_.RoomId(), seq, path);
    }
    RefreshFileEvent(seq);
    // A folder package is unpacked once the worker has ended (no dialog while it waits).
    if (transfer::IsZipFolderExtension(path)) entry.package = path;
}

void CChatTransfers::UnpackPackage(const std::string& package) {
    // The window may go while a box or the dialog is open: after each, nothing of this
    // object is touched unless it still exists; the package goes in any case.
    const WindowHandle self = GetTargetHandle();
    ITransferDialogs& dialogs = dialogs_;
    std::string folder;
    // The order of the conditions matters: each step runs only if the one before succeeded, and
    // host_ is read only after IsWindow has confirmed the window. Declining the box or the folder
    // choice skips the extraction.
    const bool ok =
        ShowMessageBox(self, "전송받을 폴더를 선택해주십시오", "폴더선택", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK &&
        self.IsWindow() && dialogs.PickFolder(host_.NativeWindow(), &folder) && !folder.empty() &&
        transfer::ExtractZdr(package, folder);
    if (ok && ShowMessageBox(self, "전송받을 폴더를 열어보겠습니까?", "폴더열기", MB_YESNO | MB_ICONQUESTION) == IDYES)
        ShowShellExecuteError(dialogs.ShellOpen(folder));
    if (!IsFolder(package)) ::unlink(package.c_str());
}

void CChatTransfers::OpenFile(int eventSeq) {
    auto ev = FileEvent(eventSeq);
    if (!ev) return;
    transfer::DownloadRecords::Info info;
    // The result is not needed: on failure the path stays empty, which leads to the message below.
    EventDownloadInfo(settings_.db, settings_.ownSeq, host_.RoomId(), *ev, &info);
    if (!info.path.empty()) {
        ShowShellExecuteError(dialogs_.ShellOpen(info.path));
        return;
    }
    const WindowHandle self = GetTargetHandle();
    ShowMessageBox(self, kNoSuchFile, ApplicationTitle(), MB_OK);
    if (self.IsWindow()) RefreshFileEvent(eventSeq);
}

// With 0 or an unknown event the general download folder opens at once. A recorded download opens
// the folder that holds it. A file event without a record asks first, and any answer but Yes opens
// nothing.
void CChatTransfers::OpenDownloadFolder(int eventSeq) {
    std::string folder = DownloadFolder();
    if (eventSeq > 0) {
        if (auto ev = FileEvent(eventSeq)) {
            std::string path;
            if (settings_.db) path = transfer::DownloadRecords(*settings_.db, settings_.ownSeq).Lookup(host_.RoomId(), eventSeq).path;
            if (!path.empty()) {
                folder = PathParent(path);
            } else {
                const WindowHandle self = GetTargetHandle();
                if (ShowMessageBox(self, "'저장'되지 않은 파일의 경우 기본 '다운로드 폴더'가 열립니다", kAppBoxCaption,
                                   MB_YESNO) != IDYES ||
                    !self.IsWindow())
                    return;
            }
        }
    }
    ShowShellExecuteError(dialogs_.ShellOpen(folder));
}

}  // namespace orvi
