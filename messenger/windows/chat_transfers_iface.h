#pragma once
// The meeting point of a chat window and its file transfers (messenger/windows/
// chat_transfers.h): what the window calls, and what it gives the transfers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/text_util.h"

namespace orvi {

class CEventObj;

// What the chat window (its frame and its logic) calls.
class IChatTransfers {
public:
    virtual ~IChatTransfers() = default;
    // The window's file button (command 1010) and the page's "UploadFile": the open-file
    // dialog, unless files are still pending.
    virtual void OnFileButton() = 0;
    // Files and folders dropped onto the window (the frame's drop target) or onto the
    // page (one path), in the order the drop lists them.
    virtual void OnDropFiles(const std::vector<std::string>& paths) = 0;
    // The transfer commands of the page ("UploadFile", "SetFileUpload", "SetFolderUpload",
    // "CancelFileUpload", "DownloadFile", "CancelFileDownload", "openFile",
    // "downloadFolderOpen"); false for any other command.
    virtual bool OnPageCommand(const CStringArray& args) = 0;
    // Showing a file event: the upload row it replaces (only the own user's file events
    // take one; empty for none) and whether its file is on disk (the page's "exist").
    virtual std::string TakeUploadRow(const CEventObj& event) = 0;
    virtual bool IsDownloaded(const CEventObj& event) = 0;
    // A new file event of the room was shown: the next pending upload may start.
    virtual void OnNewFileEvent() = 0;
    // Opens the folder of an event's download (0: the download folder, no question).
    virtual void OpenDownloadFolder(int eventSeq) = 0;
};

// What the transfers need of the chat window.
class IChatTransfersHost {
public:
    virtual ~IChatTransfersHost() = default;
    virtual std::int64_t RoomId() const = 0;
    // The event of the window's list with that number, or null.
    virtual std::shared_ptr<CEventObj> FindEvent(int number) const = 0;
    // The room allows sending (shows its own message when not).
    virtual bool CheckCanSend() = 0;
    // Sends content of the kind ("F": a file event) to the room.
    virtual void SendChat(const std::string& content, const std::string& kind) = 0;
    // The modeless image preview: source address, file name and cache key.
    virtual void OpenImagePreview(const std::string& url, const std::string& fileName, const std::string& cacheKey) = 0;
    // The toolkit window that owns the boxes and dialogs (a wxWindow*; may be null).
    virtual void* NativeWindow() const = 0;
};

}  // namespace orvi
