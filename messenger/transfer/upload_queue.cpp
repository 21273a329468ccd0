/*
 * Queues the files and folders a user picks or drops for upload and sends the files one at a time.
 * A path is checked, the host is asked for a row, and the row id comes back through
 * OnSetFileUpload; once no element lacks one, the first file starts. The next file starts after
 * both the end of the upload and its file event have arrived, in either order, or after a failure.
 * Folders take a separate path: they are packed into an archive, uploaded independently of the
 * file queue, and the archive is deleted afterwards.
 */
#include "messenger/transfer/upload_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "messenger/transfer/downloads.h"
#include "messenger/transfer/zdr.h"
#include "platform/text.h"

namespace orvi::transfer {

namespace {

// Only the wording of the limit; the checks use kUploadLimit, so the two have to be changed
// together.
constexpr const char* kLimitText = "100 M byte";

std::string Fill(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    // Only the first "%s" is replaced and the value is not scanned again, so a path that itself
    // contains "%s" is shown as it is.
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

std::string LastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

UploadQueue::~UploadQueue() {
    // archives_ holds packages that no upload has taken over; OnSetFolderUpload removes an entry
    // when it claims one.
    for (const std::string& archive : archives_) ::unlink(archive.c_str());
}

bool UploadQueue::CanPick() {
    if (pending_.empty()) return true;
    host_.ShowMessage("아직 파일을 전송중입니다.\r\n나중에 다시 시도하세요");
    return false;
}

void UploadQueue::AddPicked(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) pending_.push_back({p, "", "", false});
    AddAll();
}

void UploadQueue::AddDropped(const std::vector<std::string>& paths) {
    if (!running_.empty()) {
        // The running upload keeps its element; the rest is replaced.
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& e) { return !e.started; }),
                       pending_.end());
    } else {
        pending_.clear();
    }
    // The list is queued from its end: a, b, c becomes c, b, a, so c is uploaded first.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) pending_.push_back({*it, "", "", false});
    AddAll();
}

void UploadQueue::AddAll() {
    for (std::size_t i = 0; i < pending_.size();) {
        if (pending_[i].started || !pending_[i].rowId.empty()) {
            ++i;
            continue;
        }
        struct stat st;
        // AddUploadPath returns true for a folder too, so the kind is determined separately. A
        // folder left in the queue would never get a row id, and OnSetFileUpload would hold back
        // the files waiting with it.
        const bool folder = ::stat(pending_[i].path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        const std::string path = pending_[i].path;
        // A folder goes as its package at once; it never waits in the file list.
        if (!AddUploadPath(path) || folder) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// True means that the host was asked for a row, not that an upload has started. On false the user
// declined, or the path was missing, too large or could not be packed.
bool UploadQueue::AddUploadPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        host_.ShowMessage(Fill("[%s](파일/폴더)은 존재하지 않습니다.", path));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!host_.AskYesNo(Fill("폴더(%s)를 전송하시겠습니까?", path))) return false;
        if (!EnsureFolderPath(staging_)) return false;
        ::chmod(staging_.c_str(), 0700);
        std::string archive;
        if (!PackFolderAsZdr(path, staging_, &archive)) {
            // A failed packing can leave a partial archive behind; its name is then set and the
            // file is removed.
            if (!archive.empty()) ::unlink(archive.c_str());
            return false;
        }
        struct stat ast;
        if (::stat(archive.c_str(), &ast) != 0) {
            host_.ShowMessage("폴더전송에 실패했습니다. 권한문제 같습니다. Orvi을 관리자 권한으로 실행하십시오.");
            return false;
        }
        // The limit applies to the finished package, not to the folder's contents; a package of
        // exactly kUploadLimit bytes still passes.
        if (ast.st_size > kUploadLimit) {
            host_.ShowMessage(Fill("사이즈(%s)보다 큰 폴더는 전송할 수 없습니다.", kLimitText));
            ::unlink(archive.c_str());
            return false;
        }
        // Registered before the row is requested, because OnSetFolderUpload accepts only archives
        // found in this set.
        archives_.insert(archive);
        host_.AddFolderRow(archive, LastComponent(path));
        return true;
    }
    if (st.st_size > kUploadLimit) {
        host_.ShowMessage(Fill("%s 이상의 파일을 전송할 수 없습니다.", kLimitText));
        return false;
    }
    host_.AddFileRow(path, LastComponent(path));
    return true;
}

