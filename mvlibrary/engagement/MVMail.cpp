/*
 * Opens the platform's mail composer and prepares the records it is given. feedbackMail() joins
 * the configured address, a subject and the system information body into one record,
 * insertAttachment() can extend such a record, and send() hands it to the native composer. The
 * record helpers are static and need no MVMail object, while canMail() and send() use the debug
 * flag kept by the object.
 */
#include "mvlibrary/engagement/MVMail.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"

#include <utility>
#include <vector>

namespace mvlibrary {

namespace {

// System texts go into HTML: the characters that would start markup are escaped.
std::string escaped(const std::string& text) {
    // The text is read once, character by character, so an ampersand written by an escape is not
    // escaped again: "A<B&C" becomes "A&lt;B&amp;C". Quotes stay as they are, since the values are
    // placed between tags and not inside attributes.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The dash stands in only for an empty text, and every other value leaves here escaped.
std::string orDash(std::string text) {
    return text.empty() ? std::string("-") : escaped(text);
}

}  // namespace

// The debug state is read once, so canMail() does not ask for it again.
MVMail::MVMail(platform::Engine& engine) : engine_(engine), debug_(util::debugBuild(engine)) {}

std::shared_ptr<MVMail> MVMail::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVMail").as<MVMail>();
}

bool MVMail::canMail() const {
    return debug_ || engine_.nativeUI().canMail();
}

bool MVMail::send(const mv::TablePtr& mail) {
    const bool can = canMail();
    // A null mail opens nothing, yet the answer is still what canMail() said. True therefore means
    // that mail is possible, not that a composer was shown or a mail was sent.
    if (can && mail) engine_.nativeUI().showMail(mail);
    return can;
}

void MVMail::insertAttachment(const mv::TablePtr& mail, const mv::Value& attachment) {
    if (!mail || attachment.isNil()) return;
    const mv::Value present = mail->get("attachment");
    if (present.isNil()) {
        mail->set("attachment", attachment);
        return;
    }
    // An attachment record has named fields only; a list of them has a list part.
    const mv::TablePtr list = present.tableOr(nullptr);
    // The length test separates the two shapes. Adding a, b and c in turn gives a, then {a, b},
    // then {a, b, c}.
    if (list && list->length() > 0) {
        list->append(attachment);
        return;
    }
    mail->set("attachment", mv::list({present, attachment}));
}

std::string MVMail::feedbackAddress(platform::Engine& engine) {
    const mv::TablePtr config = engine.globals().table("configMV");
    return config ? config->string("feedbackMailAddress") : std::string();
}

std::string MVMail::systemInfoBody(platform::Engine& engine) {
    const platform::SystemInfo& system = engine.system();
    const platform::DeviceProfile& device = system.profile();
    const mv::TablePtr build = requireLibrary(engine, "MVBuildSettingsInfo").tableOr(nullptr);
    const bool android = system.isAndroid();
    // The order here is the order in the mail. The last two lines are filled on Android only, and
    // elsewhere they stay in the body with a dash, so the layout is the same on every platform.
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"App name: ", system.application().name},
        {"App Version: ", build ? build->get("version").stringOr("") : std::string()},
        {"Device Model: ", device.model},
        {"Device Architecture: ", device.architecture},
        {"Platform Name: ", device.platformName},
        {"Platform Version: ", device.platformVersion},
        {"App Version Code: ", android ? std::to_string(system.application().versionCode) : std::string()},
        {"Display Density Name: ", android ? device.densityName : std::string()},
    };
    std::string body = "<html><head></head><body>Help us by sending your feedback.<br><br><br><br><br>"
                       "System Info<br><br>";
    // Labels are fixed texts and go in as they are, while values pass through orDash(). A model
    // "X&Y" gives "Device Model: X&amp;Y<br>".
    for (const auto& [label, value] : lines)
        body += label + orDash(value) + "<br>";
    body += "<br></body></html>";
    return body;
}

mv::TablePtr MVMail::feedbackMail(platform::Engine& engine, const std::string& subject) {
    // An unset address leaves `to` as an empty text, and the record is still complete.
    return mv::record({{"to", feedbackAddress(engine)},
                       {"subject", subject},
                       {"body", systemInfoBody(engine)},
                       {"isBodyHtml", true}});
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVMail", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVMail>(engine));
});
}  // namespace

}  // namespace mvlibrary
