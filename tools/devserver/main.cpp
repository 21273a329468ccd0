// orvi-devserver: a local messaging and web server with a demo organisation.
//
//   orvi-devserver [--bind ADDR] [--web-port N] [--msg-port N] [--data-dir DIR]
//                  [--port-file FILE] [--org demo|generated:USERS:DEPTS]
//                  [--update-version V] [--signing-key FILE] [--update-source DIR]
//
// --update-version V makes the version reply offer an upgrade to V (this build's own
// package) until a client has downloaded the package once. --update-source DIR is the
// install tree that package is made of (default: ../dist beside the server).
// A TLS port on any free port serves the same routes with a certificate made at start
// (<data>/tls/cert.pem; the port file's "tls=" line). Ports 0 (the default) take any
// free port; the chosen ones are printed and written to
// the port file. SIGINT or SIGTERM stops it.

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/web_contacts.h"
#include "tools/devserver/web_pictures.h"

namespace {

httplib::Server* g_web = nullptr;

void OnSignal(int) {
    if (g_web) g_web->stop();
}

int Usage() {
    std::fprintf(stderr,
                 "usage: orvi-devserver [--bind ADDR] [--web-port N] [--msg-port N] [--data-dir DIR]\n"
                 "                      [--port-file FILE] [--org demo|generated:USERS:DEPTS]\n"
                 "                      [--update-version V] [--signing-key FILE] [--update-source DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::DevContext ctx;
    auto& c = ctx.config;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") return Usage();
        if (!(v = next())) return Usage();
        if (a == "--bind") c.bind = v;
        else if (a == "--web-port") c.webPort = std::atoi(v);
        else if (a == "--msg-port") c.msgPort = std::atoi(v);
        else if (a == "--data-dir") c.dataDir = v;
        else if (a == "--port-file") c.portFile = v;
        else if (a == "--org") c.organisation = v;
        else if (a == "--update-version") c.updateVersion = v;
        else if (a == "--signing-key") c.signingKeyFile = v;
        else if (a == "--update-source") c.updateSource = v;
        else return Usage();
    }
    if (c.dataDir.empty()) {
        char tmpl[] = "/tmp/orvi-devserver-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        c.dataDir = tmpl;
    }
    orvi::MakeDirs(c.dataDir);

    httplib::Server web;
    ctx.web = &web;
    g_web = &web;
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    devserver::RegisterTransferRoutes(ctx);
    devserver::RegisterDirectoryRoutes(ctx);
    devserver::RegisterUpdateRoutes(ctx);
    devserver::RegisterPictureRoutes(ctx);
    devserver::RegisterContactRoutes(ctx);

    if (c.webPort == 0) {
        ctx.webPort = web.bind_to_any_port(c.bind);
    } else {
        ctx.webPort = web.bind_to_port(c.bind, c.webPort) ? c.webPort : -1;
    }
    if (ctx.webPort <= 0) {
        std::fprintf(stderr, "orvi-devserver: cannot bind the web port\n");
        return 1;
    }
    if (!devserver::StartMessaging(ctx)) {
        std::fprintf(stderr, "orvi-devserver: cannot start the messaging server\n");
        return 1;
    }

    if (!devserver::StartTlsPort(ctx)) std::fprintf(stderr, "orvi-devserver: cannot open the TLS port\n");
    std::string ports = "web=" + std::to_string(ctx.webPort) + "\nmsg=" + std::to_string(ctx.msgPort) + "\n";
    if (ctx.tlsPort > 0) ports += "tls=" + std::to_string(ctx.tlsPort) + "\n";
    if (!c.portFile.empty() && !orvi::WriteFileAtomic(c.portFile, ports)) {
        std::fprintf(stderr, "orvi-devserver: cannot write %s\n", c.portFile.c_str());
        return 1;
    }
    std::printf("orvi-devserver: web http://%s:%d  messaging %s:%d  data %s\n", c.bind.c_str(), ctx.webPort,
                c.bind.c_str(), ctx.msgPort, c.dataDir.c_str());
    std::fflush(stdout);

    web.listen_after_bind();
    ctx.stopping = true;
    devserver::StopMessaging(ctx);
    return 0;
}
