#pragma once
// A small web server for the sign-in tests: the company list and the version reply,
// with failures and a stalled version check on request.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orvi::test {

class TestWeb {
public:
    TestWeb() {
        server_.Get("/Extern/CompanyList.aspx", [this](const httplib::Request&, httplib::Response& res) {
            ++companyRequests;
            if (companyFails) {
                res.status = 500;
                return;
            }
            std::lock_guard<std::mutex> lock(stallMutex_);
            res.set_content(companyBody_, "application/json");
        });
        server_.Get("/pub/verinfo.aspx", [this](const httplib::Request&, httplib::Response& res) {
            ++versionRequests;
            {
                // A server that accepted the request and does not answer until released.
                std::unique_lock<std::mutex> lock(stallMutex_);
                stallCv_.wait(lock, [this] { return !versionStalls; });
            }
            if (versionFails) {
                res.status = 500;
                return;
            }
            res.set_content(R"({"AppVer":"1.0.2.1","ServerIP":"127.0.0.1"})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~TestWeb() {
        Release();
        server_.stop();
        thread_.join();
    }
    void Stall() {
        std::lock_guard<std::mutex> lock(stallMutex_);
        versionStalls = true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(stallMutex_);
        versionStalls = false;
        stallCv_.notify_all();
    }
    // What the company list answers (one company, VARTO, at first).
    void SetCompanyBody(std::string body) {
        std::lock_guard<std::mutex> lock(stallMutex_);
        companyBody_ = std::move(body);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> companyRequests{0}, versionRequests{0};
    std::atomic<bool> companyFails{false}, versionFails{false};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex stallMutex_;
    std::condition_variable stallCv_;
    bool versionStalls = false;
    std::string companyBody_ = R"({"CompanyList":[{"COMPANY_CODE":"VARTO","COMPANY_NAME":"바르토"}]})";
};

}  // namespace orvi::test
