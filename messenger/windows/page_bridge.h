#pragma once
// The program's side of a built-in page: calls into the page, app values, reads.
//
// IPageBridge is what the windows use; CWebPageBridge (web_browser.h) runs it on a live
// web view, CRecordingPageBridge records every call for tests of the windows that need
// no page.
//
//  - CallPageScript(name, argumentText): the argument text is split at U+0008, each
//    piece trimmed (an empty text: no arguments; a trailing separator: one more, empty,
//    argument), and every piece becomes a script string literal; no text is ever
//    concatenated into script. False, silently, while no page has loaded (or for a name
//    that is not a plain identifier). Otherwise the call is queued (calls run in order)
//    and true is returned; a name the page does not define, or a throw, is reported
//    later: one box per failing name per page load (caption "ORVI", GetSystemErrorText),
//    later failures only in the debug log, which never carries script text or arguments.
//  - CallPageScriptArgs(name, args): the same with an argument list passed verbatim
//    (no splitting, no trimming).
//  - SetPageAppValues(values): "setAppValueAll" with twelve values (missing ones empty);
//    the page stores each, trimmed, as the text of "app_value1".."app_value12".
//  - GetPageAppValue(n): the text of "app_value<n>", unchanged; "" when the page lacks
//    the element or no page has loaded. Reads are synchronous.
//  - FindPageElementById(id, text): true (and the element's text) when the page has an
//    element with that id.
//  - FindChildTextByClass(className, elementId): the text of the first descendant of
//    the element, depth first in document order, whose class is exactly className; "".
//  - ReadPageJson(expression): the expression's value as JSON text, evaluated in the
//    page; "" when no page has loaded or it throws. For reads no other call serves.

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace orvi {

using PageAppValues = std::array<std::string, 12>;

class IPageBridge {
public:
    virtual ~IPageBridge() = default;
    virtual bool IsPageLoaded() const = 0;
    virtual bool CallPageScript(const std::string& function, const std::string& argumentText) = 0;
    virtual bool CallPageScriptArgs(const std::string& function, const std::vector<std::string>& args) = 0;
    virtual bool SetPageAppValues(const PageAppValues& values) = 0;
    virtual std::string GetPageAppValue(int n) = 0;
    virtual bool FindPageElementById(const std::string& id, std::string* text = nullptr) = 0;
    virtual std::string FindChildTextByClass(const std::string& className, const std::string& elementId) = 0;
    virtual std::string ReadPageJson(const std::string& expression) = 0;
};

// Records every call; reads answer from what the test put in.
class CRecordingPageBridge : public IPageBridge {
public:
    struct Call {
        std::string function;
        std::vector<std::string> args;
        bool operator==(const Call& o) const { return function == o.function && args == o.args; }
    };

    bool loaded = true;
    std::vector<Call> calls;             // every script call, in order (app values too)
    PageAppValues appValues;             // the last SetPageAppValues (trimmed), read by GetPageAppValue
    std::vector<std::pair<std::string, std::string>> elements;  // id -> text for FindPageElementById
    std::string childText;               // what FindChildTextByClass answers
    std::string json;                    // what ReadPageJson answers

    bool IsPageLoaded() const override { return loaded; }
    bool CallPageScript(const std::string& function, const std::string& argumentText) override;
    bool CallPageScriptArgs(const std::string& function, const std::vector<std::string>& args) override;
    bool SetPageAppValues(const PageAppValues& values) override;
    std::string GetPageAppValue(int n) override;
    bool FindPageElementById(const std::string& id, std::string* text = nullptr) override;
    std::string FindChildTextByClass(const std::string& className, const std::string& elementId) override;
    std::string ReadPageJson(const std::string& expression) override;

    // The calls of one function, in order.
    std::vector<Call> CallsOf(const std::string& function) const;
    void Clear() { calls.clear(); }
};

}  // namespace orvi
