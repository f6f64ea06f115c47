#pragma once
// The item-selection scene ("Screens.ScreenSelectItem.ScreenSelectItem"), opened by a pre-game slot's
// Change with the scene parameters {cells, initialFocus}: its create makes one content stack and
// pushes the selection content with those parameters; while it is the current scene
// "kScreenSelectItemBack" (a page's Select) stops the stack and leads back to the pre-game scene,
// which is built anew; its destroy posts "kContentSelectItemStopObjects". Loading it preloads the
// general and the game sound groups. The same folder holds its signal names
// (ContentSelectItemConstants) and its style sheet (ContentSelectItemStylesheet).

#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Scenes.h"

#include <memory>

namespace game {

inline constexpr std::string_view kScreenSelectItemBack = "kScreenSelectItemBack";
inline constexpr std::string_view kContentSelectItemPauseObjects = "kContentSelectItemPauseObjects";
inline constexpr std::string_view kContentSelectItemResumeObjects = "kContentSelectItemResumeObjects";
inline constexpr std::string_view kContentSelectItemStopObjects = "kContentSelectItemStopObjects";

class ScreenSelectItem final : public platform::Scene {
public:
    std::shared_ptr<mvlibrary::MVContentStack> contentStack;
    mv::Value screenListener;
};

}  // namespace game
