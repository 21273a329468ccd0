/*
 * Routes message box calls through one replaceable, process-wide implementation. ShowMessageBox
 * and ShowMessageBoxTimeout pack their arguments into a request and hand it to whatever
 * GetMessageBoxes returns. The recorder and the stderr fallback open no dialog and return at once,
 * falling back on DefaultButtonOf when no scripted reply decides the answer.
 */
#include "platform/message_box.h"

#include <cstdio>

#include "platform/process_value.h"

namespace orvi {

int DefaultButtonOf(unsigned style) {
    // Rows follow the type value, columns the default button index. Types with fewer than three
    // buttons repeat their last one, so a third-button flag still gives a button the box has.
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: row 4, column 1, IDNO.
    static const int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL},  {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},    {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL},
    };
    unsigned type = style & MB_TYPEMASK;
    // Values 6 to 15 pass the mask but have no row, so they answer as MB_OK.
    if (type > 5) type = 0;
    int index = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    return kButtons[type][index];
}

int MessageBoxRecorder::Show(const MessageBoxRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(request);
    // Replies are used in the order queued and are not checked against the style's buttons.
    if (!answers_.empty()) {
        int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return DefaultButtonOf(request.style);
}

void MessageBoxRecorder::Answer(int button) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(button);
}

std::vector<MessageBoxRequest> MessageBoxRecorder::Shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

std::size_t MessageBoxRecorder::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_.size();
}

std::vector<std::string> MessageBoxRecorder::Texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& r : shown_) texts.push_back(r.text);
    return texts;
}

void MessageBoxRecorder::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.clear();
    answers_.clear();
}

namespace {

class StderrMessageBoxes : public MessageBoxes {
public:
    int Show(const MessageBoxRequest& r) override {
        std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
        return DefaultButtonOf(r.style);
    }
};

ProcessValue<std::shared_ptr<MessageBoxes>> g_boxes;

}  // namespace

void SetMessageBoxes(std::shared_ptr<MessageBoxes> boxes) { g_boxes.Set(std::move(boxes)); }

std::shared_ptr<MessageBoxes> GetMessageBoxes() {
    return g_boxes.GetOrMake([] { return std::make_shared<StderrMessageBoxes>(); });
}

int ShowMessageBox(const WindowHandle& owner, const std::string& text, const std::string& caption,
                   unsigned style) {
    // The returned shared_ptr lives until Show returns, so installing other boxes meanwhile cannot
    // destroy this one.
    return GetMessageBoxes()->Show(MessageBoxRequest{owner, text, caption, style, 0});
}

int ShowMessageBoxTimeout(const WindowHandle& owner, const std::string& text, const std::string& caption,
                          unsigned style, unsigned timeoutMs) {
    return GetMessageBoxes()->Show(MessageBoxRequest{owner, text, caption, style, timeoutMs});
}

}  // namespace orvi
