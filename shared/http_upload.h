#pragma once
// Multipart file upload: one local file and form fields sent as a multipart/form-data
// body with the verb GET, on a safe worker, reporting through the block's callback.
// Results: 0 for success, 100 for failure.
//
// Body: for each field "--B\r\nContent-Disposition: form-data; name=\"N\"\r\n\r\nV\r\n",
// then "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"F\"\r\n
// Content-Type: image/pjpeg\r\n\r\n", the file's bytes, "\r\n--B--\r\n"; B the boundary,
// F the last component of the path (its '"' as %22, CR as %0D, LF as %0A). Field names
// or values with CR or LF are refused.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/http_download.h"

namespace orvi {

inline constexpr const char* kUploadBoundary = "-----------------------------7d21603b2e02ee";
// Message sent to the block's owner when an upload ended by an exception (both params 0).
inline constexpr unsigned WM_UPLOAD_EXCEPTION = WM_USER + 1027;

// The file name as it goes into the part header.
std::string MultipartFileName(const std::string& name);
// The head (fields and the file part header) and the tail, as text; false when a field
// name or value holds CR or LF.
bool BuildMultipartHead(const std::vector<std::string>& names, const std::vector<std::string>& values,
                        const std::string& fileName, std::string& head, std::string& tail);

// The upload on the calling thread.
int HttpFileUpload(CHttpTransParam* block);
// The worker function: checks, guards, deletes an auto-delete block.
int HttpFileUploadThreadProc(CHttpTransParam* block);
// Builds an auto-delete block (fields copied in order) and starts the worker; null for
// an empty URL; "업로드 파라메터 불일치" on owner and null when the arrays differ in length.
SafeThreadHandle HttpFileUploadThread(HttpTransCallback callback, bool direct, int codePage, const WindowHandle& owner,
                                      std::uintptr_t userValue, const std::string& text, const std::string& url,
                                      const std::string& path, bool silent, const std::vector<std::string>& fieldNames,
                                      const std::vector<std::string>& fieldValues);
// Starts the worker for a prepared block; on failure "Can not Create Thread
// (HttpFileUploadThread)", deletes an auto-delete block and returns a null handle.
SafeThreadHandle HttpFileUploadThread(CHttpTransParam* block);

}  // namespace orvi
