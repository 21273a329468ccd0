/*
 * Builds the web service's URLs, sends them and reads the JSON replies into records. AppWebService
 * joins the base address and the user's identity, WebEndpoints makes a URL from them, and WebGet
 * returns the reply text or "" on failure. CheckReply parses such a text and hands over the root
 * when the status is "200"; ReadContactList and ReadCallLog turn a root into records. Transport
 * and parse failures come back as empty strings or a status, not as exceptions. The records are
 * filled through JsonText, which gives "" for what is missing.
 */
#include "softphone/contacts/web_service.h"

#include <cstdlib>
#include <exception>
#include <memory>

#include "shared/text_util.h"
#include "softphone/contacts/http_client.h"
#include "softphone/core/dial_logic.h"
#include "softphone/core/voice_app.h"

namespace orvi::contacts {

namespace {

constexpr const char* kDefaultWebBase = "http://uc.varto.example";

std::string StripSlashes(std::string v) {
    while (!v.empty() && v.back() == '/') v.pop_back();
    return v;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string WithoutDashes(const std::string& number) {
    std::string out;
    for (char c : number)
        if (c != '-') out += c;
    return out;
}

std::string Enc(const std::string& v) { return UrlEncodeUtf8(v); }

// The member of an object, or null.
const Json::Value* FindField(const Json::Value& object, const char* field) {
    return object.find(field, field + std::char_traits<char>::length(field));
}

// Adds the fields that create and update share. The five number fields are sent even when empty,
// counted from 1; the picture is a parameter because the two calls prepare it differently.
void AppendFields(std::string& url, const ContactFields& f, const std::string& picture) {
    url += "&p_profile_image=" + Enc(picture);
    url += "&p_name=" + Enc(f.name);
    url += "&p_tag=" + Enc(f.tag);
    const auto numbers = PackNumbers(f.numbers);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        url += "&p_number" + std::to_string(i + 1) + "=" + Enc(numbers[i]);
    url += "&p_email=" + Enc(f.email);
    url += "&p_memo=" + Enc(f.memo);
}

}  // namespace

// The first non-empty source wins: the softphone's variable, the general one, the profile setting,
// the default. A variable set to "" counts as absent.
std::string WebServiceBase(const std::string& profileSetting) {
    std::string v = Env("ORVI_SOFTPHONE_WEB_BASE");
    if (v.empty()) v = Env("ORVI_WEB_BASE");
    if (v.empty()) v = profileSetting;
    if (v.empty()) v = kDefaultWebBase;
    return StripSlashes(v);
}

// Moves the filled numbers to the front in their order: "A", "", "B", "", "" becomes "A", "B" and
// three empty ones.
std::array<std::string, 5> PackNumbers(const std::array<std::string, 5>& numbers) {
    std::array<std::string, 5> out;
    std::size_t next = 0;
    for (const std::string& n : numbers)
        if (!n.empty()) out[next++] = n;
    return out;
}

// Drops the text up to and including the first mark: "/x/profileimage/7/a.png" gives "/7/a.png".
// Without the mark the value goes through unchanged.
std::string ProfileImageForUpdate(const std::string& stored) {
    static const std::string kMark = "profileimage";
    const auto at = stored.find(kMark);
    return at == std::string::npos ? stored : stored.substr(at + kMark.size());
}

// Opens the query with '?', so the callers add their own parameters with '&'. Values are encoded
// so that a '&' or '=' in them cannot split the query.
std::string WebEndpoints::Start(const char* path) const {
    return base_ + path + "?p_user_seq=" + Enc(id_.userSeq) + "&p_device_type=P&p_token=" + Enc(id_.token);
}

std::string WebEndpoints::ContactList() const { return Start("/Contact/RetrieveContactList.aspx"); }

std::string WebEndpoints::SearchContact(const std::string& type, const std::string& keyword) const {
    return Start("/Contact/SearchContactList.aspx") + "&p_search_type=" + Enc(type) + "&p_company_code=QN" +
           "&p_search_keyword=" + Enc(keyword);
}

std::string WebEndpoints::CreateContact(const ContactFields& f) const {
    std::string url = Start("/Contact/CreateContact.aspx");
    AppendFields(url, f, f.profileImage);
    return url;
}

std::string WebEndpoints::UpdateContact(const std::string& contactSeq, const ContactFields& f) const {
    std::string url = Start("/Contact/UpdateContact.aspx") + "&p_contact_seq=" + Enc(contactSeq);
    AppendFields(url, f, ProfileImageForUpdate(f.profileImage));
    return url;
}

std::string WebEndpoints::DeleteContact(const std::string& contactSeq) const {
    return Start("/Contact/DeleteContact.aspx") + "&p_contact_seq=" + Enc(contactSeq);
}

std::string WebEndpoints::CallHistory() const { return Start("/Contact/RetrieveCallHistory.aspx") + "&p_count=50"; }

std::string WebEndpoints::DeleteCallHistory(const std::string& callLogSeq) const {
    return Start("/Contact/DeleteCallHistory.aspx") + "&p_call_log_seq=" + Enc(callLogSeq);
}

std::string WebEndpoints::FmcPush(const std::string& sender, const std::string& receiver, bool call) const {
    return Start("/Extern/FmcPush.aspx") + "&p_send_type=" + (call ? "C" : "R") +
           "&p_sender_dn=" + Enc(WithoutDashes(sender)) + "&p_receiver_dn=" + Enc(WithoutDashes(receiver));
}

// No query here: RunProfileUpload carries the identity as form fields.
std::string WebEndpoints::ProfileSave() const { return base_ + "/Contact/ContactProfileSave.aspx"; }

std::string WebGet(const std::string& url) {
    try {
        auto client = std::make_unique<GenericHTTPClient>();
        // Request succeeds with a non-empty body whatever the HTTP status, so an error page comes
        // back as text and is left to CheckReply to judge.
        if (!client->Request(url, GenericHTTPClient::kGet, kWebAgent)) return std::string();
        return client->GetResponseText();
    } catch (const std::exception&) {
        return std::string();  // ends as a failed request
    }
}

void InstallFmcPush(const WebService& service) {
    // The lambda holds its own copy of service, so the caller's object may go away. A send type
    // other than "C" is passed on as false.
    softphone::FmcPushHook() = [service](const std::string& sender, const std::string& receiver, const std::string& sendType) {
        if (!service.Endpoints().Identity().Known()) return;
        service.SendFmcPush(sender, receiver, sendType == "C");
    };
}

// Numbers and booleans become text too, so an id sent as 12 or "12" reads the same. Null, arrays
// and objects give "", as does a missing field. The object test comes first because jsoncpp's find
// throws on a value such as an array.
std::string JsonText(const Json::Value& object, const char* field) {
    if (!object.isObject()) return std::string();
    const Json::Value* v = FindField(object, field);
    if (!v) return std::string();
    switch (v->type()) {
        case Json::stringValue:
        case Json::intValue:
        case Json::uintValue:
        case Json::booleanValue:
            return v->asString();
        case Json::realValue: {
            Json::StreamWriterBuilder w;
            w["indentation"] = "";
            return Json::writeString(w, *v);
        }
        default:
            return std::string();
    }
}

ReplyCheck CheckReply(std::string_view reply) {
    ReplyCheck out;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string err;
    Json::Value root;
    try {
        // The lookups below need an object, so a valid reply that is an array or a bare text ends
        // here as well.
        if (reply.empty() || !reader->parse(reply.data(), reply.data() + reply.size(), &root, &err) || !root.isObject())
            return out;
    } catch (const std::exception&) {
        return out;  // nested too deeply: the reader throws
    }
    const Json::Value* status = FindField(root, "StatusCode");
    // The status has to be the text "200"; a number 200 is refused, and so is a missing one.
    if (!status || !status->isString() || status->asString() != "200") {
        out.status = ReplyCheck::kRefused;
        const Json::Value* message = FindField(root, "ErrorMessage");
        if (message && message->isString()) out.message = message->asString();
        return out;
    }
    out.status = ReplyCheck::kOk;
    out.root = std::move(root);
    return out;
}

namespace {

// The object elements of an array field, each read by fill.
template <class Record, class Fill>
std::vector<Record> ReadRecords(const Json::Value& root, const char* field, Fill fill) {
    std::vector<Record> out;
    if (!root.isObject()) return out;
    const Json::Value* list = FindField(root, field);
    // A missing or non-array field gives an empty vector, the same as an empty list.
    if (!list || !list->isArray()) return out;
    out.reserve(list->size());
    for (const Json::Value& e : *list) {
        if (!e.isObject()) continue;
        out.emplace_back();
        fill(e, out.back());
    }
    return out;
}

}  // namespace

std::vector<ContactRecord> ReadContactList(const Json::Value& root) {
    return ReadRecords<ContactRecord>(root, "ContactList", [](const Json::Value& e, ContactRecord& r) {
        r.contactSeq = JsonText(e, "CONTACT_SEQ");
        r.profileImage = JsonText(e, "PROFILE_IMAGE");
        r.name = JsonText(e, "NAME");
        r.tag = JsonText(e, "TAG");
        static const char* kNumbers[] = {"NUMBER1", "NUMBER2", "NUMBER3", "NUMBER4", "NUMBER5"};
        for (int i = 0; i < 5; ++i) r.numbers[i] = JsonText(e, kNumbers[i]);
        r.email = JsonText(e, "EMAIL");
        r.memo = JsonText(e, "MEMO");
    });
}

std::vector<CallLogRecord> ReadCallLog(const Json::Value& root) {
    return ReadRecords<CallLogRecord>(root, "CallLog", [](const Json::Value& e, CallLogRecord& r) {
        r.callId = JsonText(e, "CALL_ID");
        r.callingDn = JsonText(e, "CALLING_DN");
        r.callingName = JsonText(e, "CALLING_NAME");
        r.calledDn = JsonText(e, "CALLED_DN");
        r.calledName = JsonText(e, "CALLED_NAME");
        r.callingImage = JsonText(e, "CALLING_IMAGE");
        r.calledImage = JsonText(e, "CALLED_IMAGE");
        r.callState = JsonText(e, "CALL_STATE");
        r.startDate = JsonText(e, "START_DATE");
        r.callTime = JsonText(e, "CALL_TIME");
        r.callResult = JsonText(e, "CALL_RESULT");
        r.sendYn = JsonText(e, "SEND_YN");
        r.callLogSeq = JsonText(e, "CALL_LOG_SEQ");
    });
}

std::string PictureFileName(const std::string& url) {
    const auto slash = url.rfind('/');
    if (slash == std::string::npos) return std::string();
    std::string name = url.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::string();
    // unsigned char matters: the bytes of non-ASCII UTF-8 names lie above 0x7f and, as negative
    // char values, would fall under 0x20 and be turned down.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return std::string();
    return name;
}

// Reads the profile setting and the identity anew at each call, so a change shows in the next
// service made.
WebService AppWebService() {
    using softphone::theApp;
    return WebService(WebEndpoints(WebServiceBase(softphone::ReadProfileText(kWebProfileSection, kWebProfileKey)),
                                   WebIdentity{theApp.m_strUserSeq, theApp.m_strToken}));
}

}  // namespace orvi::contacts
