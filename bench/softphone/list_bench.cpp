// The owner-drawn list at the size of the contacts and history pages: 17 columns and
// 2,000 rows of 48 pixels. Filling it (rows, texts, images, progress values) and
// repainting one full page of visible rows into an off-screen picture.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <string>

#include "softphone/app/list_ctrl.h"

namespace orvi::softphone {
namespace {

// kColumns sizes the type table in AddColumns, and Fill addresses columns by fixed number, so a
// change here needs both adapted.
constexpr int kColumns = 17;
constexpr int kRows = 2000;
constexpr int kRowHeight = 48;

// Each column takes its type from the table by index. Fill relies on these places: 0 is the image,
// 5 the check box and 7 the progress bar. The widths add up to 60 + 16 * 70 = 1180 pixels, which
// fits the list's 1220.
void AddColumns(CListACtrl& list) {
    const int types[kColumns] = {kListColumnImage, kListColumnText,     kListColumnText, kListColumnEdit,
                                 kListColumnText,  kListColumnCheck,    kListColumnText, kListColumnProgress,
                                 kListColumnText,  kListColumnEdit,     kListColumnText, kListColumnText,
                                 kListColumnText,  kListColumnCombo,    kListColumnText, kListColumnDate,
                                 kListColumnTime};
    for (int c = 0; c < kColumns; ++c)
        list.InsertColumn(c, "c" + std::to_string(c), 0, c == 0 ? 60 : 70, c, types[c], c == 3 ? 1 : 0, c == 4 ? 1 : 0);
    list.SetRowHeight(kRowHeight);
}

// Through the control's own calls, as the pages fill it.
void Fill(CListACtrl& list) {
    // The values vary by row so that different cell states get drawn: images alternate between 0
    // and 1, every third row is checked, and progress runs from 0 to 100 and starts over at row
    // 101.
    for (int r = 0; r < kRows; ++r) {
        const int row = list.InsertItem(r, "");
        list.SetCellImage(row, 0, r % 2);
        list.SetItemText(row, 1, u8"홍길동 " + std::to_string(r));
        list.SetItemText(row, 2, u8"영업부");
        list.SetItemText(row, 3, std::to_string(1000000 + r));
        // The line break gives this cell two lines of text.
        list.SetItemText(row, 4, "010-1234-5678\n02-555-0100");
        list.SetCellCheck(row, 5, r % 3 == 0, false);
        list.SetCellProgress(row, 7, r % 101);
        for (int c = 8; c < 15; ++c) list.SetItemText(row, c, "text " + std::to_string(c));
        list.SetItemText(row, 15, "2026-12-27");
        list.SetItemText(row, 16, "12:34:56");
    }
}

// A shown frame with the list inside it. wx must be started before one is made. The frame owns the
// list as its child, so destroying the frame takes the list along and it must not be deleted
// separately.
struct Window {
    Window() {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1240, 560));
        list = new CListACtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(1220, 520));
        frame->Show();
        wxImage a(40, 40), b(40, 40);
        a.SetRGB(wxRect(0, 0, 40, 40), 20, 140, 148);
        b.SetRGB(wxRect(0, 0, 40, 40), 62, 55, 114);
        AddColumns(*list);
        // Two pictures, matching the indexes 0 and 1 that Fill sets.
        list->SetImageList({wxBitmap(a), wxBitmap(b)});
    }
    ~Window() { frame->Destroy(); }
    wxFrame* frame;
    CListACtrl* list;
};

void BM_FillList(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        // Emptying the list first keeps every iteration at the same 2,000 rows; its cost is part
        // of the measured time.
        w.list->DeleteAllItems();
        Fill(*w.list);
        benchmark::DoNotOptimize(w.list->GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RepaintPage(benchmark::State& state) {
    Window w;
    Fill(*w.list);
    // One selected row near the top puts the selected look into the painted page.
    w.list->Model().SetSelected(3, true);
    const wxSize size = w.list->GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    for (auto _ : state) w.list->PaintVisibleRows(dc);
    // The added one stands for a row cut off at the bottom: a client height of 520 gives 520 / 48
    // = 10, so 11 rows.
    state.counters["rows"] = static_cast<double>(size.y / kRowHeight + 1);
}

BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvi::softphone

// Has its own main because wx must be running before a window is made. wx gets a made-up argument
// list, so the benchmark flags go only to the benchmark library. Without a display it returns 0,
// so such a run does not count as failed.
int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char name[] = "softphone_list_bench";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "softphone_list_bench: needs a display (run it under xvfb-run)\n");
        return 0;
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
