#pragma once
// The desktop's social SDK: the engine's social plug-in (native module "facebook") and the social
// network's native extension ("MVNFacebook"), both over HTTP to the social graph of the maker's
// service host. The host keeps a local player account; nothing else is contacted.
//
// The plug-in's calls, as on a phone:
//   login(appId, listener, permissions)  POST <graph>login {app_id, permissions}; the answer's
//                                        "access_token" gives the session event "login" with that
//                                        token, anything else (refused, unreachable, an error status,
//                                        no token) "loginFailed"
//   logout()                             forgets the session; "logout" on the next round of answers
//   request(path, httpMethod, params)    <graph><path>: GET with the parameters added to the query,
//                                        POST with them as a JSON body; the event "request" with the
//                                        answer's text, `isError` for an error status or no answer
//   showDialog(action, params, callback) POST <graph>dialog/<action> {params}: the event "dialog"
//                                        with the answer's text (the dialog's result), also handed
//                                        to `callback`
// Every event goes to the listener of the last login, on the event thread, never inside the call it
// answers. Requests carry the session's token in an "Authorization" header; the SDK prints nothing.
// The extension offers registerInstall(appId): POST <graph><appId>/activities, answer unread.

#include <string>
#include <string_view>

namespace platform {

class Engine;

inline constexpr std::string_view kSocialPluginModule = "facebook";
inline constexpr std::string_view kSocialExtensionModule = "MVNFacebook";

// The graph's base address on a service host ("<serviceUrl>/graph/"); empty without a host.
std::string socialGraphUrl(const std::string& serviceUrl);

// Installs the plug-in and the extension over the graph at `graphUrl` (ending in "/").
void installSocialSdk(Engine& engine, const std::string& graphUrl);

}  // namespace platform
