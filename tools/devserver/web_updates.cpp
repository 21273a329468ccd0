// Update packages for the updater.
//
//   GET /update/devkey.pub            the public key that signs the packages: base64 of
//                                     the raw 32-byte Ed25519 key (the updater's
//                                     PackageSigningKey setting takes this text)
//   GET /update/<name>.zip            the package
//   GET /update/<name>.zip.sig        its detached Ed25519 signature (64 raw bytes)
//
// A package <name>.zip is, first found first:
//   1. the file <data>/updates/<name>.zip, served as it is;
//   2. the folder <data>/updates/<name>/, zipped on request;
//   3. for "Orvi": the install tree beside the server (../dist from its own folder, or
//      --update-source), so that the demo offers the built programs as the upgrade.
// A folder of <data>/updates is rebuilt when a file in it changes. The install tree is
// zipped once, at its first request, and that package is served (and signed) for the
// server's whole run: the updater writes its download into that very tree, and the
// package and its signature must stay the bytes it began with.
//
// Test modes, in the path before the package name (the signature beside each is the
// good one unless the mode says otherwise):
//   /update/truncated/<bytes>/<name>.zip  announces the full length, sends <bytes>, closes
//   /update/slow/<ms>/<name>.zip          sends 16 KiB every <ms> milliseconds
//   /update/badsig/<name>.zip             its .sig does not match the package
//   /update/chunked/<name>.zip            sent chunked, without a Content-Length

#include <fcntl.h>
#include <httplib.h>
#include <minizip/zip.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/unique_fd.h"
#include "tools/devserver/devserver.h"

namespace devserver {

namespace {

namespace fs = std::filesystem;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string Base64(const std::string& bytes) {
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

PKey LoadOrMakeKey(const std::string& file) {
    if (!file.empty()) {
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
            EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
            std::fclose(f);
            if (k && EVP_PKEY_get_id(k) == EVP_PKEY_ED25519) return PKey(k, EVP_PKEY_free);
            EVP_PKEY_free(k);
            std::fprintf(stderr, "orvi-devserver: %s holds no Ed25519 private key; a new one is made\n",
                         file.c_str());
        }
    }
    EVP_PKEY* k = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                      EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &k) != 1) return PKey(nullptr, EVP_PKEY_free);
    PKey key(k, EVP_PKEY_free);
    if (!file.empty()) {
        orvi::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        FILE* f = fd ? ::fdopen(fd.Get(), "wb") : nullptr;
        if (f) {
            fd.Release();  // the stream owns it now
            PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(f);
        } else {
            std::fprintf(stderr, "orvi-devserver: cannot write the signing key to %s\n", file.c_str());
        }
    }
    return key;
}

std::string RawPublicKey(EVP_PKEY* key) {
    std::string raw(32, '\0');
    std::size_t len = raw.size();
    if (!key || EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1) return {};
    raw.resize(len);
    return raw;
}

bool ReadWhole(const std::string& path, std::string& out) { return orvi::ReadFile(path, out); }

struct Built {
    std::string fingerprint;
    std::string zipPath;
};

class UpdateStore {
public:
    UpdateStore(std::string dataDir, std::string defaultSource, PKey key)
        : dataDir_(std::move(dataDir)), defaultSource_(std::move(defaultSource)), key_(std::move(key)) {
        orvi::MakeDirs(orvi::PathJoin(dataDir_, "updates"));
        orvi::MakeDirs(BuildDir());
    }

    std::string PublicKeyText() const { return Base64(RawPublicKey(key_.get())); }

    // The package file for <stem>.zip, or empty.
    std::string PackageFor(const std::string& stem) {
        const std::string updates = orvi::PathJoin(dataDir_, "updates");
        const std::string file = orvi::PathJoin(updates, stem + ".zip");
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) return file;
        const std::string folder = orvi::PathJoin(updates, stem);
        if (fs::is_directory(folder, ec)) return Zipped(folder, stem);
        if (stem == "Orvi" && !defaultSource_.empty() && fs::is_directory(defaultSource_, ec))
            return Zipped(defaultSource_, stem, true);
        return {};
    }

    // The signature of the file's bytes, or empty.
    std::string Sign(const std::string& path) {
        std::string data;
        if (!ReadWhole(path, data) || !key_) return {};
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::string sig(64, '\0');
        std::size_t len = sig.size();
        std::lock_guard<std::mutex> lock(signMutex_);
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
            return {};
        sig.resize(len);
        return sig;
    }

