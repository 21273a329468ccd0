// Web side of file transfers: downloads of the files under the data folder, and the
// upload page that receives multipart forms.
//
// Downloads (main web port):
//   GET /download/<path>        a file under the data folder, with Content-Length;
//       ?status=N               answer status N instead
//       ?fail=N                 the first N requests for this address answer 500
//       ?cut=N                  announce the whole length but send only N bytes, then close
//       ?nolength=1             send the body chunked, without Content-Length
//       ?slow=MS                wait MS milliseconds before each 8192-byte block
//   GET /transfer/status/<N>    answers status N
//   GET /download/?p_user_seq=U&p_device_type=P&p_token=T&p_att_seq=N
//                               the chat file N of an upload (the download servlet), for
//                               an identity the messaging side issued: 401 otherwise,
//                               404 for an unknown N; the same test flags as above
//
// Uploads: the client sends its multipart form with the verb GET and a body, which the
// main web server's HTTP layer does not read. The upload port (UploadBase) therefore
// has a small HTTP/1.1 front of its own: a request with a multipart/form-data body is
// taken as an upload (any path); every other request is passed on to the main web port
// unchanged, so the upload port can stand in for the whole web base.
//       ?status=N               answer status N (after reading the body)
//       ?close=1                close the connection without an answer
//       ?pad=N                  add N Korean characters to the reply ("Pad")
//       ?reply=TEXT             answer TEXT (percent-encoded) instead of the JSON reply
//   The reply is JSON: StatusCode "200", ErrorMessage, FileName, AttSEQ (the number the
//   download servlet serves it by), AttSize, ThumbURL (the file's address for a PNG,
//   GIF, JPEG or BMP picture, else empty), ImageWidth and ImageHeight (the picture's
//   size, else 0), FileURL, ProfileURL, ProfileSubDir, Method and Fields: the chat
//   window sends this text to its room as the file event. A request without a body gets
//   StatusCode "400". A chat upload (form field p_room_id) must name an issued identity
//   (p_user_seq, p_token): status 401 otherwise.
//   GET /transfer/last-upload   (main port) the exact bytes of the last upload body;
//                               headers X-Upload-Method, X-Upload-Target,
//                               X-Upload-Content-Type, X-Upload-Count
//   GET /transfer/upload-base   (main port) the upload port's base address

#include <arpa/inet.h>
#include <httplib.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/paths.h"
#include "platform/unique_fd.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/web_contacts.h"

namespace devserver {

namespace {

// Bytes that may pile up without a blank line ending the headers; beyond this the request gets
// 431.
constexpr std::size_t kMaxHeader = 64 * 1024;
// Largest Content-Length accepted, 268435456 bytes. It is compared before waiting for the body,
// because a body is collected in memory as a whole.
constexpr std::size_t kMaxBody = 256u * 1024 * 1024;
constexpr int kMaxConnections = 64;

// The last upload as it arrived, kept before any parsing so that a test can compare the exact
// bytes even when the form turns out malformed.
struct UploadRecord {
    std::string method, target, contentType, body;
};

// Guards g_last, g_uploadCount, g_failCounts, g_attachments and g_nextAttachment, which the upload
// port's connection threads and the main web server's handlers both reach. g_ctx and g_uploadPort
// are set during registration and read without it.
std::mutex g_mutex;
UploadRecord g_last;
int g_uploadCount = 0;
// Requests seen so far by the fail flag, keyed by the whole target with its query; another query
// string therefore starts a count of its own.
std::map<std::string, int> g_failCounts;
// Lives in memory only: numbers start at 1 again with each process, while the stored files stay in
// the uploads folder.
std::map<int, std::string> g_attachments;  // AttSEQ -> stored file
int g_nextAttachment = 1;
// Set by RegisterTransferRoutes before the first connection thread can exist. The threads are
// detached and keep using it, so the context must live as long as the process serves.
DevContext* g_ctx = nullptr;
int g_uploadPort = 0;
// Connections being served now. AcceptLoop raises it before starting a thread, and that thread
// lowers it when it is finished.
std::atomic<int> g_connections{0};

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, v);
}

