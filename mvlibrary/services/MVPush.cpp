/*
 * Runtime events drive this code: init listens for "notification" and hands a device token to
 * registerDevice and an arrived message to receivedNotification. The first turns the settings and
 * the token into one authenticated PUT, or into a warning. The second ends in openLink, directly
 * or after a click in an alert, and linkOf decides there which address the text stands for. The
 * module factory at the end fills the settings before it calls init, and they stay unchanged
 * afterwards.
 */
#include "mvlibrary/services/MVPush.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"
#include "platform/io/Http.h"

#include <cctype>
#include <regex>

namespace mvlibrary {

namespace {

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Where basic authentication may go: an encrypted service, or this machine.
bool safeForCredentials(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://127.0.0.1:", 0) == 0 ||
           url == "http://127.0.0.1" || url.rfind("http://127.0.0.1/", 0) == 0;
}

// A token as one path segment: anything but letters, digits, "-" and "_" escaped.
std::string pathSegment(const std::string& token) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The high and the low half of the byte each give one hex digit: "a/b" becomes "a%2Fb", since
    // "/" is 0x2F. Without this a slash in the token would start a new path segment.
    for (const char ch : token) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

// Packs three bytes into 24 bits and writes them as four characters of 6 bits, so "Man" gives
// "TWFu". The loop tests i + 2 < size rather than i < size - 2, because the unsigned subtraction
// would wrap on input shorter than two bytes. Empty input gives an empty string.
std::string MVPush::base64(std::string_view data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One byte left: its 8 bits fill two characters, the second padded with zero bits, so "M"
    // gives "TQ==".
    if (i + 1 == data.size()) {
        const unsigned n = static_cast<unsigned char>(data[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        // Two bytes left: 16 bits fill three characters, so "Ma" gives "TWE=".
        const unsigned n =
            (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::shared_ptr<MVPush> MVPush::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVPush").as<MVPush>();
}

void MVPush::init() {
    // The listener holds a weak pointer, so that being registered does not keep the object alive.
    // shared_from_this needs an owning shared_ptr, which is why this is not done in the
    // constructor.
    const std::weak_ptr<MVPush> weak = std::static_pointer_cast<MVPush>(shared_from_this());
    engine_.runtime().addEventListener("notification", mv::Value([weak](mv::Args a) {
                                           auto self = weak.lock();
                                           const mv::TablePtr e = mv::arg(a, 0).tableOr(nullptr);
                                           if (!self || !e) return;
                                           const std::string type = e->string("type");
                                           if (type == "remoteRegistration") {
                                               self->registerDevice(e->string("token"));
                                           } else if (type == "remote") {
                                               self->receivedNotification(e->string("alert"),
                                                                          e->get("inFront").truthy());
                                           }
                                       }));
}

void MVPush::registerDevice(const std::string& token) {
    std::string base = settings_.serviceUrl;
    // kTokenPath begins with a slash, so trailing ones are dropped here to avoid a doubled slash
    // in the request address.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string why;
    if (settings_.appKey.empty() || settings_.appSecret.empty() || base.empty())
        why = "no application key, secret or service address";
    else if (!safeForCredentials(base))
        why = "the service address is neither https nor this machine";
    else if (token.empty())
        why = "no device token";
    if (!why.empty()) {
        // The flag covers all the reasons together: after one warning a later refusal is silent,
        // even when its cause is a different one.
        if (!warned_) platform::print(engine_, "MVPush :: Warning :: the device is not registered: " + why);
        warned_ = true;
        return;
    }
    platform::HttpRequest request;
    request.method = "PUT";
    request.url = base + std::string(kTokenPath) + pathSegment(token);
    // Basic authentication splits the decoded text at its first colon, so the application key must
    // not contain one; the secret may.
    request.headers = {{"Authorization", "Basic " + base64(settings_.appKey + ":" + settings_.appSecret)}};
    // The empty callback means a failed request is neither reported nor repeated here; the token
    // goes out again with the next call of registerDevice.
    engine_.http().request(std::move(request), [](const platform::HttpReply&) {});
}

void MVPush::receivedNotification(const std::string& alert, bool inFront) {
    // Outside the foreground the link opens at once; in front the player is asked first, so that a
    // message does not interrupt the game by leaving it.
    if (!inFront) {
        openLink(alert);
        return;
    }
    const std::weak_ptr<MVPush> weak = std::static_pointer_cast<MVPush>(shared_from_this());
    engine_.nativeUI().showAlert(
        "Push Alert", alert, {"Close", "View"}, [weak, alert](const mv::TablePtr& event) {
            auto self = weak.lock();
            // Buttons are counted from 1 in the order given above, so 2 is "View". Reordering the
            // labels means changing this number.
            if (self && event && event->string("action") == "clicked" && event->number("index") == 2)
                self->openLink(alert);
        });
}

std::optional<std::string> MVPush::linkOf(const std::string& text) const {
    for (std::size_t at = text.find("http://"); at != std::string::npos; at = text.find("http://", at + 1)) {
        std::size_t end = at + 7;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        if (end > at + 7) return text.substr(at, end - at);
    }
    std::string name;
    if (!settings_.linkRegex.empty()) {
        try {
            std::smatch m;
            // The name is the whole match, not a capture group. A malformed expression ends in the
            // catch below and gives no link; the "try " rule is not used as a fallback.
            if (std::regex_search(text, m, std::regex(settings_.linkRegex))) name = m.str(0);
        } catch (const std::regex_error&) {
            return std::nullopt;
        }
    } else {
        // The lower-case copy serves the search alone. It is changed byte by byte and keeps its
        // length, so a position found in it is valid in the text as well.
        std::string lower = text;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("try ");
        if (at == std::string::npos) return std::nullopt;
        // The name starts at "try " itself: "Now Try Big Farm! Free" gives "Try Big Farm", which
        // ends up as "try-big-farm". An apostrophe or a hyphen ends the name too.
        std::size_t end = at;
        while (end < text.size() && !std::ispunct(static_cast<unsigned char>(text[end])))
            ++end;
        name = text.substr(at, end - at);
        // Trimmed before the replacement below, which would otherwise turn trailing white space
        // into trailing dashes.
        while (!name.empty() && isSpace(name.back()))
            name.pop_back();
    }
    if (name.empty()) return std::nullopt;
    // White space is replaced character by character, so two spaces give two dashes. This also
    // applies to a name found by linkRegex.
    for (auto& c : name)
        c = isSpace(c) ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return settings_.linkBaseURL + name;
}

void MVPush::openLink(const std::string& text) {
    if (const auto url = linkOf(text)) engine_.services().openUrl(*url);
}

namespace {
// Without the configuration module the credentials stay empty and registerDevice refuses to send,
// while links in notifications still work. The service address comes from the engine's options and
// must be set before the default of linkBaseURL is built from it.
const platform::RegisterModule registration("mvlibrary.MVPush", [](platform::Engine& engine) {
    PushSettings s;
    if (engine.modules().exists("MVConfig.MVPushConfig")) {
        if (const mv::TablePtr config = requireConfig(engine, "MVPushConfig").tableOr(nullptr)) {
            s.appKey = config->string("appKey");
            s.appSecret = config->string("appSecret");
            s.linkBaseURL = config->string("linkBaseURL");
            s.linkRegex = config->string("linkRegex");
        }
    }
    s.serviceUrl = engine.options().serviceUrl;
    if (s.linkBaseURL.empty()) s.linkBaseURL = s.serviceUrl + "/";
    auto push = std::make_shared<MVPush>(engine, std::move(s));
    push->init();
    return mv::Value(push);
});
}  // namespace

}  // namespace mvlibrary
