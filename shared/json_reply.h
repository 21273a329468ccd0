#pragma once
// The web server's JSON replies.

#include <json/json.h>

#include <string_view>

namespace orvi {

// Parses bytes as one JSON object (comments are not allowed). False for a text that is
// not JSON, not an object, or nested too deeply (the reader throws then; it is caught).
bool ParseJsonObject(std::string_view bytes, Json::Value& root);

}  // namespace orvi
