// A stand-in for the collaboration program, for the messenger's tests (never installed).
// Started as <program folder>/ORVIShare/ORVIShare (a link to this file). It appends one
// line "<n> <arg>|<arg>..." with its arguments to $ORVI_FAKE_SHARE_RECORD and, when
// $ORVI_FAKE_SHARE_ROOM is set, reports that room as the program does: WM_SHARE_ROOM
// (2044, wParam the room) posted to the messenger's window ("ORVIMessager", "Quen").

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window_link.h"
#include "shared/voice_link.h"

int main(int argc, char** argv) {
    const char* rec = std::getenv("ORVI_FAKE_SHARE_RECORD");
    if (!rec || !*rec) return 2;
    std::string args;
    for (int i = 1; i < argc; ++i) args += (i > 1 ? "|" : "") + std::string(argv[i]);
    if (std::FILE* f = std::fopen(rec, "a")) {
        std::fprintf(f, "%d %s\n", argc - 1, args.c_str());
        std::fclose(f);
    }
    const char* room = std::getenv("ORVI_FAKE_SHARE_ROOM");
    if (room && *room) {
        const unsigned kShareRoom = orvi::WM_USER + 1020;
        const long n = std::strtol(room, nullptr, 10);
        if (!orvi::PostLinkMessage(orvi::kMessengerWindowClass, orvi::kMessengerWindowTitle, kShareRoom,
                                   static_cast<orvi::WPARAM>(static_cast<std::uint32_t>(n))))
            return 4;
    }
    return 0;
}