private:
    std::string BuildDir() const { return orvi::PathJoin(dataDir_, "update-build"); }

    struct Item {
        std::string rel;
        fs::path path;
        bool dir;
        std::string stamp;  // name, size, time and mode: a change of any of them rebuilds the package
    };

    // The updater's own names in the tree it updates: the download and its working folders.
    static bool UpdaterWorkName(const std::string& rel, const std::string& stem) {
        const std::string top = rel.substr(0, rel.find('/'));
        return top == stem + ".zip" || top.rfind(".OrviRun-", 0) == 0;
    }

    static std::vector<Item> List(const std::string& folder, std::string& fingerprint, const std::string& stem) {
        std::vector<Item> items;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            struct stat st;
            if (::lstat(p.c_str(), &st) != 0) continue;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;  // links and the like are left out
            std::string rel = fs::relative(p, folder, ec).generic_string();
            if (ec || rel.empty() || UpdaterWorkName(rel, stem)) continue;
            items.push_back({rel, p, S_ISDIR(st.st_mode),
                             rel + "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_mode) + "\n"});
        }
        // In name order, so that the same tree always gives the same text.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.rel < b.rel; });
        for (const Item& item : items) fingerprint += item.stamp;
        return items;
    }

    static bool AddItem(zipFile zf, const Item& item) {
        struct stat st;
        if (::lstat(item.path.c_str(), &st) != 0) return false;
        zip_fileinfo zi{};
        std::tm tm{};
        localtime_r(&st.st_mtim.tv_sec, &tm);
        zi.tmz_date.tm_sec = static_cast<uInt>(tm.tm_sec);
        zi.tmz_date.tm_min = static_cast<uInt>(tm.tm_min);
        zi.tmz_date.tm_hour = static_cast<uInt>(tm.tm_hour);
        zi.tmz_date.tm_mday = static_cast<uInt>(tm.tm_mday);
        zi.tmz_date.tm_mon = static_cast<uInt>(tm.tm_mon);
        zi.tmz_date.tm_year = static_cast<uInt>(tm.tm_year + 1900);
        zi.external_fa = (static_cast<uLong>(st.st_mode & 0xFFFF) << 16) | (item.dir ? 0x10 : 0);
        const std::string name = item.dir ? item.rel + "/" : item.rel;
        const int zip64 = !item.dir && st.st_size >= 0xFFFFFFFFLL ? 1 : 0;
        const uLong madeBy = (3u << 8) | 20u;  // Unix, so the attributes carry the mode
        if (zipOpenNewFileInZip4_64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                    item.dir ? 0 : Z_DEFLATED, item.dir ? 0 : Z_BEST_SPEED, 0, -MAX_WBITS,
                                    DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, zip64) != ZIP_OK)
            return false;
        bool ok = true;
        if (!item.dir) {
            std::ifstream in(item.path, std::ios::binary);
            std::vector<char> buf(1 << 16);
            while (ok && in) {
                in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
                std::streamsize n = in.gcount();
                if (n > 0 && zipWriteInFileInZip(zf, buf.data(), static_cast<unsigned>(n)) != ZIP_OK) ok = false;
            }
            if (in.bad()) ok = false;
        }
        return zipCloseFileInZip(zf) == ZIP_OK && ok;
    }

    // The package of a folder; frozen: the first one built is kept whatever the folder
    // holds later.
    std::string Zipped(const std::string& folder, const std::string& stem, bool frozen = false) {
        std::lock_guard<std::mutex> lock(buildMutex_);
        auto it = built_.find(folder);
        if (frozen && it != built_.end() && fs::exists(it->second.zipPath)) return it->second.zipPath;
        std::string fingerprint;
        std::vector<Item> items = List(folder, fingerprint, stem);
        if (it != built_.end() && it->second.fingerprint == fingerprint && fs::exists(it->second.zipPath))
            return it->second.zipPath;
        const std::string target = orvi::PathJoin(BuildDir(), stem + "-" + std::to_string(++serial_) + ".zip");
        const std::string temp = target + ".part";
        zipFile zf = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
        if (!zf) return {};
        bool ok = true;
        for (const Item& item : items)
            if (!(ok = AddItem(zf, item))) break;
        if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
        std::error_code ec;
        if (!ok || (fs::rename(temp, target, ec), ec)) {
            fs::remove(temp, ec);
            return {};
        }
        if (it != built_.end()) fs::remove(it->second.zipPath, ec);
        built_[folder] = {fingerprint, target};
        return target;
    }

    std::string dataDir_;
    std::string defaultSource_;
    PKey key_;
    std::mutex buildMutex_;
    std::mutex signMutex_;
    std::map<std::string, Built> built_;
    unsigned serial_ = 0;
};

