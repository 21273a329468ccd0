#pragma once
// The one place libcurl is set up. Every HTTP request of the programs (the shared
// transfers, the version check and the company list through them, the updater's
// download) takes its easy handle from NewHandle, so they share one global set-up, one
// set of options and one mapping of libcurl's errors to numbered internet errors. No
// boxes here: callers choose the texts they show.

#include <curl/curl.h>

#include <memory>
#include <string>

#include "shared/http/internet_error.h"

namespace orvi::http {

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;

// What differs between the users of NewHandle.
struct HandleOptions {
    std::string userAgent;        // empty: the program's file name
    bool followRedirects = true;  // at most 10, to http and https only
};

// A new easy handle with the options every transfer uses: user agent; connect time-out
// 30 s; a transfer that moves no byte for 60 s ends as a time-out; http and https only;
// redirects as the options say; loopback never through a proxy (the environment's
// no_proxy kept besides); an end when the worker is asked to stop (program exit; a caller
// that installs its own progress function checks that itself); error text into errbuf of
// CURL_ERROR_SIZE bytes. Null when libcurl cannot make one.
CurlHandle NewHandle(char* errbuf, const HandleOptions& options = HandleOptions());
// True for an http or https URL with a host.
bool IsHttpUrl(const std::string& url);
// The internet error for a failed transfer: its number, and the number's text (libcurl's
// own description for the errors that have no number of their own).
CInternetException InternetError(CURLcode code, const char* errbuf);
// The response code of the last transfer of the handle (0 when none came).
long ResponseCode(CURL* h);
// Request headers of a fresh read (no cached copy on the way).
CurlList NoCacheHeaders();
// An exception's message as shown in the boxes: at most 255 characters.
std::string ShortMessage(const std::string& text);

}  // namespace orvi::http