// A path below the data folder, or empty when rel leaves it (or is no plain file path).
std::string ResolveInData(const std::string& dataDir, const std::string& rel) {
    // An embedded NUL would cut the path short once it is handed over as a C string, so the name
    // checked and the name opened would differ.
    if (rel.empty() || rel[0] == '/' || rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos)
        return std::string();
    std::size_t start = 0;
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        std::string seg = rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Refused by name, before the disk is touched, even where the result would still lie
        // inside. Empty and "." segments pass here, and realpath folds them away.
        if (seg == "..") return std::string();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Both sides are made canonical, since the data folder itself may be given as a relative path
    // or through a symbolic link. realpath allocates the text, hence the copy and the free.
    char* root = ::realpath(dataDir.c_str(), nullptr);
    if (!root) return std::string();
    std::string rootText = root;
    std::free(root);
    // Fails for a file that does not exist, so a missing file and a refused path both come back
    // empty and end as the same 404.
    char* full = ::realpath(orvi::PathJoin(dataDir, rel).c_str(), nullptr);
    if (!full) return std::string();
    std::string fullText = full;
    std::free(full);
    // Symbolic links are resolved by now, so a link that leads out of the folder is caught here.
    // The added slash matters: with the root "/srv/data", the path "/srv/data2/x" must not count
    // as inside.
    if (fullText.compare(0, rootText.size() + 1, rootText + "/") != 0) return std::string();
    return fullText;
}

// Text that is no number reads as 0, which the callers treat as an unset flag for status, fail,
// slow and nolength. Only cut uses another fallback, -1, because a cut at 0 bytes is meaningful.
int ParamInt(const httplib::Request& req, const char* name, int fallback) {
    if (!req.has_param(name)) return fallback;
    return std::atoi(req.get_param_value(name).c_str());
}

void ServeFile(const std::string& path, const httplib::Request& req, httplib::Response& res);

// The test flags status and fail; true when they answered.
bool AnswerTestFlags(const httplib::Request& req, httplib::Response& res) {
    // The status flag wins over the fail flag, and such a request is not counted as a failure.
    if (int status = ParamInt(req, "status", 0)) {
        res.status = status;
        res.set_content("status " + std::to_string(status), "text/plain");
        return true;
    }
    if (int fail = ParamInt(req, "fail", 0)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        int& seen = g_failCounts[req.target];
        // The count rises on each request, also after the failures are over. With fail=2 the first
        // two requests see 0 and 1 and get 500; the third sees 2 and is served normally.
        if (seen++ < fail) {
            res.status = 500;
            res.set_content("failing on purpose", "text/plain");
            return true;
        }
    }
    return false;
}

// The download servlet: a chat file by its attachment number, for an issued identity.
void ServeAttachment(const httplib::Request& req, httplib::Response& res) {
    // The identity comes before the test flags, so a request with a wrong token gets 401 even when
    // it asks for another status.
    if (req.get_param_value("p_device_type") != "P" ||
        !IsWebIdentity(req.get_param_value("p_user_seq"), req.get_param_value("p_token"))) {
        res.status = 401;
        res.set_content("unknown identity", "text/plain");
        return;
    }
    if (AnswerTestFlags(req, res)) return;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A missing or non-numeric p_att_seq reads as 0, which is never in the map because
        // numbering starts at 1.
        auto it = g_attachments.find(std::atoi(req.get_param_value("p_att_seq").c_str()));
        // The path is copied out so that the lock is free before the file is served. An unknown
        // number leaves it empty, and ServeFile answers that with 404.
        if (it != g_attachments.end()) path = it->second;
    }
    ServeFile(path, req, res);
}

void ServeDownload(const httplib::Request& req, httplib::Response& res) {
    const std::string dataDir = g_ctx->config.dataDir;
    if (AnswerTestFlags(req, res)) return;
    // The pattern's capture is the path without "/download/". A refused path arrives in ServeFile
    // as an empty string and becomes a 404.
    ServeFile(ResolveInData(dataDir, req.matches[1]), req, res);
}

