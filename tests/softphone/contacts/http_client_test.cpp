// The softphone's HTTP client: URL splitting, and what counts as a reply against the
// development server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/softphone/contacts/contacts_fixture.h"

namespace orvi::contacts::test {
namespace {

// Checks the HTTP client from two sides: a table drives ParseUrl with no network, and the fixture
// tests send real requests to the development server and look at what the client holds afterwards.
// Request's result says whether a usable reply came, not whether its status was good, so status,
// body and error code are read separately. The fixture tests depend on the reset and on the
// identity 1/700001 that SetUp posts before each of them.
TEST(ParseUrlTest, SplitsSchemeHostPortAndPath) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        // An empty or out-of-range port comes back as 0, not as the scheme's default: ":99999"
        // gives 0, while a URL with no colon gives 80 or 443. A colon after the first slash
        // belongs to the path, as in "/a:b/c".
        int port;
        const char* path;
    } cases[] = {
        {"http://web.example/Contact/List.aspx?a=1&b=2", "http", "web.example", 80, "/Contact/List.aspx?a=1&b=2"},
        {"http://web.example:8080/x?y=1", "http", "web.example", 8080, "/x?y=1"},
        {"web.example:8080/x", "http", "web.example", 8080, "/x"},
        {"web.example/x", "http", "web.example", 80, "/x"},
        {"https://secure.example/p", "https", "secure.example", 443, "/p"},
        {"https://secure.example:8443", "https", "secure.example", 8443, ""},
        {"http://web.example", "http", "web.example", 80, ""},
        {"http://web.example:/x", "http", "web.example", 0, "/x"},
        {"http://web.example:99999/x", "http", "web.example", 0, "/x"},
        {"http://web.example/a:b/c", "http", "web.example", 80, "/a:b/c"},
        {"", "http", "", 80, ""},
        {"http:/", "http", "", 80, ""},
    };
    for (const Case& c : cases) {
        const UrlParts p = GenericHTTPClient::ParseUrl(c.url);
        EXPECT_EQ(p.scheme, c.scheme) << c.url;
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
        EXPECT_EQ(p.path, c.path) << c.url;
    }
}

using HttpClientTest = WebServiceFixture;

TEST_F(HttpClientTest, AReplyIsAnyStatusWithABodyAndTheWholeBody) {
    GenericHTTPClient client;
    // The status is 200, yet the empty body makes this a failure; the 404 below succeeds because
    // it brings 12 bytes.
    EXPECT_FALSE(client.Request(Base() + "/_test/web/body?status=200&size=0"));

    ASSERT_TRUE(client.Request(Base() + "/_test/web/body?status=404&size=12"));
    EXPECT_EQ(client.GetStatusCode(), 404);
    EXPECT_EQ(client.GetResponseText(), std::string(12, 'a'));

    // A second request on the same client replaces the first reply; a failed one keeps it.
    ASSERT_TRUE(client.Request(Base() + "/_test/web/body?status=200&size=150000"));
    // Exactly 150000: the 12 bytes of the first reply must not stay in front of the new body.
    EXPECT_EQ(client.GetResponseText().size(), 150000u);
    EXPECT_EQ(client.GetRawResponse().size(), 150000u);
    EXPECT_NE(client.GetHeaderText().find("HTTP/1."), std::string::npos);

    const std::string cap = std::to_string(GenericHTTPClient::kMaxBody);
    ASSERT_TRUE(client.Request(Base() + "/_test/web/body?size=" + cap));
    EXPECT_EQ(client.GetResponseText().size(), GenericHTTPClient::kMaxBody);
    // The cap is inclusive, so one byte more than kMaxBody fails the whole request instead of
    // handing over a shortened body.
    EXPECT_FALSE(client.Request(Base() + "/_test/web/body?size=" + std::to_string(GenericHTTPClient::kMaxBody + 1)));
    EXPECT_EQ(client.GetResponseText().size(), GenericHTTPClient::kMaxBody);
}

TEST_F(HttpClientTest, RefusedPortAndMissingHostFail) {
    // A port that was free a moment ago: nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address asks for port 0, which lets the kernel choose a free one; getsockname
    // then tells which. The socket never listens and is closed before the request, so the
    // connection is refused.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int port = ntohs(a.sin_port);
    close(fd);

    GenericHTTPClient client;
    EXPECT_FALSE(client.Request("http://127.0.0.1:" + std::to_string(port) + "/x"));
    EXPECT_NE(client.GetLastErrorCode(), 0u);
    EXPECT_FALSE(client.Request("http:///x"));
    // This port does have a listener, so the failure comes from the scheme and not from a dead
    // port.
    EXPECT_FALSE(client.Request("ftp://127.0.0.1:" + std::to_string(g_server->WebPort()) + "/x"));
}

TEST_F(HttpClientTest, HttpsIsSpokenOverTlsNeverPlain) {
    // The web port speaks plain HTTP: a TLS hello fails there, and the service never sees
    // the request.
    const std::string url = "https://127.0.0.1:" + std::to_string(g_server->WebPort()) +
                            "/Contact/RetrieveContactList.aspx?p_user_seq=1&p_device_type=P&p_token=700001";
    GenericHTTPClient client;
    EXPECT_FALSE(client.Request(url));
    // SetUp's reset empties the last target and its identity post does not fill it, so an empty
    // text here means no service request was read.
    EXPECT_EQ(LastTarget(), "");
}

TEST_F(HttpClientTest, FormPostCarriesItsArguments) {
    GenericHTTPClient client;
    client.AddArgument("user", "7");
    client.AddIntArgument("token", 42);
    // Arguments keep the order in which they were added. Building the body does not use them up,
    // since the request below still posts them.
    EXPECT_EQ(client.BuildFormBody(), "user=7&token=42");
    // The development server reads the posted form like a query.
    ASSERT_TRUE(client.Request(Base() + "/_test/contacts/identity", GenericHTTPClient::kPostForm));
    // SetUp registers only user 1, so user 7 with token 42 is known only if the posted form was
    // read.
    ASSERT_TRUE(client.Request(Base() + "/Contact/RetrieveCallHistory.aspx?p_user_seq=7&p_device_type=P&p_token=42"));
    EXPECT_TRUE(CheckReply(client.GetResponseText()).Ok()) << client.GetResponseText();
}

}  // namespace
}  // namespace orvi::contacts::test
