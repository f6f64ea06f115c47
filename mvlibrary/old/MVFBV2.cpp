/*
 * Builds the option record that turns the shared MVFB client into its second version and registers
 * the module that runs it. Loading the module requires MVTimer first, then constructs one MVFB
 * from the engine and the options of fbSecondVersion.
 */
#include "mvlibrary/old/MVFBV2.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <memory>

namespace mvlibrary {

FBVersion fbSecondVersion() {
    // Two permission sets are shared by several operations: postToWall and both dialogs need
    // publish_stream, while the score operations and deleteRequest need publish_actions.
    const std::vector<std::string> publishStream{"basic_info", "publish_stream"};
    const std::vector<std::string> publishActions{"basic_info", "publish_actions"};
    FBVersion v;
    v.loginPermissions = {"basic_info", "user_likes", "friends_likes", "publish_stream", "publish_actions"};
    v.initialLoginPermissions = {"basic_info"};
    v.permissionsTable = {
        {"getUserInfo", {"basic_info"}},
        {"getUserFriends", {"basic_info", "user_friends"}},
        {"postPhotoToUserAlbum", {"basic_info", "photo_upload"}},
        {"postToWall", publishStream},
        {"showDialog", publishStream},
        {"showMessageDialog", publishStream},
        {"setScore", publishActions},
        {"deleteScore", publishActions},
        {"deleteRequest", publishActions},
    };
    v.permissionsAsRecord = true;
    v.activityIndicator = false;
    v.permissionLogins = 2;
    v.failWhenPermissionsMissing = true;
    v.hitsWhenCalled = true;
    v.callbackAfterNext = true;
    v.matchEventType = false;
    v.labelledErrorHits = false;
    return v;
}

namespace {

// data() ends in a null character here because the view covers a whole string literal; a view of
// part of a string would not.
const platform::RegisterModule registration(kMVFBV2ModuleName.data(), [](platform::Engine& engine) {
    requireLibrary(engine, "MVTimer");
    return mv::Value(std::make_shared<MVFB>(engine, fbSecondVersion()));
});

}  // namespace

}  // namespace mvlibrary
