#pragma once
// The server version check: the version reply of the web server fills the server
// information record; a version other than the program's own offers an upgrade.

#include <string>

#include "shared/version_info.h"

namespace orvi {

// Bytes of the version reply that are read; a longer reply is cut (and fails to parse).
inline constexpr std::size_t kVersionReplyLimit = 8192;

// "<base>/pub/verinfo.aspx?p_device_type=P&p_comp_group_type=C&p_comp_group_code=<code>
// &p_login_id=<id>", the company code and login id URL-encoded as UTF-8.
std::string BuildVersionUrl(const std::string& webBase, const std::string& companyCode, const std::string& loginId);

// Fetches the version reply into <update folder>/verinfo.txt, reads it (the file is
// deleted once read), parses it and stores its seven texts in info. A reply without a
// ServerIP (or with an empty one) keeps the address info had. Returns 1 when AppVer
// differs from the program version (an empty AppVer differs), 0 when it is the same,
// -1 on failure with a text appended to errors.
int CheckServerVersionAt(const std::string& webBase, const std::string& updateDir, const std::string& companyCode,
                         const std::string& loginId, CVersionInfo& info, std::string& errors);

// Parses the reply bytes into info (the rules above); false when they are not a JSON
// object.
bool ParseVersionReply(const std::string& bytes, CVersionInfo& info);

}  // namespace orvi
