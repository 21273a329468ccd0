#pragma once
// The built-in pages, their scripts and images, compiled into the program. The web
// host serves them under "res://Orvi/<name>": the pages by number ("163"), the others
// by type and number ("SCRIPT/257", "PNG/278").
//
//   163 main page, 236 chat page, 258 user picker page, 161 transcript template
//   (UTF-16LE with a byte-order mark; filled by the program, never shown as it stands);
//   SCRIPT 257 shared page script, 242 utility script, 252 tree control, 253
//   organisation tree, 260 jQuery, 261 jQuery UI, 262 jQuery Form;
//   GIF 285 loading animation, PNG 278 clear-search icon.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

struct PageResource {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::string mimeType;  // "text/html", "application/javascript", "image/png", ...
    std::string_view Text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Looks a resource up by its name ("163", "SCRIPT/257"); false when there is none.
bool FindPageResource(std::string_view name, PageResource& out);

// Every resource name, for tests.
std::vector<std::string> PageResourceNames();

// The MIME type for a file name by its extension (the skin folder's files): css, js,
// png, gif, jpg, html, svg; "application/octet-stream" for the rest.
std::string MimeTypeForFileName(std::string_view name);

}  // namespace orvi
