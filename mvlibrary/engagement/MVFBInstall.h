#pragma once
// The social network's install report: hands the application id of MVFBConfig to the native
// extension module "MVNFacebook", which reports the game's installation to the network. Without
// that native module it says so once when it loads and reports nothing.

#include "platform/core/Value.h"

#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVFBInstall final : public mv::Object {
public:
    static constexpr std::string_view kNativeModule = "MVNFacebook";

    explicit MVFBInstall(platform::Engine& engine);
    std::string_view typeName() const override { return "MVFBInstall"; }

    // Passes the application id (none when there is no configuration) to the native module.
    void registerInstall();

private:
    platform::Engine& engine_;
    mv::TablePtr native_;
};

}  // namespace mvlibrary