// Shared end of both download routes. It expects a path that its caller has already resolved, or
// an empty one for "not found", and it applies the flags that shape the body: cut, slow and
// nolength.
void ServeFile(const std::string& path, const httplib::Request& req, httplib::Response& res) {
    struct stat st;
    // A folder also answers 404, since only regular files have a body to send.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    const int cut = ParamInt(req, "cut", -1);
    const int slow = ParamInt(req, "slow", 0);
    // The provider runs after this function has returned, so the stream must be owned by the
    // callback. A shared pointer does that and keeps the callback copyable, which a stream by
    // itself is not.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto provide = [file, size, cut, slow](std::size_t offset, httplib::DataSink& sink) {
        // Returning false makes the HTTP layer give up the connection. With a 20000-byte file and
        // cut=10000 the calls send 8192 and then 1808 bytes, and the third call, at offset 10000,
        // stops here although 20000 bytes were announced.
        if (cut >= 0 && offset >= static_cast<std::size_t>(cut)) return false;  // close early
        if (offset >= size) {
            sink.done();
            return true;
        }
        // Sleeps before each block, so the whole delay grows with the file: 20000 bytes are three
        // blocks, and slow=100 takes at least 300 ms.
        if (slow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slow));
        std::size_t n = std::min<std::size_t>(8192, size - offset);
        if (cut >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(cut) - offset);
        std::string chunk(n, '\0');
        // Seeks each time instead of relying on the stream's position, so the block sent always
        // belongs to the offset asked for.
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(&chunk[0], static_cast<std::streamsize>(n));
        return sink.write(chunk.data(), chunk.size());
    };
    if (ParamInt(req, "nolength", 0)) {
        // The chunked form keeps its own position, shared between calls. A 20000-byte file goes
        // out from 0, 8192 and 16384; the next call finds 20000 and ends the body.
        auto offset = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [provide, offset, size](std::size_t, httplib::DataSink& sink) {
                                             if (*offset >= size) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::size_t before = *offset;
                                             *offset += std::min<std::size_t>(8192, size - before);
                                             return provide(before, sink);
                                         });
        return;
    }
    // The full size is announced whatever cut says, which is what makes a cut download look like a
    // broken transfer to the client.
    res.set_content_provider(size, "application/octet-stream",
                             [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provide(offset, sink);
                             });
}

// ---- multipart ----

struct FormPart {
    // The data is a copy of the part's bytes, so a part stays valid without the request body.
    std::string name, filename, contentType, data;
    bool isFile = false;
};

// Finds a parameter of a header value without regard to case, but returns its value in the
// original case, since boundaries and file names depend on it. Quotes are removed; a missing
// parameter gives an empty string.
std::string HeaderParam(const std::string& header, const std::string& key) {
    std::string lower = Lower(header);
    std::size_t at = 0;
    for (;;) {
        at = lower.find(key + "=", at);
        if (at == std::string::npos) return std::string();
        // A match counts only at the start of a parameter. In "filename=" the key "name" is also
        // found, but the letter before it is "e", so the search goes on to the real "name=".
        if (at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ';') break;
        at += key.size();
    }
    std::size_t v = at + key.size() + 1;
    if (v < header.size() && header[v] == '"') {
        std::size_t end = header.find('"', v + 1);
        // A quoted value may contain semicolons, so it ends at the next quote; if there is none,
        // it runs to the end of the header. Backslash escapes are not interpreted.
        return header.substr(v + 1, end == std::string::npos ? std::string::npos : end - v - 1);
    }
    std::size_t end = header.find(';', v);
    std::string value = header.substr(v, end == std::string::npos ? std::string::npos : end - v);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// Walks the body from delimiter to delimiter and appends the parts in their order. On false, parts
// may already hold those read before the error, so the caller must not use them. Bytes after the
// closing delimiter are ignored, but none may stand before the first.
bool ParseMultipart(const std::string& body, const std::string& boundary, std::vector<FormPart>& parts) {
    if (boundary.empty()) return false;
    const std::string delimiter = "--" + boundary;
    if (body.compare(0, delimiter.size(), delimiter) != 0) return false;
    std::size_t pos = delimiter.size();
    for (;;) {
        // At the top of each round pos stands just behind a delimiter: "--" closes the form, a
        // line break opens another part, and anything else is malformed.
        if (body.compare(pos, 2, "--") == 0) return true;  // closing delimiter
        if (body.compare(pos, 2, "\r\n") != 0) return false;
        pos += 2;
        std::size_t headerEnd = body.find("\r\n\r\n", pos);
        if (headerEnd == std::string::npos) return false;
        FormPart part;
        std::size_t line = pos;
        while (line < headerEnd) {
            std::size_t eol = body.find("\r\n", line);
            // The last header line has no line break before headerEnd, so its end is set there;
            // the step past eol then ends the loop.
            if (eol == std::string::npos || eol > headerEnd) eol = headerEnd;
            std::string header = body.substr(line, eol - line);
            std::string lower = Lower(header);
            if (lower.rfind("content-disposition:", 0) == 0) {
                part.name = HeaderParam(header, "name");
                // The presence of a file name makes a part a file, even when the name is empty;
                // its content type plays no role.
                part.isFile = Lower(header).find("filename=") != std::string::npos;
                part.filename = HeaderParam(header, "filename");
            } else if (lower.rfind("content-type:", 0) == 0) {
                std::size_t v = header.find(':') + 1;
                while (v < header.size() && header[v] == ' ') ++v;
                part.contentType = header.substr(v);
            }
            line = eol + 2;
        }
        std::size_t dataStart = headerEnd + 4;
        // The line break before a delimiter belongs to the delimiter and not to the data. A file
        // that ends in its own line break keeps it, and an empty field is found at once with zero
        // bytes.
        std::size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string::npos) return false;
        part.data = body.substr(dataStart, next - dataStart);
        parts.push_back(std::move(part));
        // Skips the two line-break bytes and the delimiter, which brings pos back to the place the
        // loop expects.
        pos = next + 2 + delimiter.size();
    }
}

