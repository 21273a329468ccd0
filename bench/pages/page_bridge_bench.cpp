// The page bridge on the real web view and scheme: 2,000 queued calls and the read behind
// them, synchronous reads, and pushing 300 buddy records into the main page the way the main
// window fills its lists (app values, then the function: two calls per record).

#include "bench/pages/wx_bench.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "messenger/windows/web_browser.h"
#include "platform/gui/wx_platform.h"
#include "platform/message_box.h"

namespace orvi {
namespace {

// Measures the cost of crossing from C++ into a loaded page, by queued calls, by reads that wait,
// and by a realistic mix of both. Each benchmark builds its own Page before its loop, so the web
// view's start and the load stay out of the timing. The constructor ends with a read, which drains
// the setup call before measuring begins. Queued work is likewise closed by a read inside each
// iteration, so the time covers running the calls and not just queuing them.
struct Page {
    explicit Page(int resource) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(420, 700));
        browser = std::make_unique<CWebBrowser2>(WebWindowKind::Main);
        browser->Create(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
        frame->Show();
        browser->NavigateResource(resource);
        ok = Pump([&] { return browser->IsPageLoaded(); }, 20000);
        browser->Bridge().CallPageScriptArgs("setInfo", {"ORVI", "1", "t", "", kPageSkinRoot, kPageImageRoot, kPageImageRoot,
                                                         "", "PHONE", ""});
        browser->Bridge().ReadPageJson("1");
    }
    ~Page() {
        // The view goes before the frame it was created in.
        browser.reset();
        frame->Destroy();
    }
    wxFrame* frame;
    std::unique_ptr<CWebBrowser2> browser;
    bool ok = false;
};

void BM_QueuedCallsThenRead(benchmark::State& state) {
    Page p(236);
    if (!p.ok) return state.SkipWithError("page did not load");
    IPageBridge& b = p.browser->Bridge();
    // Installs a counter and a function that ignores its argument, so the cost is the transport.
    // The trailing 1 gives the read a plain value to return.
    b.ReadPageJson("(window.n=0,window.add=function(){n++;},1)");
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) b.CallPageScript("add", std::to_string(i));
        // The counter is not reset between iterations: it reads 2000, then 4000, and so on.
        benchmark::DoNotOptimize(b.ReadPageJson("n"));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_SynchronousRead(benchmark::State& state) {
    Page p(236);
    if (!p.ok) return state.SkipWithError("page did not load");
    for (auto _ : state) benchmark::DoNotOptimize(p.browser->Bridge().GetPageAppValue(1));
}

void BM_PushBuddyRecords(benchmark::State& state) {
    Page p(163);
    if (!p.ok) return state.SkipWithError("page did not load");
    IPageBridge& b = p.browser->Bridge();
    for (auto _ : state) {
        b.CallPageScript("InitBuddyListInfo", "");
        for (int i = 0; i < 300; ++i) {
            const std::string seq = std::to_string(1000 + i);
            // The values must be set before the call below, which passes only the sequence number.
            // Every tenth record gets "Y" in the ninth value, 30 of the 300.
            b.SetPageAppValues({seq, u8"사용자 " + seq, "", u8"대리", u8"상태", u8"회사", u8"영업팀", "Y", i % 10 ? "N" : "Y",
                                "010-0000-0000", "", ""});
            b.CallPageScript("AddBuddyListWithAppValue", seq);
        }
        benchmark::DoNotOptimize(b.ReadPageJson("friendList.children.length"));
    }
    // Counts records, not calls: 300 items stand for 600 bridge calls.
    state.SetItemsProcessed(state.iterations() * 300);
}

BENCHMARK(BM_QueuedCallsThenRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynchronousRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushBuddyRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvi

int main(int argc, char** argv) { return orvi::RunWxBenchmarks(argc, argv, "page_bridge_bench"); }