void UploadQueue::OnSetFileUpload(const std::string& rowId, const std::string& path, const std::string& name) {
    for (Pending& e : pending_) {
        // The empty row id picks the first unanswered element, so a path queued twice gets its two
        // ids in turn.
        if (e.path == path && e.rowId.empty()) {
            e.name = name;
            e.rowId = rowId;
            break;
        }
    }
    // With three files queued, the first two answers leave this false and the third starts the
    // upload.
    const bool allRows =
        !pending_.empty() && std::all_of(pending_.begin(), pending_.end(), [](const Pending& e) { return !e.rowId.empty(); });
    if (allRows) StartNext();
}

bool UploadQueue::OnSetFolderUpload(const std::string& rowId, const std::string& archive) {
    auto it = archives_.find(archive);
    if (it == archives_.end()) return false;  // only a package made here for this window
    // Taking the entry out lets a package be claimed once only. From here folderUploads_ keeps its
    // path, so that OnUploadEnded can find and delete it.
    archives_.erase(it);
    folderUploads_.emplace_back(rowId, archive);
    if (!host_.StartUpload(rowId, archive, true)) {
        ::unlink(archive.c_str());
        folderUploads_.pop_back();
        return false;
    }
    return true;
}

void UploadQueue::StartNext() {
    // running_ is the lock that keeps file uploads one at a time; folder uploads do not set it.
    if (!running_.empty()) return;
    for (Pending& e : pending_) {
        if (e.started || e.rowId.empty()) continue;
        e.started = true;
        running_ = e.rowId;
        if (!host_.StartUpload(e.rowId, e.path, false)) {
            host_.ShowMessage("Can not Create Thread (HttpFileUploadThread)");
            OnUploadEnded(e.rowId, false);
        }
        return;
    }
}

void UploadQueue::OnUploadEnded(const std::string& rowId, bool ok) {
    for (auto it = folderUploads_.begin(); it != folderUploads_.end(); ++it) {
        if (it->first == rowId) {
            ::unlink(it->second.c_str());
            folderUploads_.erase(it);
            return;
        }
    }
    // An end reported for a row that is not the running one must not release the lock.
    if (rowId != running_) return;
    running_.clear();
    // The file event can arrive before the end of the upload. TakeUploadByFileName has then
    // removed the element already, and the OnUploadDone that followed did nothing because running_
    // was still set, so the next file has to start here.
    const bool taken = std::none_of(pending_.begin(), pending_.end(), [&](const Pending& e) { return e.rowId == rowId; });
    if (ok && taken) {
        StartNext();  // its file event came first
    } else if (!ok) {
        // A failed or cancelled upload drops its element and the next file starts.
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& e) { return e.rowId == rowId; }),
                       pending_.end());
        StartNext();
    }
    // On success the element waits for its file event (TakeUploadByFileName), which
    // brings WM_UPLOAD_DONE for the next one.
}

void UploadQueue::OnUploadDone() { StartNext(); }

std::string UploadQueue::TakeUploadByFileName(const std::string& eventText, bool fromOwnUser) {
    // Another user's file event may carry the same file name and must not remove an element of
    // this queue.
    if (!fromOwnUser) return std::string();
    FileEventInfo info;
    if (!ParseFileEventText(eventText, &info)) return std::string();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        // Only started elements qualify, so a waiting file of the same name stays queued. The row
        // id is copied before the erase destroys its element; an empty result means no match.
        if (it->started && it->name == info.fileName) {
            std::string row = it->rowId;
            pending_.erase(it);
            return row;
        }
    }
    return std::string();
}

}  // namespace orvi::transfer