// A path segment for a URL: bytes other than letters, digits and - . _ ~ as %XX.
std::string PercentEncode(const std::string& text) {
    // Works on bytes, so each byte of a UTF-8 character is encoded separately: "a(1).png" becomes
    // "a%281%29.png", and a three-byte Korean character becomes three %XX groups. The unsigned
    // loop variable keeps the shift and the table index in range.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A file name safe to keep in the uploads folder.
std::string SafeFileName(const std::string& name) {
    std::string base = name;
    // Both separators count, because the client may send a Windows path: "C:\pics\a.png" is kept
    // as "a.png".
    std::size_t cut = base.find_last_of("/\\");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    std::string out;
    for (char c : base)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
    // A name that ends in a separator, or has nothing left after the control characters are
    // dropped, gets a fixed name so that there is still a file to write.
    if (out.empty() || out == "." || out == "..") out = "upload.bin";
    return out;
}

// What a handler wants answered, before it is turned into bytes. The defaults suit the JSON reply,
// so error paths that answer in plain text set the type themselves.
struct FrontResponse {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    httplib::Headers headers;
    bool closeWithoutAnswer = false;
};

// Returns the first value of the key as it stands, without percent-decoding. A key without "="
// counts as "1", so "?close" works like "?close=1"; an absent key and an empty value both give an
// empty string.
std::string QueryValue(const std::string& target, const std::string& key) {
    std::size_t q = target.find('?');
    if (q == std::string::npos) return std::string();
    std::string query = target.substr(q + 1);
    std::size_t pos = 0;
    while (pos <= query.size()) {
        std::size_t amp = query.find('&', pos);
        std::string pair = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string("1") : pair.substr(eq + 1);
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return std::string();
}

// These readers do no bounds check of their own; the caller has to know that the bytes at the
// offset exist.
std::uint32_t Be32(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at]) << 24 | static_cast<unsigned char>(d[at + 1]) << 16 |
                                      static_cast<unsigned char>(d[at + 2]) << 8 | static_cast<unsigned char>(d[at + 3]));
}
unsigned Le16(const std::string& d, std::size_t at) {
    return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
}

