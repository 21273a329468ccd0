// ORVIVoice: the softphone.
#include "softphone/app/address_dlg.h"
#include "softphone/app/call_windows.h"
#include "softphone/app/organization_dlg.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/core/voice_app.h"

int main(int argc, char** argv) {
    using orvi::softphone::theApp;
    // The host and all three window sets are in place before InitInstance runs; ExitInstance
    // follows whatever it came to, and the exit status is read last.
    theApp.SetHost(&orvi::softphone::WxSoftphoneHost());
    orvi::softphone::InstallCallWindows();
    orvi::softphone::InstallContactPages();
    orvi::softphone::InstallContactDialogs();
    theApp.InitInstance(argc, argv);
    theApp.ExitInstance();
    return theApp.ExitCode();
}
