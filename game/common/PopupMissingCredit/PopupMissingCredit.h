#pragma once
// The missing-credit popup ("Screens.PopupMissingCredit.PopupMissingCredit"): tells the player that a
// purchase needs more coins or gems than the balance holds ("Not enough %s.", "Buy more %s?") and
// offers the shop of that currency. A popup of the popup base; it follows its opener's pause, resume
// and stop signals.
//
// The close button closes it; "Get more!" closes it too and, once it has gone (and with it the
// dimming layer below it, if the opener pushed one), pushes a fresh dimming layer and the shop of the
// missing currency on the same stack. Above the run's revive popup it stands alone, so closing it
// or the shop returns to the revive popup.

#include "game/common/PopupBase/PopupBase.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace game {

class PopupMissingCredit final : public PopupBase {
public:
    std::string_view typeName() const override { return "PopupMissingCredit"; }

    // params: {missingCredit = "kCreditSoftCurrency" or "kCreditHardCurrency", gameObjectNotifications
    // = {pause, resume, stop}}. Stops on a credit without a display name or shop list.
    static std::shared_ptr<PopupMissingCredit> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                      const mv::TablePtr& params);

    std::string shopDataPath;
    std::shared_ptr<platform::DisplayObject> box, title, question;
    std::shared_ptr<mvlibrary::PushButton> closeButton, shopButton;

    explicit PopupMissingCredit(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : PopupBase(stack) {}

private:
    void build(platform::Engine& engine, const std::string& credit);
    void getMore();
};

}  // namespace game