// The pixel size of a PNG, GIF, BMP or JPEG picture; false for anything else.
bool PictureSize(const std::string& d, long long* w, long long* h) {
    // The signature takes 8 bytes and the first chunk's length and type another 8, so the width
    // stands at 16 and the height at 20, both big-endian.
    if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        *w = Be32(d, 16), *h = Be32(d, 20);
        return true;
    }
    if (d.size() >= 10 && (d.compare(0, 6, "GIF87a") == 0 || d.compare(0, 6, "GIF89a") == 0)) {
        *w = Le16(d, 6), *h = Le16(d, 8);
        return true;
    }
    // The height of a bitmap is signed, and a negative one means that the rows are stored
    // top-down; the absolute value is the size in pixels.
    if (d.size() >= 26 && d.compare(0, 2, "BM") == 0) {
        auto le32 = [&](std::size_t at) { return static_cast<std::int32_t>(Le16(d, at) | Le16(d, at + 2) << 16); };
        *w = le32(18), *h = std::llabs(le32(22));
        return true;
    }
    if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0xFF && static_cast<unsigned char>(d[1]) == 0xD8) {
        // Goes from segment to segment behind the two start bytes. The bound at + 9 < size covers
        // the reads up to at + 8.
        std::size_t at = 2;
        while (at + 9 < d.size() && static_cast<unsigned char>(d[at]) == 0xFF) {
            const unsigned marker = static_cast<unsigned char>(d[at + 1]);
            const std::size_t len = static_cast<unsigned char>(d[at + 2]) << 8 | static_cast<unsigned char>(d[at + 3]);
            // C0 to CF are the frame headers that carry the size, except C4, C8 and CC, which use
            // the same range for other things. The sample precision lies at + 4, so the height
            // begins at + 5 and the width at + 7.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                *h = static_cast<unsigned char>(d[at + 5]) << 8 | static_cast<unsigned char>(d[at + 6]);
                *w = static_cast<unsigned char>(d[at + 7]) << 8 | static_cast<unsigned char>(d[at + 8]);
                return true;
            }
            // The length counts its own two bytes but not the marker. A first segment at 2 with
            // the length 16 thus leads to the next one at 20.
            at += 2 + len;
        }
    }
    return false;
}

