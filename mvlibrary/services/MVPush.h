#pragma once
// Push registration: registers the device's token for remote notifications with the push service
// and reacts to the notifications that arrive, in an alert while the game is in front, and by
// opening the link a notification's text names.
//
// The credentials `appKey` and `appSecret` of the record `MVPushConfig` are build settings, never
// built in, and nothing here prints them or the header made from them. They travel only to an
// "https" service or to this machine (127.0.0.1): basic authentication over plain http would send
// the secret in the clear. Without a key, a secret or a service address the registration says so
// once and sends nothing. The registration is a PUT of an empty body to the service address +
// "/api/device_tokens/" + token with "Authorization: Basic base64(key:secret)"; its reply is not
// read.
//
// Notifications reach it as runtime events "notification": {type = "remoteRegistration", token} and
// {type = "remote", alert, inFront}. A link is an "http://" address in the text (to the next white
// space); otherwise the text from the first "try " (any letter case) to the next ASCII punctuation,
// white space turned into "-" and lower-cased, after `linkBaseURL` (default: the service address and
// "/"). A configured `linkRegex` (ECMAScript notation) picks the name instead.

#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct PushSettings {
    std::string appKey, appSecret;
    std::string serviceUrl;
    std::string linkBaseURL;
    std::string linkRegex;
};

class MVPush final : public mv::Object {
public:
    static constexpr std::string_view kTokenPath = "/api/device_tokens/";
    MVPush(platform::Engine& engine, PushSettings settings)
        : engine_(engine), settings_(std::move(settings)) {}
    std::string_view typeName() const override { return "MVPush"; }
    static std::shared_ptr<MVPush> of(platform::Engine& engine);

    // Starts listening to the notification events.
    void init();
    void registerDevice(const std::string& token);
    void receivedNotification(const std::string& alert, bool inFront);
    // The address a notification text opens; none when it names none.
    std::optional<std::string> linkOf(const std::string& text) const;
    void openLink(const std::string& text);

    static std::string base64(std::string_view data);

private:
    platform::Engine& engine_;
    PushSettings settings_;
    bool warned_ = false;
};

}  // namespace mvlibrary
