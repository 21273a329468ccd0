/*
 * Each override turns its call into one short text at the end of a single shared list, so a test
 * can check order, count and arguments at once by comparing that list with a vector of strings.
 */
#pragma once
// The engine adapter as the settings see it, recording every call in order.

#include <string>
#include <vector>

#include "softphone/core/account_settings.h"

namespace orvi::softphone {

struct RecordingAdapter : VoipAccountTarget {
    std::vector<std::string> calls;
    WindowHandle window;
    void SetUser(const std::string& v) override { calls.push_back("user " + v); }
    void SetDomain(const std::string& v) override { calls.push_back("domain " + v); }
    void SetRegister(bool on) override { calls.push_back(on ? "register 1" : "register 0"); }
    void SetTransport(const std::string& v) override { calls.push_back("transport " + v); }
    void SetProxyAddress(const std::string& v) override { calls.push_back("proxy " + v); }
    void SetProxyPort(int port) override { calls.push_back("port " + std::to_string(port)); }
    void SetAuthId(const std::string& v) override { calls.push_back("id " + v); }
    void SetPassword(const std::string& v) override { calls.push_back("password " + v); }
    // The handle has no text form here, so the list gets only a marker and the handle itself goes
    // to its own field, where a later call overwrites it.
    void SetNotifyWindow(WindowHandle w) override {
        calls.push_back("window");
        window = w;
    }
    void SetStarted(bool on) override { calls.push_back(on ? "started 1" : "started 0"); }
};

}  // namespace orvi::softphone
