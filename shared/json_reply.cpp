#include "shared/json_reply.h"

#include <exception>
#include <memory>
#include <string>

namespace orvi {

bool ParseJsonObject(std::string_view bytes, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string err;
    try {
        return reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &err) && root.isObject();
    } catch (const std::exception&) {
        return false;  // too deep a nesting: the reader gives up by throwing
    }
}

}  // namespace orvi
