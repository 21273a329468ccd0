#pragma once
// The softphone's contacts and call history web service of the development server.
//
//   GET /Contact/RetrieveContactList.aspx, SearchContactList.aspx, CreateContact.aspx,
//       UpdateContact.aspx, DeleteContact.aspx, RetrieveCallHistory.aspx,
//       DeleteCallHistory.aspx, /Extern/FmcPush.aspx
//       over a per-user demo address book and call history; every request names
//       p_user_seq and p_token as the messaging side issued them at sign-in (or as
//       /_test/contacts/identity registered them). Replies: {"StatusCode":"200",...};
//       "400" a parameter missing, "401" an unknown identity, "404" no such entry.
//   GET /Contact/portrait/<seq>.bmp    a small generated portrait
//   GET /Contact/ContactProfileSave.aspx   (upload port only) the picture page: a
//       multipart body sent with GET, checked strictly: the boundary of the Content-Type
//       framing the body exactly, the fields p_user_seq, p_device_type ("P"), p_token in
//       that order, then the file part named "file" with a file name and Content-Type
//       image/pjpeg. Replies StatusCode "200" with ProfileURL and ProfileSubDir
//       ("/<user>/<name>"), "400" with what is wrong, "401" an unknown identity.
//   GET /Contact/profileimage/<user>/<name>   an uploaded picture. CreateContact and
//       UpdateContact take p_profile_image as such a sub-folder path (the user's own) or
//       a web address; PROFILE_IMAGE is then the picture's address.
//
// Test routes:
//   POST /_test/contacts/identity?user=N&token=T   accept this identity
//   POST /_test/contacts/mode?reply=R[&count=N]    the next N (default all) service
//        replies are R: "nonjson", "empty", "500" (status 500 with a body), "numeric"
//        (StatusCode as a number), "oversized" (17 MiB), "slow" (2 s late), "" normal;
//        the picture page takes the same switches
//   POST /_test/contacts/history?user=N&count=K    the user's history becomes K answered
//        calls with a portrait each (distinct URLs)
//   POST /_test/contacts/reset                     books, identities and mode afresh
//   GET  /_test/contacts/last                      the raw target of the last request
//   GET  /_test/web/body?status=S&size=N           N bytes of "a" with status S

#include <string>

namespace devserver {

struct DevContext;

void RegisterContactRoutes(DevContext& ctx);
// The messaging side tells the web service the identity it handed out at a sign-in.
void IssueWebIdentity(int userSeq, long long token);
// True for an identity the messaging side issued (or a test registered).
bool IsWebIdentity(const std::string& userSeq, const std::string& token);

}  // namespace devserver
