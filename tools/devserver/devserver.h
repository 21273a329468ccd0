#pragma once
// The development server's pieces. main.cpp builds one DevContext, lets every piece
// register itself, writes the chosen ports to the port file and serves until stopped.

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace devserver {

struct DevConfig {
    std::string bind = "127.0.0.1";
    int webPort = 0;           // 0: any free port
    int msgPort = 0;           // 0: any free port
    std::string dataDir;       // served files, uploads, update packages
    std::string portFile;      // where the chosen ports are written ("web=N\nmsg=N\n")
    std::string organisation = "demo";  // "demo" or "generated:<users>:<departments>"
    std::string updateVersion;          // when set, the version reply announces this version
    std::string signingKeyFile;         // Ed25519 private key (PEM) that signs update packages
    std::string updateSource;           // the install tree offered as Orvi.zip; empty: ../dist
};

struct DevContext {
    DevConfig config;
    httplib::Server* web = nullptr;
    int webPort = 0;  // the bound ports, once known
    int msgPort = 0;
    int tlsPort = 0;  // the TLS port, 0 while it is not open
    std::atomic<bool> stopping{false};
    // Whole update packages served so far: with --update-version the upgrade is offered
    // until a client has taken the package once (the package is this build, so the
    // restarted messenger must not be offered the same upgrade again).
    std::atomic<int> packagesDelivered{0};
    // The web server's own base address, e.g. "http://127.0.0.1:8080".
    std::string WebBase() const;
};

// Web side.
void RegisterTransferRoutes(DevContext& ctx);   // downloads and multipart uploads
void RegisterDirectoryRoutes(DevContext& ctx);  // version information, company list
void RegisterUpdateRoutes(DevContext& ctx);     // update packages
// The base address of the upload port (web_transfer.cpp): it reads the multipart bodies
// that clients send with GET, and passes every other request on to the web port.
std::string UploadBase(const DevContext& ctx);

// The TLS port (web_tls.cpp): the web side over TLS with a certificate made at start
// (written to TlsCertificatePath, its key kept in memory only). False when it could not open.
bool StartTlsPort(DevContext& ctx);
std::string TlsCertificatePath(const DevContext& ctx);

// The contacts' picture page (web_contacts.cpp), which the upload port hands every
// request for its path: it reads the multipart body sent with GET itself.
struct UploadPageReply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};
bool IsProfileSaveTarget(const std::string& target);
UploadPageReply ServeProfileSave(const std::string& method, const std::string& target, const std::string& contentType,
                                 const std::string& body);

// Messaging side: binds the listening socket (ctx.msgPort set) and serves on its own
// thread until StopMessaging.
bool StartMessaging(DevContext& ctx);
void StopMessaging(DevContext& ctx);

}  // namespace devserver
