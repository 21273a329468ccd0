#pragma once
// libcurl pieces shared by the download and the upload (internal to the library).

#include <curl/curl.h>

#include <memory>
#include <string>

#include "shared/http_download.h"

namespace orvi::http {

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;

// A new easy handle with the options every transfer uses (user agent, time-outs, http
// and https only, redirects followed, an end at program exit (the worker's stop), error
// text into errbuf of CURL_ERROR_SIZE bytes); null when libcurl cannot make one.
CurlHandle NewHandle(char* errbuf);
// True for an http or https URL with a host.
bool IsHttpUrl(const std::string& url);
// The internet error for a failed transfer, numbered as the other platform numbers them.
CInternetException InternetError(CURLcode code, const char* errbuf);
// The response code of the last transfer of the handle (0 when none came).
long ResponseCode(CURL* h);
// An exception's message as shown in the boxes: at most 255 characters.
std::string ShortMessage(const std::string& text);

}  // namespace orvi::http
