#pragma once
// The chat window's file transfers: sending picked and dropped files and folders through
// the upload queue, the upload and download workers with their progress on the page
// (kinds 6 and 7 of WM_APP_NOTICE, at most one report per 100 ms and block), the file
// event sent when an upload ends, downloads into the download folder with their records,
// opening files and folders, and unpacking received folder packages.
//
// The controller is a message target of its own: the workers report to it, and a
// transfer stops when it is destroyed. Every block it starts is held by std::shared_ptr
// (by the worker and by the list) and leaves the list when its worker posts its end,
// whatever the outcome.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messenger/transfer/upload_queue.h"
#include "messenger/windows/chat_transfers_iface.h"
#include "messenger/windows/page_bridge.h"
#include "messenger/windows/room_actions.h"
#include "platform/messages.h"

namespace orvi {

class CHttpTransParam;
class CLocalDb;
class COrviAppCore;

// The dialogs and the shell behind the transfers (the toolkit's in the program, fakes in
// tests).
class ITransferDialogs {
public:
    virtual ~ITransferDialogs() = default;
    // The open-file dialog: several files, each must exist. False when cancelled.
    virtual bool PickFiles(void* owner, std::vector<std::string>* paths) = 0;
    // The folder dialog for a received folder. False when cancelled.
    virtual bool PickFolder(void* owner, std::string* folder) = 0;
    // Opens a file or folder with the desktop's default; above 32 on success, else the
    // shell-start error code.
    virtual int ShellOpen(const std::string& path) = 0;
};
// The toolkit's dialogs and xdg-open (chat_transfers_wx.cpp).
ITransferDialogs& WxTransferDialogs();

// Private messages of the controller.
inline constexpr unsigned WM_UPLOAD_DONE = WM_USER + 1027;       // 2051: start the next pending file
inline constexpr unsigned WM_TRANSFER_ENDED = WM_USER + 1040;    // a worker ended: wParam its id, lParam the result
inline constexpr std::int64_t kProgressIntervalMs = 100;

// The page's progress text of a report: "<name>\b<percent>", 100 when done, else
// progress x 100 / total in 64 bits, at most 100, 0 while the total is 0.
std::string ProgressText(const std::string& name, bool done, std::int64_t progress, std::int64_t total);

// One block's report throttle: the first report, a final one, and one at least 100 ms
// after the last report passed on.
struct ProgressThrottle {
    bool reported = false;
    std::int64_t lastMs = 0;
    bool Pass(bool done, std::int64_t nowMs);
};

// Also the room menu's downloads service ("다운로드 폴더 열기").
class CChatTransfers : public MessageTarget,
                       public IChatTransfers,
                       public IChatDownloads,
                       private transfer::UploadHost {
public:
    struct Settings {
        int ownSeq = 0;
        std::string token;
        std::string uploadUrl;                          // the server information's UploadURL
        std::function<std::string()> downloadFolder;    // the option DownLoadFolder
        std::string stagingFolder;                      // private folder for folder packages
        CLocalDb* db = nullptr;                         // download records (none: nothing recorded)
        std::function<std::int64_t()> clockMs;          // the throttle's clock; steady clock when empty
    };
    CChatTransfers(IChatTransfersHost& host, IPageBridge& page, ITransferDialogs& dialogs, Settings settings);
    ~CChatTransfers() override;

    // The private staging folder of the user's folder packages.
    static std::string DefaultStagingFolder();
    // The signed-in session's settings: its user, token, UploadURL, download folder option
    // and local database.
    static Settings ForSession(COrviAppCore& app);

    // IChatTransfers
    void OnFileButton() override;
    void OnDropFiles(const std::vector<std::string>& paths) override;
    bool OnPageCommand(const CStringArray& args) override;
    std::string TakeUploadRow(const CEventObj& event) override;
    bool IsDownloaded(const CEventObj& event) override;
    void OnNewFileEvent() override;
    void OpenDownloadFolder(int eventSeq) override;

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return host_.NativeWindow(); }

    // State for tests.
    std::size_t RunningCount() const { return running_.size(); }
    const transfer::UploadQueue& Queue() const { return queue_; }

private:
    struct Running {
        int id = 0;
        bool upload = false;
        std::string name;  // upload: the page row id; download: the event number text
        std::shared_ptr<CHttpTransParam> block;
        ProgressThrottle throttle;
        bool cancelled = false;
        bool sent = false;       // the upload's file event went out
        std::string package;     // a finished download to unpack
    };

    // UploadHost
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void AddFileRow(const std::string& path, const std::string& name) override;
    void AddFolderRow(const std::string& archive, const std::string& name) override;
    bool StartUpload(const std::string& rowId, const std::string& path, bool deleteAfter) override;

    bool StartWorker(Running entry);
    Running* FindRunning(int id);
    void Cancel(bool upload, const std::string& name);
    void OnProgress(int kind, CHttpTransParam* block);
    void OnWorkerEnded(int id, int result);
    void OnDownloadFinished(Running& entry);
    void UnpackPackage(const std::string& package);

    void DownloadFile(const CStringArray& args);
    void OpenFile(int eventSeq);
    bool RefreshFileEvent(int eventSeq);
    std::shared_ptr<CEventObj> FileEvent(int eventSeq) const;
    std::string DownloadFolder() const;
    std::int64_t NowMs() const;

    IChatTransfersHost& host_;
    IPageBridge& page_;
    ITransferDialogs& dialogs_;
    Settings settings_;
    transfer::UploadQueue queue_;
    std::vector<Running> running_;
    int nextId_ = 1;
};

}  // namespace orvi
