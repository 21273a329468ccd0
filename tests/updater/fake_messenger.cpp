// A stand-in for the messenger's hidden controller window, for the updater's tests.
//
//   updater_fake_messenger --title TITLE --record FILE [--stubborn] [--lifetime MS]
//
// Owns a window of class "ORVIMessager" with the given title, appends "ready" to the
// record file once the window can be found, and "IDOK" for every WM_COMMAND IDOK it
// receives. It closes its window and ends on the first IDOK, unless it is stubborn; it
// ends by itself after the lifetime in any case.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/window_link.h"

namespace {

void Record(const std::string& file, const std::string& line) {
    if (FILE* f = std::fopen(file.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class Controller : public orvi::MessageTarget {
public:
    Controller(std::string record, bool stubborn) : record_(std::move(record)), stubborn_(stubborn) {}
    ~Controller() override { DetachHandle(); }
    orvi::LRESULT OnWindowMessage(unsigned message, orvi::WPARAM wParam, orvi::LPARAM) override {
        if (message == orvi::WM_COMMAND && wParam == static_cast<orvi::WPARAM>(orvi::IDOK)) {
            Record(record_, "IDOK");
            if (!stubborn_) done = true;
        }
        return 0;
    }
    bool done = false;

private:
    std::string record_;
    bool stubborn_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string title = "ORVI_MESSENGER_CLIENT";
    std::string record;
    bool stubborn = false;
    int lifetimeMs = 30000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--title" && i + 1 < argc) title = argv[++i];
        else if (a == "--record" && i + 1 < argc) record = argv[++i];
        else if (a == "--stubborn") stubborn = true;
        else if (a == "--lifetime" && i + 1 < argc) lifetimeMs = std::atoi(argv[++i]);
    }
    auto dispatcher = std::make_shared<orvi::QueueDispatcher>();
    orvi::SetUiDispatcher(dispatcher);
    Controller controller(record, stubborn);
    orvi::WindowLinkEndpoint endpoint;
    if (!endpoint.Register("ORVIMessager", title, controller.GetTargetHandle())) {
        std::fprintf(stderr, "fake messenger: cannot register the window\n");
        return 1;
    }
    Record(record, "ready");
    dispatcher->RunUntil([&] { return controller.done; }, lifetimeMs);
    endpoint.Unregister();
    Record(record, "closed");
    dispatcher->Shutdown();
    orvi::SetUiDispatcher(nullptr);
    return 0;
}
