#pragma once
// What the application object needs of the windows, so that the core (application
// object, call logic, messenger link, texts) never includes the toolkit: the windows'
// library gives the application a host, and the application's start-up runs the main
// window through it. Tests of the core need none.

namespace orvi::softphone {

class SoftphoneHost {
public:
    virtual ~SoftphoneHost() = default;
    // Starts the toolkit, runs the main window until it ends and cleans up; false when
    // no display could be opened.
    virtual bool RunMainWindow(int argc, char** argv) = 0;
};

}  // namespace orvi::softphone
