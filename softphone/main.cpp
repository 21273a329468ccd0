// ORVIVoice: the softphone.
#include "softphone/app/voice_app.h"

int main(int argc, char** argv) {
    using orvi::softphone::theApp;
    theApp.InitInstance(argc, argv);
    theApp.ExitInstance();
    return theApp.ExitCode();
}