// Answers one upload. The order matters: the body is recorded first, then the test switches may
// answer, and only then is the form parsed, checked and stored, so a switched request leaves no
// file and no attachment number. Form errors are told in StatusCode while the HTTP status stays
// 200.
FrontResponse HandleUpload(const std::string& method, const std::string& target, const std::string& contentType,
                           const std::string& body) {
    FrontResponse r;
    Json::Value reply(Json::objectValue);
    // Comes before the recording, so a request without a body neither replaces the last upload nor
    // raises the count.
    if (body.empty()) {
        reply["StatusCode"] = "400";
        reply["ErrorMessage"] = "no form data";
        r.body = Compact(reply);
        return r;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_last = UploadRecord{method, target, contentType, body};
        ++g_uploadCount;
    }
    if (QueryValue(target, "close") == "1") {
        r.closeWithoutAnswer = true;
        return r;
    }
    if (int status = std::atoi(QueryValue(target, "status").c_str())) {
        r.status = status;
        r.contentType = "text/plain";
        r.body = "status " + std::to_string(status);
        return r;
    }
    // Looks for the parameter and not for a value, so "reply=" with nothing behind it answers an
    // empty body.
    if (target.find("reply=") != std::string::npos) {
        // The reply as given (percent-encoded): the photo upload's reply table.
        r.contentType = "text/plain";
        // The false leaves a plus sign as it is instead of turning it into a space.
        r.body = httplib::detail::decode_url(QueryValue(target, "reply"), false);
        return r;
    }
    std::vector<FormPart> parts;
    if (!ParseMultipart(body, HeaderParam(contentType, "boundary"), parts)) {
        reply["StatusCode"] = "400";
        reply["ErrorMessage"] = "malformed multipart body";
        r.body = Compact(reply);
        return r;
    }
    Json::Value fields(Json::objectValue);
    const FormPart* file = nullptr;
    for (const auto& p : parts) {
        // The first file part is the upload and later ones are ignored. Of several fields with the
        // same name the last value stays.
        if (p.isFile && !file)
            file = &p;
        else if (!p.isFile)
            fields[p.name] = p.data;
    }
    // Set before the check for a file, so that a 400 for a missing file part still shows the
    // fields that did arrive.
    reply["Method"] = method;
    reply["Fields"] = fields;
    if (!file) {
        reply["StatusCode"] = "400";
        reply["ErrorMessage"] = "no file part";
        r.body = Compact(reply);
        return r;
    }
    // Only uploads that name a room are tied to a sign-in; other forms are stored without an
    // identity. Missing fields are passed on as empty strings.
    if (fields.isMember("p_room_id") && !IsWebIdentity(fields.get("p_user_seq", "").asString(),
                                                       fields.get("p_token", "").asString())) {
        r.status = 401;
        r.contentType = "text/plain";
        r.body = "unknown identity";
        return r;
    }
    const std::string dir = orvi::PathJoin(g_ctx->config.dataDir, "uploads");
    orvi::MakeDirs(dir);
    std::string name = SafeFileName(file->filename);
    std::string saved = name;
    // Looks for a free name, building each try from the first name and not from the last try:
    // "a.txt" leads to "a(1).txt" and then "a(2).txt". A name whose only dot comes first, such as
    // ".cfg", gets the number at its end.
    for (int i = 1; ::access(orvi::PathJoin(dir, saved).c_str(), F_OK) == 0; ++i) {
        std::size_t dot = name.rfind('.');
        saved = dot == std::string::npos || dot == 0 ? name + "(" + std::to_string(i) + ")"
                                                     : name.substr(0, dot) + "(" + std::to_string(i) + ")" +
                                                           name.substr(dot);
    }
    // A failed write ends here, before a number is handed out, so no attachment number is issued
    // for a file that was not stored.
    if (!orvi::WriteFileAtomic(orvi::PathJoin(dir, saved), file->data)) {
        r.status = 500;
        r.contentType = "text/plain";
        r.body = "cannot store the file";
        return r;
    }
    // The address points to the main web port, where the download route lives, and not to the
    // upload port the request came in on.
    const std::string base = g_ctx->WebBase();
    const std::string savedUrl = base + "/download/uploads/" + PercentEncode(saved);
    int attachment = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        attachment = g_nextAttachment++;
        g_attachments[attachment] = orvi::PathJoin(dir, saved);
    }
    long long width = 0, height = 0;
    const bool picture = PictureSize(file->data, &width, &height);
    reply["StatusCode"] = "200";
    reply["ErrorMessage"] = "";
    // The name the sender gave, without its folders, while the addresses below use the stored
    // name. After a clash the two differ: "a.txt" against "a(1).txt".
    reply["FileName"] = name;
    reply["AttSEQ"] = std::to_string(attachment);
    reply["AttSize"] = std::to_string(file->data.size());
    // Depends on the content and not on the extension, so a text file named "x.png" gets no
    // thumbnail address.
    reply["ThumbURL"] = picture ? savedUrl : "";
    reply["ImageWidth"] = static_cast<Json::Int64>(picture ? width : 0);
    reply["ImageHeight"] = static_cast<Json::Int64>(picture ? height : 0);
    reply["FileURL"] = savedUrl;
    reply["ProfileURL"] = savedUrl;
    reply["ProfileSubDir"] = "/uploads/" + saved;
    // Each character takes three bytes in UTF-8, so pad=1000 makes the reply 3000 bytes longer.
    // Values outside 1 to 999999 add nothing.
    if (int pad = std::atoi(QueryValue(target, "pad").c_str()); pad > 0 && pad < 1000000) {
        std::string text;
        for (int i = 0; i < pad; ++i) text += "\xea\xb0\x80";  // 가
        reply["Pad"] = text;
    }
    r.body = Compact(reply);
    return r;
}

// Passes a request on to the main web port.
FrontResponse Forward(const std::string& method, const std::string& target, const httplib::Headers& headers,
                      const std::string& body) {
    // Opens a new client for each request, so forwarded calls share no connection and can run at
    // the same time on several threads.
    FrontResponse r;
    httplib::Client client(g_ctx->config.bind, g_ctx->webPort);
    client.set_read_timeout(30, 0);
    httplib::Request req;
    req.method = method;
    req.path = target;
    for (const auto& h : headers) {
        std::string k = Lower(h.first);
        // These describe the connection or the framing of the incoming request. The client makes
        // its own for the new connection, and passing the old ones as well would give them twice.
        if (k == "host" || k == "content-length" || k == "connection" || k == "transfer-encoding") continue;
        req.headers.emplace(h.first, h.second);
    }
    req.body = body;
    auto res = client.send(req);
    if (!res) {
        // The upload port stays in service when the main port cannot be reached or fails to
        // answer; the caller gets a 502 instead of a dropped connection.
        r.status = 502;
        r.contentType = "text/plain";
        r.body = "web port unreachable";
        return r;
    }
    // Status, body and content type are all that comes back; other reply headers of the main port
    // do not reach the client.
    r.status = res->status;
    r.body = res->body;
    r.contentType = res->get_header_value("Content-Type");
    return r;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        // Other codes are possible through the status flag; clients go by the number, so a neutral
        // word is enough.
        default: return "Status";
    }
}

