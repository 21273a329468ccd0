#pragma once
// The demo organisation on the messaging side: accounts for the login, the whole login
// download chain (own settings, call settings, organisation, buddies, contacts, rooms),
// buddy, room, chat, profile, presence and search requests, and presence notices between
// the connected clients.
//
// Test routes of the web side (POST, for the integration tests):
//   /_test/demo/presence?user=N&status=L[&device=M]  user N's presence notice to everyone
//                                                   who follows N
//   /_test/demo/presence-burst?to=N&count=C[&rate=R]
//                                                   C presence notices (device "M", letters
//                                                   O, A, X in turn) to user N's sessions,
//                                                   from N's buddies in turn, R a second
//                                                   (as fast as possible without R); the
//                                                   answer is the number sent (fewer when a
//                                                   session's queue overflowed and it was
//                                                   closed)
//   /_test/demo/buddy?owner=N&user=M&op=add|remove|favourite|unfavourite
//                                                   changes N's buddy M and notifies N
//   /_test/demo/logout?user=N[&code=C]               forced logout of user N's sessions

#include "tools/devserver/devserver.h"

namespace devserver {

void InstallDemoMessaging(DevContext& ctx);

}  // namespace devserver
