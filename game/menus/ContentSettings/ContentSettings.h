#pragma once
// The settings screen ("Screens.ContentSettings.ContentSettings"), opened over the home content on
// its stack: on the menu pattern, a box with the check boxes "Music", "Sound" and "Alerts", the
// social-network row (FacebookConnector, "Screens.ContentSettings.FacebookConnector") and "Restore
// Purchases"; the home button at the bottom left closes it. Every switch acts and is saved at once,
// through the component that owns it (the audio player, the reminders); each box shows the stored
// value when the screen is built.
//
// It fades in and out through fades of 200 + 200 ms, with the stack locked while it is not yet shown
// or already leaving, so two quick presses of the home button close it once. A modal blocker keeps
// touches from the home screen beneath; it takes no back key, so the home screen's back key quits.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace game {

// The social row: the login/logout button with its label, and the player's name once known.
class FacebookConnector final : public platform::Group, public mvlibrary::GameObject {
public:
    std::string_view typeName() const override { return "FacebookConnector"; }
    static std::shared_ptr<FacebookConnector> create(platform::Engine& engine,
                                                     const mv::TablePtr& stylesheet);

    std::shared_ptr<mvlibrary::StateButton> connectButton;
    std::shared_ptr<mvlibrary::ShadowText> connectButtonText;
    std::shared_ptr<mvlibrary::ShadowText> userName;  // made by the first user information

    void onLoggedIn(const mv::Value& state);
    void onUserInfo(const mv::Value& info);

    explicit FacebookConnector(platform::Engine& engine) : engine_(engine) {}

private:
    void start();
    void stop();
    platform::Engine& engine_;
    mv::TablePtr stylesheet_;
    mv::TablePtr facebookServiceListener_;
};

class ContentSettings final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentSettings"; }
    static std::shared_ptr<ContentSettings> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                   const mv::TablePtr& params);
    void finish(mv::Args args = {}) override;

    struct Row {
        std::shared_ptr<platform::Group> group;
        std::shared_ptr<mvlibrary::StateButton> button;
    };
    Row bgmGroup, sfxGroup, notificationGroup;
    std::shared_ptr<FacebookConnector> facebookConnector;
    std::shared_ptr<mvlibrary::PushButton> restoreButton, homeButton;

    explicit ContentSettings(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void build(platform::Engine& engine);
    Row checkBox(platform::Engine& engine, const std::string& label, double y, bool state,
                 std::function<void(bool)> changed);
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    platform::Engine* engine_ = nullptr;
    mv::TablePtr sheet_;
};

}  // namespace game
