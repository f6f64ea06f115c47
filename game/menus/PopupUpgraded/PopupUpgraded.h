#pragma once
// The upgraded popup ("Screens.PopupUpgraded.PopupUpgraded"): congratulates the player when an
// upgrade has turned a chopper into a new model — the new model's icon on its monitor with its hit
// points, "Your <old name>", "has become a(n)" and the new name, and "Ok!", which closes it silently.
// A popup of the popup base, opened above a dimming layer on the pre-game stack and following the
// pre-game content's pause, resume and stop signals.
//
// Texts are squeezed to their width (150 units the description, 160 the name), never wrapped; the
// new name stands 13 units below the description's bottom edge.

#include "game/common/PopupBase/PopupBase.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"

#include <memory>

namespace game {

class PopupUpgraded final : public PopupBase {
public:
    std::string_view typeName() const override { return "PopupUpgraded"; }

    // params: {oldAssets, assets (model keys), normalHp (1 when absent)}.
    static std::shared_ptr<PopupUpgraded> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                 const mv::TablePtr& params);

    std::shared_ptr<platform::Group> description, newName;
    std::shared_ptr<platform::DisplayObject> icon, hitPoints;
    std::shared_ptr<mvlibrary::PushButton> closeButton;

    explicit PopupUpgraded(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : PopupBase(stack) {}

private:
    void build(platform::Engine& engine, const mv::TablePtr& params);
};

}  // namespace game
