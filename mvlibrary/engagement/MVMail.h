#pragma once
// The mail composer: opens the platform's composer with a mail record {to, subject, body, isBodyHtml,
// attachment}, adds attachments to a mail record, and formats the feedback mail's HTML body of system
// information. Debug builds always count as able to mail.
//
// The feedback address is a setting: `feedbackMailAddress` of configMV.

#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVMail final : public mv::Object {
public:
    explicit MVMail(platform::Engine& engine);
    std::string_view typeName() const override { return "MVMail"; }
    // The module value of an engine ("mvlibrary.MVMail").
    static std::shared_ptr<MVMail> of(platform::Engine& engine);

    // True in debug builds; otherwise whether the platform can show its mail composer.
    bool canMail() const;
    // `new(mail)`: opens the composer with the record when canMail() holds; answers what canMail()
    // answered.
    bool send(const mv::TablePtr& mail);
    // The first attachment becomes the record's `attachment`; a second makes it a list of the two;
    // later ones are appended to the list.
    static void insertAttachment(const mv::TablePtr& mail, const mv::Value& attachment);

    // The feedback mail's recipient (the setting; empty when it is not set).
    static std::string feedbackAddress(platform::Engine& engine);
    // The HTML body of system information, formatted now: a value the system does not report is "-".
    static std::string systemInfoBody(platform::Engine& engine);
    // {to, subject, body, isBodyHtml = true} of a feedback mail with that subject.
    static mv::TablePtr feedbackMail(platform::Engine& engine, const std::string& subject);

private:
    platform::Engine& engine_;
    bool debug_;
};

}  // namespace mvlibrary
