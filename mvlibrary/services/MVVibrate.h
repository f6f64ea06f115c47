#pragma once
// Vibration: vibrates the device unless the player switched it off (setting "kMVVibrateEnabled", a
// missing key counting as on, read when the module loads).

#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVVibrate final : public mv::Object {
public:
    static constexpr std::string_view kMVVibrateEnabled = "kMVVibrateEnabled";

    explicit MVVibrate(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVVibrate"; }
    static std::shared_ptr<MVVibrate> of(platform::Engine& engine);

    // Reads the switch (missing: on), holds it and answers it.
    bool init();
    bool getEnabled() const { return enabled_; }
    // Writes the switch (saving the settings) when it changes or when forced.
    void setEnabled(bool enabled, bool force = false);
    void vibrate();

private:
    platform::Engine& engine_;
    bool enabled_ = true;
};

}  // namespace mvlibrary
