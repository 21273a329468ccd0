#pragma once
// The chat window's sending logic without the window: picked and dropped paths checked
// against the size limit, folders packed in a private staging folder, the pending list of
// files uploaded one at a time, and the end of every upload. The window implements
// UploadHost (message boxes, page calls, starting the upload workers).

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orvi::transfer {

inline constexpr std::int64_t kUploadLimit = 104857600;  // inclusive ("100 M byte")

class UploadHost {
public:
    virtual ~UploadHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void AddFileRow(const std::string& path, const std::string& name) = 0;          // "AddFileUpload"
    virtual void AddFolderRow(const std::string& archive, const std::string& name) = 0;     // "AddFolderUpload"
    // Starts an upload worker; false when it cannot start. Its end comes to OnUploadEnded.
    virtual bool StartUpload(const std::string& rowId, const std::string& path, bool deleteAfter) = 0;
};

class UploadQueue {
public:
    // stagingFolder: a private per-user folder for folder packages (made 0700 when missing).
    UploadQueue(UploadHost& host, std::string stagingFolder) : host_(host), staging_(std::move(stagingFolder)) {}
    // Packages made here whose upload never started are removed (a running upload removes
    // its own when it ends).
    ~UploadQueue();
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    // The file button: false (with the message) while files are pending.
    bool CanPick();
    // The dialog's chosen files, in order.
    void AddPicked(const std::vector<std::string>& paths);
    // A drop (replaces the pending list); the last dropped item comes first.
    void AddDropped(const std::vector<std::string>& paths);

    // The page's answers to the rows.
    void OnSetFileUpload(const std::string& rowId, const std::string& path, const std::string& name);
    bool OnSetFolderUpload(const std::string& rowId, const std::string& archive);

    // The end of an upload worker, whatever the outcome. A finished or failed file upload
    // drops its element (the next one starts); a folder package is removed.
    void OnUploadEnded(const std::string& rowId, bool ok);
    // WM_UPLOAD_DONE: starts the first element not yet uploaded when none runs.
    void OnUploadDone();
    // A file event of the room: only the own user's events take the pending element.
    std::string TakeUploadByFileName(const std::string& eventText, bool fromOwnUser);

    std::size_t PendingCount() const { return pending_.size(); }
    bool FileUploadRunning() const { return !running_.empty(); }

private:
    struct Pending {
        std::string path, name, rowId;
        bool started = false;
    };
    bool AddUploadPath(const std::string& path);
    void AddAll();
    void StartNext();

    UploadHost& host_;
    std::string staging_;
    std::vector<Pending> pending_;
    std::string running_;               // row id of the running file upload
    std::set<std::string> archives_;    // packages made here, not yet uploaded
    std::vector<std::pair<std::string, std::string>> folderUploads_;  // row id, archive
};

}  // namespace orvi::transfer
