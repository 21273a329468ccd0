/*
 * Keeps page traffic in memory instead of running script: both script entry points and the app
 * values end in CallPageScriptArgs, which appends to one call list, while the reads answer from
 * fields filled beforehand. The loaded flag gates calls and reads alike.
 */
#include "messenger/windows/page_bridge.h"

#include "messenger/windows/web_policy.h"
#include "shared/text_util.h"

namespace orvi {

bool CRecordingPageBridge::CallPageScript(const std::string& function, const std::string& argumentText) {
    return CallPageScriptArgs(function, SplitScriptArguments(argumentText));
}

bool CRecordingPageBridge::CallPageScriptArgs(const std::string& function, const std::vector<std::string>& args) {
    if (!loaded || !IsScriptIdentifier(function)) return false;
    calls.push_back({function, args});
    return true;
}

bool CRecordingPageBridge::SetPageAppValues(const PageAppValues& values) {
    std::vector<std::string> args(values.begin(), values.end());
    if (!CallPageScriptArgs("setAppValueAll", args)) return false;
    // The recorded call keeps the values verbatim and only this copy is trimmed: " a " stays " a "
    // in calls but reads back as "a".
    for (std::size_t i = 0; i < values.size(); ++i) appValues[i] = TrimText(values[i]);
    return true;
}

std::string CRecordingPageBridge::GetPageAppValue(int n) {
    // Numbers are 1-based, so 12 reads index 11 and 0 or 13 gives an empty text.
    if (!loaded || n < 1 || n > 12) return {};
    return appValues[static_cast<std::size_t>(n - 1)];
}

bool CRecordingPageBridge::FindPageElementById(const std::string& id, std::string* text) {
    if (!loaded) return false;
    for (const auto& e : elements)
        if (e.first == id) {
            // With duplicate ids the first entry wins; on a miss *text is left untouched.
            if (text) *text = e.second;
            return true;
        }
    return false;
}

std::string CRecordingPageBridge::FindChildTextByClass(const std::string&, const std::string&) {
    return loaded ? childText : std::string();
}

std::string CRecordingPageBridge::ReadPageJson(const std::string&) { return loaded ? json : std::string(); }

std::vector<CRecordingPageBridge::Call> CRecordingPageBridge::CallsOf(const std::string& function) const {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.function == function) out.push_back(c);
    return out;
}

}  // namespace orvi