// Serves a file; limit < size sends only limit bytes after announcing the full length.
void ServeFile(httplib::Response& res, const std::string& path, std::size_t limit, int pauseMs,
               std::atomic<int>* delivered) {
    std::error_code ec;
    const std::size_t size = static_cast<std::size_t>(fs::file_size(path, ec));
    if (ec) {
        res.status = 500;
        return;
    }
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    const std::size_t block = pauseMs > 0 ? 16 * 1024 : 64 * 1024;
    res.set_content_provider(
        size, "application/zip",
        [in, size, limit, pauseMs, block, delivered](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= limit) return false;  // cut short: the connection is closed
            std::size_t n = std::min({length, block, limit - offset});
            std::vector<char> buf(n);
            in->seekg(static_cast<std::streamoff>(offset));
            in->read(buf.data(), static_cast<std::streamsize>(n));
            if (static_cast<std::size_t>(in->gcount()) != n) return false;
            if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            if (!sink.write(buf.data(), n)) return false;
            if (delivered && offset + n == size) ++*delivered;
            return true;
        });
}

// Serves a file without a Content-Length.
void ServeChunked(httplib::Response& res, const std::string& path) {
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    res.set_chunked_content_provider("application/zip", [in](std::size_t, httplib::DataSink& sink) {
        std::vector<char> buf(64 * 1024);
        in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const std::streamsize n = in->gcount();
        if (n > 0 && !sink.write(buf.data(), static_cast<std::size_t>(n))) return false;
        if (!*in) sink.done();
        return true;
    });
}

std::string DefaultSource() {
    // build/<preset>/tools/orvi-devserver -> build/<preset>/dist
    const std::string dir = orvi::PathParent(orvi::ExecutablePath());
    if (dir.empty()) return {};
    return orvi::PathJoin(orvi::PathParent(dir), "dist");
}

}  // namespace

void RegisterUpdateRoutes(DevContext& ctx) {
    PKey key = LoadOrMakeKey(ctx.config.signingKeyFile);
    if (!key) {
        std::fprintf(stderr, "orvi-devserver: no signing key; update packages are not served\n");
        return;
    }
    const std::string source = ctx.config.updateSource.empty() ? DefaultSource() : ctx.config.updateSource;
    auto store = std::make_shared<UpdateStore>(ctx.config.dataDir, source, std::move(key));
    const std::string pub = store->PublicKeyText();
    orvi::WriteFileAtomic(orvi::PathJoin(ctx.config.dataDir, "update-devkey.pub"), pub + "\n");

    ctx.web->Get("/update/devkey.pub", [pub](const httplib::Request&, httplib::Response& res) {
        res.set_content(pub + "\n", "text/plain");
    });
    ctx.web->Get(R"(/update/(truncated/(\d{1,12})/|slow/(\d{1,5})/|badsig/|chunked/)?([A-Za-z0-9_-][A-Za-z0-9_.-]*)\.zip(\.sig)?)",
                 [store, &ctx](const httplib::Request& req, httplib::Response& res) {
                     const std::string mode = req.matches[1];
                     const std::string stem = req.matches[4];
                     const bool wantSig = req.matches[5].matched;
                     const std::string path = store->PackageFor(stem);
                     if (path.empty()) {
                         res.status = 404;
                         res.set_content("no such package\n", "text/plain");
                         return;
                     }
                     if (wantSig) {
                         std::string sig = store->Sign(path);
                         if (sig.empty()) {
                             res.status = 500;
                             return;
                         }
                         if (mode == "badsig/") sig[0] = static_cast<char>(sig[0] ^ 0x01);
                         res.set_content(sig, "application/octet-stream");
                         return;
                     }
                     if (mode == "chunked/") {
                         ServeChunked(res, path);
                         return;
                     }
                     std::size_t limit = static_cast<std::size_t>(-1);
                     int pauseMs = 0;
                     if (mode.rfind("truncated/", 0) == 0) limit = std::stoull(req.matches[2]);
                     if (mode.rfind("slow/", 0) == 0) pauseMs = std::stoi(req.matches[3]);
                     // Only a whole package of the plain route counts as an upgrade taken.
                     ServeFile(res, path, limit, pauseMs, mode.empty() ? &ctx.packagesDelivered : nullptr);
                 });
}

}  // namespace devserver
