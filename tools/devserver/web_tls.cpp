// The TLS port: the whole web side spoken over TLS, for the clients' https paths. Each
// start makes a fresh key (never written anywhere) and a self-signed certificate for
// 127.0.0.1 and localhost valid for two days; the certificate alone is written to
// <data>/tls/cert.pem, for tests to trust. Every request is passed on to the plain web
// port unchanged, so both ports serve the same routes.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "tools/devserver/devserver.h"

namespace devserver {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A P-256 key and a self-signed certificate for the loopback names.
bool MakeCertificate(Pkey& key, Cert& cert) {
    key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    cert.reset(X509_new());
    if (!key || !cert) return false;
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    std::FILE* r = std::fopen("/dev/urandom", "rb");
    const bool random = r && std::fread(serial, 1, sizeof serial, r) == sizeof serial;
    if (r) std::fclose(r);
    if (!random) return false;
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    if (!bn) return false;
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("orvi-devserver"), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    if (!AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign"))
        return false;
    return X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
}

bool WriteCertificate(const std::string& path, X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return false;
    bool ok = PEM_write_bio_X509(bio, cert) == 1;
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    ok = ok && n > 0 && orvi::WriteFileAtomic(path, std::string(data, static_cast<std::size_t>(n)));
    BIO_free(bio);
    return ok;
}

// Passes the request on to the plain web port.
void Forward(const DevContext& ctx, const httplib::Request& req, httplib::Response& res) {
    httplib::Client client(ctx.config.bind, ctx.webPort);
    client.set_read_timeout(30, 0);
    httplib::Request out;
    out.method = req.method;
    out.path = req.target;
    for (const auto& h : req.headers) {
        const std::string& k = h.first;
        if (!strcasecmp(k.c_str(), "Host") || !strcasecmp(k.c_str(), "Content-Length") ||
            !strcasecmp(k.c_str(), "Connection") || !strcasecmp(k.c_str(), "Transfer-Encoding") ||
            !strcasecmp(k.c_str(), "REMOTE_ADDR") || !strcasecmp(k.c_str(), "REMOTE_PORT") ||
            !strcasecmp(k.c_str(), "LOCAL_ADDR") || !strcasecmp(k.c_str(), "LOCAL_PORT"))
            continue;
        out.headers.emplace(h.first, h.second);
    }
    out.body = req.body;
    auto reply = client.send(out);
    if (!reply) {
        res.status = 502;
        res.set_content("web port unreachable", "text/plain");
        return;
    }
    res.status = reply->status;
    res.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
}

}  // namespace

bool StartTlsPort(DevContext& ctx) {
    Pkey key;
    Cert cert;
    if (!MakeCertificate(key, cert)) return false;
    const std::string dir = orvi::PathJoin(ctx.config.dataDir, "tls");
    orvi::MakeDirs(dir);
    if (!WriteCertificate(orvi::PathJoin(dir, "cert.pem"), cert.get())) return false;
    X509* c = cert.get();
    EVP_PKEY* k = key.get();
    // The server keeps its own references to the certificate and the key.
    auto* server = new httplib::SSLServer([c, k](SSL_CTX& sslCtx) {
        return SSL_CTX_use_certificate(&sslCtx, c) == 1 && SSL_CTX_use_PrivateKey(&sslCtx, k) == 1 &&
               SSL_CTX_set_min_proto_version(&sslCtx, TLS1_2_VERSION) == 1;
    });
    if (!server->is_valid()) {
        delete server;
        return false;
    }
    const DevContext* context = &ctx;
    auto forward = [context](const httplib::Request& req, httplib::Response& res) { Forward(*context, req, res); };
    server->Get(".*", forward);
    server->Post(".*", forward);
    ctx.tlsPort = server->bind_to_any_port(ctx.config.bind);
    if (ctx.tlsPort <= 0) {
        delete server;
        return false;
    }
    // Serves until the process ends.
    std::thread([server] { server->listen_after_bind(); }).detach();
    return true;
}

std::string TlsCertificatePath(const DevContext& ctx) {
    return orvi::PathJoin(orvi::PathJoin(ctx.config.dataDir, "tls"), "cert.pem");
}

}  // namespace devserver