// send may take only a part of the data, hence the loop.
bool SendAll(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        // Without MSG_NOSIGNAL a client that has already closed would raise SIGPIPE and end the
        // whole server; with it the call merely fails.
        ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

bool SendResponse(int fd, const FrontResponse& r, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
    if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
    // Sent even for an empty body, because on a kept connection the client has no other way to
    // know where the reply ends.
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return SendAll(fd, head + r.body);
}

// One connection of the upload port: requests in turn until the peer closes.
void ServeConnection(int fd) {
    // An idle or stalled client fails the next recv after 10 seconds. That ends the connection, so
    // it cannot hold one of the limited places for good.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Holds the bytes received but not yet used. It lives across requests, since one recv may
    // bring the end of a request together with the start of the next.
    std::string buf;
    char chunk[16384];
    auto fill = [&]() {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    for (;;) {
        std::size_t headerEnd;
        while ((headerEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            if (buf.size() > kMaxHeader) {
                FrontResponse r;
                r.status = 431;
                SendResponse(fd, r, false);
                return;
            }
            if (!fill()) return;
        }
        std::string head = buf.substr(0, headerEnd);
        std::size_t eol = head.find("\r\n");
        std::string requestLine = head.substr(0, eol);
        // The target lies between the first and the last space, so a target that contains
        // unescaped spaces still arrives whole.
        std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
        if (sp1 == std::string::npos || sp2 == sp1) return;
        const std::string method = requestLine.substr(0, sp1);
        const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string version = requestLine.substr(sp2 + 1);
        httplib::Headers headers;
        std::size_t pos = eol == std::string::npos ? head.size() : eol + 2;
        while (pos < head.size()) {
            std::size_t e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::size_t v = colon + 1;
                while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
                headers.emplace(line.substr(0, colon), line.substr(v));
            }
            pos = e + 2;
        }
        auto header = [&](const std::string& name) {
            for (const auto& h : headers)
                if (Lower(h.first) == Lower(name)) return h.second;
            return std::string();
        };
        // Chunked bodies are not decoded here. Without a known length the start of the next
        // request cannot be found, so the connection is closed after the answer.
        if (!header("Transfer-Encoding").empty()) {
            FrontResponse r;
            r.status = 501;
            SendResponse(fd, r, false);
            return;
        }
        // A missing header reads as 0, which means no body.
        unsigned long long length = std::strtoull(header("Content-Length").c_str(), nullptr, 10);
        if (length > kMaxBody) {
            FrontResponse r;
            r.status = 413;
            SendResponse(fd, r, false);
            return;
        }
        const std::size_t bodyStart = headerEnd + 4;
        while (buf.size() < bodyStart + length)
            if (!fill()) return;
        std::string body = buf.substr(bodyStart, length);
        // Removes exactly this request, so the next round starts at the first byte of the
        // following one.
        buf.erase(0, bodyStart + length);
        const std::string contentType = header("Content-Type");
        // Keeping the connection is the rule for HTTP/1.1 unless the client asks to close; any
        // other version gets one answer and is closed.
        const bool keepAlive = Lower(header("Connection")) != "close" && version == "HTTP/1.1";
        FrontResponse r;
        // Has to come first: the picture page also receives multipart forms, and the next test
        // would take them for ordinary uploads. The /upload addresses without a body stay here as
        // well, so that they get the JSON 400; the remaining requests go to the main port.
        if (IsProfileSaveTarget(target)) {
            const UploadPageReply page = ServeProfileSave(method, target, contentType, body);
            r.status = page.status, r.contentType = page.contentType, r.body = page.body;
        } else if (Lower(contentType).rfind("multipart/form-data", 0) == 0 ||
            (body.empty() && target.rfind("/upload", 0) == 0))
            r = HandleUpload(method, target, contentType, body);
        else
            r = Forward(method, target, headers, body);
        // Leaves before anything is written, so the client sees the connection close after its
        // whole body was read.
        if (r.closeWithoutAnswer) return;
        if (!SendResponse(fd, r, keepAlive) || !keepAlive) return;
    }
}

void AcceptLoop(int listenFd) {
    for (;;) {
        auto conn = std::make_shared<orvi::UniqueFd>(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
        if (!*conn) {
            // An interrupted call or a client that gave up early is no fault of the listener, so
            // it tries again at once. Other errors, such as running out of descriptors, may last,
            // and the pause keeps the loop from spinning.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // A connection beyond the limit gets no thread and no answer. Only this thread raises the
        // count, so nothing can slip in between the test and the increment.
        if (g_connections.load() >= kMaxConnections) continue;
        ++g_connections;
        std::thread([conn] {
            ServeConnection(conn->Get());
            ::shutdown(conn->Get(), SHUT_RDWR);
            // The descriptor is given up before the place is counted as free, so the count does
            // not run behind the connections still open.
            conn->Reset();
            --g_connections;
        }).detach();
    }
}

bool StartUploadPort(DevContext& ctx) {
    orvi::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) return false;
    const int fd = listener.Get();
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, so several servers can run side by side;
    // getsockname below finds out which one it was.
    addr.sin_port = 0;
    // inet_pton accepts only a numeric IPv4 address, so a bind setting such as "localhost" fails
    // here.
    if (::inet_pton(AF_INET, ctx.config.bind.c_str(), &addr.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0)
        return false;
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    g_uploadPort = ntohs(addr.sin_port);
    // Serves until the process ends.
    std::thread([fd] { AcceptLoop(fd); }).detach();
    // The accept thread uses the bare descriptor from now on, so ownership is given up; otherwise
    // leaving this function would close the listener under it.
    listener.Release();
    return true;
}

}  // namespace

// The port is known only after RegisterTransferRoutes has started the upload port; before that, or
// if the start failed, the address ends in ":0".
std::string UploadBase(const DevContext& ctx) {
    return "http://" + ctx.config.bind + ":" + std::to_string(g_uploadPort);
}

void RegisterTransferRoutes(DevContext& ctx) {
    // Must be set before the port opens, since a connection may arrive at once and its handler
    // reads the context.
    g_ctx = &ctx;
    // A failure is only reported; the download routes are still registered.
    if (!StartUploadPort(ctx)) std::fprintf(stderr, "orvi-devserver: cannot open the upload port\n");
    if (!ctx.web) return;
    // Matches only the bare folder address with its query, while the pattern below needs at least
    // one more character, so the two never compete.
    ctx.web->Get("/download/", [](const httplib::Request& req, httplib::Response& res) { ServeAttachment(req, res); });
    ctx.web->Get("/download/(.+)", [](const httplib::Request& req, httplib::Response& res) { ServeDownload(req, res); });
    ctx.web->Get(R"(/transfer/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::atoi(req.matches[1].str().c_str());
        res.set_content("status " + req.matches[1].str(), "text/plain");
    });
    ctx.web->Get("/transfer/last-upload", [](const httplib::Request&, httplib::Response& res) {
        // Held until the headers and the body are set, so they all describe the same upload even
        // if another arrives meanwhile.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_uploadCount == 0) {
            res.status = 404;
            res.set_content("no upload yet", "text/plain");
            return;
        }
        res.set_header("X-Upload-Method", g_last.method);
        res.set_header("X-Upload-Target", g_last.target);
        res.set_header("X-Upload-Content-Type", g_last.contentType);
        res.set_header("X-Upload-Count", std::to_string(g_uploadCount));
        res.set_content(g_last.body, "application/octet-stream");
    });
    ctx.web->Get("/transfer/upload-base", [&ctx](const httplib::Request&, httplib::Response& res) {
        res.set_content(UploadBase(ctx), "text/plain");
    });
}

}  // namespace devserver
