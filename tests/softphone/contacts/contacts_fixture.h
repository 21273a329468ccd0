#pragma once
// One development server for a test program, with the service's state made afresh and a
// registered demo identity per test.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "softphone/contacts/http_client.h"
#include "softphone/contacts/web_service.h"
#include "tests/support/test_support.h"

namespace orvi::contacts::test {

inline orvi::test::DevServerProcess* g_server = nullptr;

class WebServiceFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_server = new orvi::test::DevServerProcess(); }
    static void TearDownTestSuite() {
        delete g_server;
        g_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(g_server->Ok());
        Post("/_test/contacts/reset");
        Post("/_test/contacts/identity?user=1&token=700001");
    }
    static std::string Base() { return g_server->WebBase(); }
    static void Post(const std::string& pathAndQuery) {
        GenericHTTPClient client;
        ASSERT_TRUE(client.Request(Base() + pathAndQuery, GenericHTTPClient::kPostForm)) << pathAndQuery;
    }
    static std::string Get(const std::string& pathAndQuery) { return WebGet(Base() + pathAndQuery); }
    // The raw target of the last service request as the server received it.
    static std::string LastTarget() { return Get("/_test/contacts/last"); }
    static WebService Service(const std::string& user = "1", const std::string& token = "700001") {
        return WebService(WebEndpoints(Base(), WebIdentity{user, token}));
    }
};

}  // namespace orvi::contacts::test
