#pragma once
// Install registration: announces the installation to the maker once, by one HTTP GET to the
// store's registration address; any answer marks it registered (setting "kMVRegistered"), a failed
// request is tried again at the next launch.

#include "platform/core/Value.h"

#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVRegister final : public mv::Object {
public:
    static constexpr const char* kRegisteredKey = "kMVRegistered";

    explicit MVRegister(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVRegister"; }

    static std::shared_ptr<MVRegister> of(platform::Engine& engine);

    // The once-per-launch call of the start-up (the library's `register`).
    void registerInstall();
    // The build's store's address of the configuration record; empty when there is none. A missing
    // record is a programming error.
    std::string registerUrl() const;

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
