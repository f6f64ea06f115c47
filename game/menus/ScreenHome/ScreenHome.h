#pragma once
// The home scene ("Screens.ScreenHome.ScreenHome"): its create makes one content stack in the view,
// starts it and pushes the home content; leaving the scene stops the title's helicopter loop, and its
// destroy stops the stack with whatever it holds. Loading it preloads the general and the game
// sound groups.

#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Scenes.h"

#include <memory>

namespace game {

class ScreenHome final : public platform::Scene {
public:
    std::shared_ptr<mvlibrary::MVContentStack> contentStack;
};

}  // namespace game
