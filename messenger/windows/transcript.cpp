/*
 * Saves a conversation as an HTML file in one straight run. The markup comes from the page or from
 * the caller, SaveTranscriptHtml gathers the folder, title, time and URLs into a request, and
 * ExportTranscript asks for a path, fills the template and writes the file. The chooser is passed
 * in as a function, so the export itself needs no dialog. A step that stops the run leaves the
 * last written path as it was.
 */
#include "messenger/windows/transcript.h"

#include <json/json.h>
#include <wx/filedlg.h>

#include <cstdio>

#include "messenger/core/app/app_env.h"
#include "messenger/core/persist/account_info.h"
#include "messenger/pages/page_resources.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/page_bridge.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shared/file_util.h"
#include "shared/text_util.h"

namespace orvi {

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, as an empty text is found at every position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string TranscriptFolder(const std::string& downloadFolder) { return PathJoin(downloadFolder, "대화내용"); }

std::string CleanTranscriptName(const std::string& title) {
    std::string out = title;
    for (char& c : out) {
        // The unsigned value matters: where char is signed, the bytes of Korean UTF-8 text would
        // be negative and count as control characters. "A/B: 1" becomes "A_B_ 1".
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

// Only the title is cleaned. nowText goes in as given and must already be fit for a file name.
std::string ProposeTranscriptPath(const std::string& downloadFolder, const std::string& roomTitle,
                                  const std::string& nowText) {
    return PathJoin(TranscriptFolder(downloadFolder), CleanTranscriptName(roomTitle) + "_" + nowText + ".html");
}

std::string WithHtmlExtension(const std::string& chosen) {
    // The dot is looked for behind the last slash only, so a dot in a folder does not count:
    // "/a.b/talk" becomes "/a.b/talk.html", while "/a/talk.txt" stays.
    const std::size_t slash = chosen.find_last_of('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    return name.find('.') == std::string::npos ? chosen + ".html" : chosen;
}

// One pass for each quote style; sources that start in another way are left alone.
std::string RewriteTranscriptImages(const std::string& html, const std::string& imagesUrl) {
    std::string out = ReplaceAll(html, "src=\"./images", "src=\"" + imagesUrl + "/");
    return ReplaceAll(out, "src='./images", "src='" + imagesUrl + "/");
}

std::string FillTranscript(const std::string& templateText, const std::string& title, const std::string& domain,
                           const std::string& content) {
    // The title is plain text and gets escaped. The content is markup already, and escaping it
    // would show the tags as text.
    const std::pair<const char*, std::string> slots[] = {
        {"[$TITLE$]", EscapeHtmlAttribute(title)}, {"[$DOMAIN$]", domain}, {"[$CONTENT$]", content}};
    std::string out;
    out.reserve(templateText.size() + content.size());
    std::size_t at = 0;
    while (at < templateText.size()) {
        bool replaced = false;
        // Slots are compared only at a "[". A bracket that starts no slot is copied like other
        // characters. A room titled "[$CONTENT$]" keeps that title, because the scan moves over
        // the template and never over the output.
        if (templateText[at] == '[')
            for (const auto& [name, value] : slots)
                if (templateText.compare(at, std::char_traits<char>::length(name), name) == 0) {
                    out += value;
                    at += std::char_traits<char>::length(name);
                    replaced = true;
                    break;
                }
        if (!replaced) out += templateText[at++];
    }
    return out;
}

std::string LoadTranscriptTemplate() {
    PageResource r;
    if (!FindPageResource("161", r) || r.size < 2) return "";
    std::u16string text;
    std::size_t i = 0;
    // The byte-order mark is skipped when present, so it does not end up as a character at the
    // start of the text. Without one the data is still read as UTF-16LE.
    if (r.data[0] == 0xFF && r.data[1] == 0xFE) i = 2;
    // Both bytes of a unit must be there, so an odd last byte is dropped.
    for (; i + 1 < r.size; i += 2) text.push_back(static_cast<char16_t>(r.data[i] | (r.data[i + 1] << 8)));
    return Utf16ToUtf8(text);
}

bool WriteTranscriptFile(const std::string& path, const std::string& utf8Text) {
    const std::u16string text = Utf8ToUtf16(utf8Text);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    // The low byte goes first, matching the mark: U+B300 is written as 00 B3. Characters beyond 16
    // bits are two units here and are written one after the other.
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return WriteFileAtomic(path, bytes);
}

// A missing element gives JSON null, which is not a string, so the result is false and *html stays
// untouched. An element that is there but empty gives true and an empty text.
bool ReadEventListHtml(IPageBridge& page, std::string* html) {
    const std::string json =
        page.ReadPageJson("(function(){var e=document.getElementById('eventList');return e?e.innerHTML:null;})()");
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (json.empty() || !reader->parse(json.data(), json.data() + json.size(), &v, &errors) || !v.isString())
        return false;
    *html = v.asString();
    return true;
}

bool ExportTranscript(const TranscriptRequest& request, const std::string& eventListHtml,
                      const TranscriptChooser& choose, std::string* written) {
    if (request.downloadFolder.empty() || !choose) return false;
    // Made before the question, so that the dialog can open in the proposed folder.
    MakeDirs(TranscriptFolder(request.downloadFolder), 0700);  // an existing folder is fine, a failure too
    std::string path = choose(ProposeTranscriptPath(request.downloadFolder, request.roomTitle, request.nowText));
    if (path.empty()) return false;
    path = WithHtmlExtension(path);
    const std::string content = RewriteTranscriptImages(eventListHtml, request.imagesUrl);
    const std::string text = FillTranscript(LoadTranscriptTemplate(), request.roomTitle, request.mainUrl, content);
    if (!WriteTranscriptFile(path, text)) return false;
    // Set only after the write succeeded, and with the extension that may have been added.
    if (written) *written = path;
    return true;
}

CChatTranscript::CChatTranscript(IPageBridge& page, COptionInfo& options, std::function<std::string()> roomTitle,
                                 TranscriptChooser choose)
    : page_(page), options_(options), roomTitle_(std::move(roomTitle)), choose_(std::move(choose)) {}

void CChatTranscript::SaveTranscript() {
    std::string html;
    if (ReadEventListHtml(page_, &html)) SaveTranscriptHtml(html);
}

// Title, folder and time are read at each save, so a renamed room or a changed option counts from
// the next save on.
void CChatTranscript::SaveTranscriptHtml(const std::string& eventListHtml) {
    TranscriptRequest r;
    r.downloadFolder = options_.DownloadFolder();
    r.roomTitle = roomTitle_ ? roomTitle_() : "";
    r.nowText = GetNowText(false);
    r.imagesUrl = GetImagesUrl();
    r.mainUrl = GetMainUrl();
    std::string written;
    // A cancelled or failed save keeps the path of the last good one.
    if (ExportTranscript(r, eventListHtml, choose_, &written)) lastWritten_ = written;
}

TranscriptChooser TranscriptSaveDialog(wxWindow* owner) {
    // The returned function keeps the bare owner pointer, so it must not be called after that
    // window is gone.
    return [owner](const std::string& proposed) -> std::string {
        // Splits the proposal into the folder and the file name, which the dialog takes
        // separately.
        const std::size_t slash = proposed.find_last_of('/');
        wxFileDialog dialog(owner, U8("대화내용 저장"), U8(proposed.substr(0, slash)), U8(proposed.substr(slash + 1)),
                            "html(*.html)|*.html", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK) return "";
        return ToU8(dialog.GetPath());
    };
}

}  // namespace orvi
