#pragma once
// CImgDlg: the preview of a picture sent in a chat. Modeless, one per picture, it
// destroys itself when closed. It shows the loading picture while the file comes through
// the chat-picture cache, then fits itself to the picture (FitToImage) and offers a
// save-as copy. A view-only picture (extension exactly "bs1") is stored scrambled: it is
// unscrambled in memory and shown from there, its cache file is deleted once shown, and
// it can never be saved; no unscrambled copy is ever written to disk.
//
// The chat window opens one with OpenImagePreview.

#include <wx/font.h>
#include <wx/image.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "messenger/core/persist/image.h"
#include "messenger/ui/base_dlg.h"
#include "messenger/ui/ui_util.h"
#include "platform/messages.h"

namespace orvi {

class CButtonD;

inline constexpr int IDD_IMG_PREVIEW = 218;
inline constexpr int IDC_IMG_SAVE = 1042;
inline constexpr int IDC_IMG_CLOSE = 1006;
inline constexpr int IDC_IMG_PICTURE = 1031;
inline constexpr int kImgBandHeight = 35;

// The registry value (Settings) that holds the view-only pictures' key; the default is
// kViewOnlyKeyDefault.
inline constexpr const char* kRegViewOnlyKey = "ViewOnlyKey";
std::uint8_t ViewOnlyKey();

class CImgDlg : public CResizeDlg, public MessageTarget {
public:
    // owner: the chat window (the dialog is centred on it); url: where the file is
    // fetched from; fileName: the file's name (also the save dialog's default); cacheKey:
    // "<room id>_<event sequence>", the file's name in the cache.
    CImgDlg(wxWindow* owner, const std::string& url, const std::string& fileName, const std::string& cacheKey);
    ~CImgDlg() override;

    // The cache's image-ready notice: the local path comes with the record (or not).
    void OnImageReady(const std::string* localPath);
    void OnSave();
    void FitToImage();

    bool ViewOnly() const { return viewOnly_; }
    bool Loaded() const { return loaded_; }
    const std::string& LocalPath() const { return localPath_; }
    const CImage& Picture() const { return picture_; }
    wxSize FittedSize() const { return wxSize(fittedW_, fittedH_); }
    CButtonD* SaveButton() const { return save_; }
    // The save-as dialog: the chosen path, empty for cancel (the desktop's by default).
    std::function<std::string(wxWindow* owner, const std::string& defaultName)> chooseSavePath;

    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<CImgDlg*>(this); }

    // Starts the fetch (the constructor leaves it to the opener, so that the window is
    // complete when a cached picture answers at once).
    void StartLoading();

private:
    wxWindow* owner_;
    bool viewOnly_ = false;
    bool loaded_ = false;
    std::string url_;
    std::string cacheKey_;
    std::string localPath_;
    std::string fileName_;
    wxFont titleFont_;
    int fittedW_ = 100, fittedH_ = 100;
    CImage picture_;
    wxImage drawn_;
    bool dirty_ = true;
    CButtonD* save_ = nullptr;
    CButtonD* close_ = nullptr;
    std::unique_ptr<CBandDrag> drag_;
};

// The chat window's call: a new preview over the chat window, shown and fetching.
CImgDlg* OpenImagePreview(wxWindow* chatWindow, const std::string& url, const std::string& fileName,
                          const std::string& cacheKey);

}  // namespace orvi
