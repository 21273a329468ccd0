#pragma once
// The softphone's side of the contacts and call history web service: the endpoint URLs,
// the request routines, the one check every caller runs on a reply, the JSON text reader
// and the records the pages build their rows from.

#include <json/json.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::contacts {

// The identity the messenger hands the softphone when it answers the start-up letter.
struct WebIdentity {
    std::string userSeq;
    std::string token;
    // Both texts are needed: without them the pages send nothing.
    bool Known() const { return !userSeq.empty() && !token.empty(); }
};

// The web service's base URL without a trailing "/": ORVI_SOFTPHONE_WEB_BASE, else
// ORVI_WEB_BASE, else the given profile setting, else the messenger's web base.
std::string WebServiceBase(const std::string& profileSetting = std::string());

// Where the base URL is set in the softphone's profile (a plain text value).
inline constexpr const char* kWebProfileSection = "WEB_SETTINGS";
inline constexpr const char* kWebProfileKey = "BASE_URL";

// The values an entry dialog sends for one contact.
struct ContactFields {
    std::string profileImage;  // picture path as the upload returned it
    std::string name;
    std::string tag;
    std::array<std::string, 5> numbers;  // type letter and number, "" for an empty row
    std::string email;
    std::string memo;
};

// Filled numbers move to the front in their order, the empty ones to the end.
std::array<std::string, 5> PackNumbers(const std::array<std::string, 5>& numbers);
// The picture path an update sends: the text after the first "profileimage" when there
// is one, else the stored text unchanged.
std::string ProfileImageForUpdate(const std::string& stored);

// Request URLs. Every value is percent-encoded with UrlEncodeUtf8.
class WebEndpoints {
public:
    WebEndpoints(std::string base, WebIdentity identity) : base_(std::move(base)), id_(std::move(identity)) {}
    const WebIdentity& Identity() const { return id_; }
    const std::string& Base() const { return base_; }

    std::string ContactList() const;
    // type "C" the user's own contacts, "O" the organisation.
    std::string SearchContact(const std::string& type, const std::string& keyword) const;
    std::string CreateContact(const ContactFields& f) const;  // numbers sent packed
    std::string UpdateContact(const std::string& contactSeq, const ContactFields& f) const;
    std::string DeleteContact(const std::string& contactSeq) const;
    std::string CallHistory() const;  // the last 50 calls
    std::string DeleteCallHistory(const std::string& callLogSeq) const;
    // send type "C" with the call flag, else "R"; every "-" is taken out of both numbers.
    std::string FmcPush(const std::string& sender, const std::string& receiver, bool call) const;
    // The picture upload's address; its identity travels in the form's fields.
    std::string ProfileSave() const;

private:
    std::string Start(const char* path) const;
    std::string base_;
    WebIdentity id_;
};

// One GET through GenericHTTPClient with the web agent: the reply text, or "" when the
// request failed.
std::string WebGet(const std::string& url);

// The request routines: the URL above sent with WebGet.
class WebService {
public:
    explicit WebService(WebEndpoints endpoints) : ep_(std::move(endpoints)) {}
    const WebEndpoints& Endpoints() const { return ep_; }
    std::string RequestContactList() const { return WebGet(ep_.ContactList()); }
    std::string RequestSearchContact(const std::string& type, const std::string& keyword) const {
        return WebGet(ep_.SearchContact(type, keyword));
    }
    std::string RequestCreateContact(const ContactFields& f) const { return WebGet(ep_.CreateContact(f)); }
    std::string RequestUpdateContact(const std::string& seq, const ContactFields& f) const {
        return WebGet(ep_.UpdateContact(seq, f));
    }
    std::string RequestDeleteContact(const std::string& seq) const { return WebGet(ep_.DeleteContact(seq)); }
    std::string RequestCallHistory() const { return WebGet(ep_.CallHistory()); }
    std::string RequestDeleteCallHistory(const std::string& seq) const { return WebGet(ep_.DeleteCallHistory(seq)); }
    std::string SendFmcPush(const std::string& sender, const std::string& receiver, bool call) const {
        return WebGet(ep_.FmcPush(sender, receiver, call));
    }

private:
    WebEndpoints ep_;
};

// The running softphone's service: the base of WebServiceBase with the profile's
// setting, and the identity the messenger handed over (empty until it answered).
WebService AppWebService();

// Points the dial page's push hook at this service (a copy of it); an unknown identity
// sends nothing.
void InstallFmcPush(const WebService& service);

// A field of an object read as text: a text as it stands, true/false as "true"/"false",
// numbers as decimal text; missing, null, arrays, objects, or a value that is not an
// object, give "".
std::string JsonText(const Json::Value& object, const char* field);

// The outcome of the check every caller runs on a reply.
struct ReplyCheck {
    enum Status { kOk, kParseFailed, kRefused };
    Status status = kParseFailed;
    std::string message;  // kRefused: the reply's "ErrorMessage" ("" when it is not a text)
    Json::Value root;     // kOk: the whole reply
    bool Ok() const { return status == kOk; }
};
// Parses the reply as UTF-8 JSON (comments allowed) that must be an object; a
// "StatusCode" that is not the text "200" (missing, another text, a number, an array) is
// a refusal with the reply's "ErrorMessage".
ReplyCheck CheckReply(std::string_view reply);

// One element of "ContactList".
struct ContactRecord {
    std::string contactSeq, profileImage, name, tag;
    std::array<std::string, 5> numbers;
    std::string email, memo;
};
// One element of "CallLog".
struct CallLogRecord {
    std::string callId, callingDn, callingName, calledDn, calledName, callingImage, calledImage, callState,
        startDate, callTime, callResult, sendYn, callLogSeq;
};
// The array field's elements (elements that are not objects are skipped; a field that is
// not an array gives none).
std::vector<ContactRecord> ReadContactList(const Json::Value& root);
std::vector<CallLogRecord> ReadCallLog(const Json::Value& root);

// The local name a picture URL is stored under: the text after its last "/". Empty (no
// download, default picture) when there is no "/", nothing after it, the name is "." or
// "..", or it holds a control character or a "\".
std::string PictureFileName(const std::string& url);

}  // namespace orvi::contacts
