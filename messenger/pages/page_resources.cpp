/*
 * Finds built-in pages, scripts and images in a table compiled into the program and decides the
 * MIME type they are served with. A lookup walks the table to its end mark and hands out a pointer
 * into it. The type comes from the first bytes where they carry a known signature, otherwise from
 * the form of the name.
 */
#include "messenger/pages/page_resources.h"

#include <cstring>

namespace orvi {

namespace pages_data {
struct Entry {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
// The entry with a null name ends the table; both loops below rely on it, as no count is kept.
extern const Entry kEntries[];
}  // namespace pages_data

namespace {

std::string SniffMime(std::string_view name, const unsigned char* data, std::size_t size) {
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return "image/png";
    if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0) return "image/gif";
    if (name.rfind("SCRIPT/", 0) == 0) return "application/javascript; charset=utf-8";
    // A name without '/' is a page: "161" starting with FF FE is typed as UTF-16LE, other pages as
    // UTF-8.
    if (name.find('/') == std::string_view::npos) {
        if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return "text/html; charset=utf-16le";
        return "text/html; charset=utf-8";
    }
    return "application/octet-stream";
}

}  // namespace

bool FindPageResource(std::string_view name, PageResource& out) {
    for (const pages_data::Entry* e = pages_data::kEntries; e->name; ++e) {
        if (name == e->name) {
            // Points into the table, so the caller frees nothing; on a miss out stays as it was.
            out.data = e->data;
            out.size = e->size;
            out.mimeType = SniffMime(name, e->data, e->size);
            return true;
        }
    }
    return false;
}

std::vector<std::string> PageResourceNames() {
    std::vector<std::string> names;
    for (const pages_data::Entry* e = pages_data::kEntries; e->name; ++e) names.emplace_back(e->name);
    return names;
}

std::string MimeTypeForFileName(std::string_view name) {
    // The last dot counts and case does not: "a.min.JS" gives "js". Without a dot the extension is
    // empty and the general type results.
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "js") return "application/javascript; charset=utf-8";
    if (ext == "png") return "image/png";
    if (ext == "gif") return "image/gif";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace orvi
