#pragma once
// "대화내용 저장": the conversation shown in a chat page saved as a stand-alone HTML file.
// The event list's markup (one read of the page) has its relative image sources made
// absolute file URLs of the program's image folder, is put into the transcript template
// (page resource 161) and written as UTF-16LE with a byte-order mark where the user
// chooses; the proposal is "<download folder>/대화내용/<room title>_<now>.html".
//
// The pieces are free functions without a toolkit; CChatTranscript is what a chat window
// hands its room menu (IChatTranscript); TranscriptSaveDialog is the save-file dialog.

#include <functional>
#include <string>

#include "messenger/windows/room_actions.h"

class wxWindow;

namespace orvi {

class IPageBridge;
class COptionInfo;

// "<download folder>/대화내용".
std::string TranscriptFolder(const std::string& downloadFolder);
// A room title as a file-name part: '/', '\', ':', '*', '?', '"', '<', '>', '|' and
// control characters become '_'.
std::string CleanTranscriptName(const std::string& title);
// "<transcript folder>/<clean title>_<now>.html".
std::string ProposeTranscriptPath(const std::string& downloadFolder, const std::string& roomTitle,
                                  const std::string& nowText);
// The chosen path, with ".html" appended when its file name has no extension.
std::string WithHtmlExtension(const std::string& chosen);
// src="./images and src='./images become the images URL followed by '/'.
std::string RewriteTranscriptImages(const std::string& html, const std::string& imagesUrl);
// Every "[$TITLE$]" (the title, HTML-escaped), "[$DOMAIN$]" and "[$CONTENT$]" of the
// template replaced in one pass: what is put in is never searched again.
std::string FillTranscript(const std::string& templateText, const std::string& title, const std::string& domain,
                           const std::string& content);
// The template (resource 161) as UTF-8; "" when it is missing.
std::string LoadTranscriptTemplate();
// FF FE, then the text in UTF-16LE; replaces the file. False when it cannot be written.
bool WriteTranscriptFile(const std::string& path, const std::string& utf8Text);
// The inner HTML of the page's element "eventList", in one read; false without one.
bool ReadEventListHtml(IPageBridge& page, std::string* html);

// Asks where to save: the proposed path in, the chosen path out ("" for cancel).
using TranscriptChooser = std::function<std::string(const std::string& proposedPath)>;

struct TranscriptRequest {
    std::string downloadFolder;
    std::string roomTitle;
    std::string nowText;    // GetNowText(false)
    std::string imagesUrl;  // GetImagesUrl()
    std::string mainUrl;    // GetMainUrl()
};
// The export of the event list's markup. Nothing (false) for an empty download folder,
// a cancelled choice or a file that cannot be written; *written is the file saved.
bool ExportTranscript(const TranscriptRequest& request, const std::string& eventListHtml,
                      const TranscriptChooser& choose, std::string* written = nullptr);

// A chat window's transcript: the page's event list, the room title and the download
// folder of the options at the time of the save.
class CChatTranscript : public IChatTranscript {
public:
    CChatTranscript(IPageBridge& page, COptionInfo& options, std::function<std::string()> roomTitle,
                    TranscriptChooser choose);
    // Menu command 32793: the event list read from the page, then saved.
    void SaveTranscript() override;
    // The page command "SaveChatHTML" (the markup given).
    void SaveTranscriptHtml(const std::string& eventListHtml);
    const std::string& LastWritten() const { return lastWritten_; }

private:
    IPageBridge& page_;
    COptionInfo& options_;
    std::function<std::string()> roomTitle_;
    TranscriptChooser choose_;
    std::string lastWritten_;
};

// The save-file dialog over owner: title "대화내용 저장", filter "html(*.html)|*.html",
// default extension "html", a question before replacing a file.
TranscriptChooser TranscriptSaveDialog(wxWindow* owner);

}  // namespace orvi
