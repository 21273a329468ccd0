// The development server offers its upgrade until a client has taken the package once:
// the package is this build, so the restarted messenger must not be offered it again.

#include <gtest/gtest.h>
#include <json/json.h>

#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "updater/http_download.h"

namespace orvi::updater {
namespace {

std::string OfferedVersion(const test::DevServerProcess& server, std::string* installUrl) {
    std::string body;
    EXPECT_TRUE(HttpDownloadToMemory(server.WebBase() + "/pub/verinfo.aspx?p_device_type=PC", body, 1 << 16, {}).ok);
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(body.data(), body.data() + body.size(), &v, &errors)) << body;
    *installUrl = v["InstallURL"].asString();
    return v["AppVer"].asString();
}

TEST(DevServerUpgradeOffer, EndsOnceThePackageWasTakenWhole) {
    test::TempHome home;
    test::DevServerProcess server({"--update-version", "9.9.9.9"});
    ASSERT_TRUE(server.Ok());
    std::string url;
    EXPECT_EQ(OfferedVersion(server, &url), "9.9.9.9");
    ASSERT_FALSE(url.empty());

    // A package cut short is no upgrade taken.
    const std::string cut = server.WebBase() + "/update/truncated/100/Orvi.zip";
    EXPECT_FALSE(HttpDownloadFile(cut, home.Join("cut.zip"), nullptr, {}).ok);
    std::string again;
    EXPECT_EQ(OfferedVersion(server, &again), "9.9.9.9");

    ASSERT_TRUE(HttpDownloadFile(url, home.Join("Orvi.zip"), nullptr, {}).ok);
    const std::string now = OfferedVersion(server, &again);
    EXPECT_NE(now, "9.9.9.9");
    EXPECT_TRUE(again.empty());
}

}  // namespace
}  // namespace orvi::updater
