// The HTTP layer under the transfers: its proxy rule and its internet errors.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "shared/http/curl_http.h"

namespace orvi::http {
namespace {

size_t Collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// Sets an environment variable for the test's length (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(HttpLayer, LoopbackIsNeverReachedThroughAProxy) {
    httplib::Server server;
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    // The socket listens from the bind on: requests wait in its backlog until the loop runs.

    // A proxy that answers nothing, and no exception list of the environment's.
    ScopedEnv proxy("http_proxy", "http://127.0.0.1:1");
    ScopedEnv noProxy("no_proxy", nullptr);
    ScopedEnv noProxyUpper("NO_PROXY", nullptr);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        char errbuf[CURL_ERROR_SIZE];
        CurlHandle h = NewHandle(errbuf);
        ASSERT_TRUE(h);
        std::string body;
        const std::string url = std::string("http://") + host + ":" + std::to_string(port) + "/hello";
        curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &body);
        EXPECT_EQ(curl_easy_perform(h.get()), CURLE_OK) << host << ": " << errbuf;
        EXPECT_EQ(body, "hello") << host;
        EXPECT_EQ(ResponseCode(h.get()), 200) << host;
    }
    while (!server.is_running()) std::this_thread::yield();  // a stop before the loop would be lost
    server.stop();
    serving.join();
}

TEST(HttpLayer, LibcurlErrorsBecomeNumberedInternetErrorsWithTheirTexts) {
    struct Case {
        CURLcode code;
        unsigned number;
        std::string text;
    };
    const Case cases[] = {
        {CURLE_COULDNT_CONNECT, 12029, "서버에 연결할 수 없습니다"},
        {CURLE_OPERATION_TIMEDOUT, 12002, "작업 시간을 초과했습니다"},
        {CURLE_COULDNT_RESOLVE_HOST, 12007, "서버 이름 또는 주소를 확인할 수 없습니다"},
        {CURLE_PARTIAL_FILE, 12030, "서버와의 연결이 비정상적으로 종료되었습니다"},
        {CURLE_RECV_ERROR, 12031, "서버와의 연결이 재설정되었습니다"},
        {CURLE_UNSUPPORTED_PROTOCOL, 12006, "URL이 인식할 수 없는 프로토콜을 사용합니다"},
        // No number of its own: libcurl's description stays.
        {CURLE_WRITE_ERROR, 12004, "the detail"},
    };
    for (const Case& c : cases) {
        CInternetException e = InternetError(c.code, "the detail");
        EXPECT_EQ(e.m_dwError, c.number) << c.code;
        EXPECT_EQ(e.m_strMessage, c.text) << c.code;
    }
    EXPECT_EQ(InternetError(CURLE_WRITE_ERROR, "").m_strMessage, curl_easy_strerror(CURLE_WRITE_ERROR));
}

TEST(HttpLayer, OnlyHttpAndHttpsUrlsWithAHostPass) {
    for (const char* url : {"http://127.0.0.1/x", "https://example.com/a?b=c"}) EXPECT_TRUE(IsHttpUrl(url)) << url;
    for (const char* url : {"", "ftp://example.com/x", "file:///etc/passwd", "http://", "not a url", "http://a b/"})
        EXPECT_FALSE(IsHttpUrl(url)) << url;
}

}  // namespace
}  // namespace orvi::http
