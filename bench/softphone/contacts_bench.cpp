// The contacts and history pages at their sizes: the history page shown with 50 calls,
// each with a portrait of its own, from the development server on loopback (the request,
// 50 downloads, decoding and scaling, the rows); and a 2,000-contact reply checked,
// parsed and turned into the contacts list's rows (no window).

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "softphone/app/call_history_dlg.h"
#include "softphone/app/organization_dlg.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/contacts/contact_rules.h"
#include "softphone/contacts/http_client.h"
#include "softphone/core/voice_app.h"
#include "tests/support/test_support.h"

namespace orvi::softphone {
namespace {

// The program folder, a home of its own, the texts and the development server, made once
// (the program's main is the list benchmark's).
orvi::test::DevServerProcess& Server() {
    static const bool prepared = [] {
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR "/ORVIVoice", 1);
        static orvi::test::TempHome home;
        theApp.LoadResourceDll(kLangKorean);
        return true;
    }();
    (void)prepared;
    static orvi::test::DevServerProcess server;
    return server;
}

void Post(const std::string& pathAndQuery) {
    contacts::GenericHTTPClient client;
    if (!client.Request(Server().WebBase() + pathAndQuery, contacts::GenericHTTPClient::kPostForm))
        std::fprintf(stderr, "contacts_bench: %s failed\n", pathAndQuery.c_str());
}

void BM_HistoryShownWith50Portraits(benchmark::State& state) {
    if (!Server().Ok()) {
        state.SkipWithError("no development server");
        return;
    }
    Post("/_test/contacts/identity?user=1&token=700001");
    Post("/_test/contacts/history?user=1&count=50");
    setenv("ORVI_SOFTPHONE_WEB_BASE", Server().WebBase().c_str(), 1);
    theApp.m_strUserSeq.clear();
    theApp.m_strToken.clear();
    InstallContactPages();
    auto* dlg = new CORVIVoiceDlg(nullptr);
    auto* page = dynamic_cast<CCallHistoryDlg*>(dlg->HistoryPage());
    theApp.m_strUserSeq = "1";
    theApp.m_strToken = "700001";
    for (auto _ : state) {
        page->OnPageShown(true);
        benchmark::DoNotOptimize(page->List()->GetItemCount());
    }
    state.counters["rows"] = page->List()->GetItemCount();
    state.counters["pictures"] = static_cast<double>(page->List()->ImageList().size() - kHistoryFixedImages);
    dlg->Destroy();
}

std::string ContactReply(int count) {
    std::string r = R"({"StatusCode":"200","ErrorMessage":"","ContactList":[)";
    for (int i = 0; i < count; ++i) {
        if (i) r += ',';
        const std::string n = std::to_string(i);
        r += R"({"CONTACT_SEQ":")" + n + R"(","PROFILE_IMAGE":"http://127.0.0.1/Contact/portrait/)" + n +
             R"(.bmp","NAME":"홍길동)" + n + R"(","TAG":"영업부 대리","NUMBER1":"M010-5550-)" + n +
             R"(","NUMBER2":"L02-555-0100","NUMBER3":"","NUMBER4":"","NUMBER5":"F02-555-0101",)" +
             R"("EMAIL":"user)" + n + R"(@example.kr","MEMO":"메모 )" + n + R"("})";
    }
    return r + "]}";
}

void BM_ContactReplyParsedAndRowsBuilt(benchmark::State& state) {
    const std::string reply = ContactReply(2000);
    for (auto _ : state) {
        const contacts::ContactReply r = contacts::ReadContactReply(reply);
        std::size_t cells = 0;
        for (const contacts::ContactRecord& c : r.contacts) {
            const auto row = contacts::ContactRowTexts(c, contacts::kModeOwn, std::string());
            cells += row[2].size() + row[3].size();
        }
        benchmark::DoNotOptimize(cells);
    }
    state.counters["bytes"] = static_cast<double>(reply.size());
    state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(BM_HistoryShownWith50Portraits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactReplyParsedAndRowsBuilt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvi::softphone
