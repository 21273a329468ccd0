/*
 * Binds the port in the constructor and serves from its own thread until destruction, so a test
 * can use Base() as soon as the object exists.
 */
#pragma once
// The development server's picture and file routes, served in-process on a free
// loopback port for the cache and download tests.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tools/devserver/devserver.h"
#include "tools/devserver/web_pictures.h"

namespace orvi::test {

class PictureServer {
public:
    explicit PictureServer(const std::string& dataDir) {
        ctx_.config.dataDir = dataDir;
        ctx_.web = &server_;
        devserver::RegisterPictureRoutes(ctx_);
        // Counts handled requests, failed ones included. The logger runs on server threads, hence
        // the atomic counter.
        server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
        // Binding comes before the thread starts, so port_ is fixed before anyone reads it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return. The join must follow, since destroying a joinable
    // thread ends the program.
    ~PictureServer() {
        ctx_.stopping = true;
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_.load(); }

private:
    devserver::DevContext ctx_;
    httplib::Server server_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace orvi::test
