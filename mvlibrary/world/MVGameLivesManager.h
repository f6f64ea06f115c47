#pragma once
// The lives manager: a count of lives kept between `minLives` and `maxLives`, every change of it and
// every setting that ends at the minimum announced as the program-wide runtime event "lives"
// {name, target, lives, initialLives, phase = "changed" (with `increased`) or "ended"}.
//
// Options of `create`: `lives` (1, the initial count), `maxLives` (no bound), `minLives` (0). Loading
// the module sets the globals kLivesEvent, kLivesEventPhaseChanged and kLivesEventPhaseEnded.

#include "platform/core/Value.h"

#include <limits>
#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kLivesEvent = "lives";
inline constexpr std::string_view kLivesEventPhaseChanged = "changed";
inline constexpr std::string_view kLivesEventPhaseEnded = "ended";

class MVGameLivesManager final : public mv::Object {
public:
    explicit MVGameLivesManager(platform::Engine& engine) : engine_(engine) {}
    // Sets the initial count once through setLives, so a manager made at its minimum announces
    // "ended" at once and one made outside its bounds is brought inside them.
    static std::shared_ptr<MVGameLivesManager> create(platform::Engine& engine,
                                                      const mv::TablePtr& options = nullptr);
    std::string_view typeName() const override { return "MVGameLivesManager"; }

    void setLives(double value);
    void increaseLives(double amount = 1) { setLives(lives + amount); }
    void decreaseLives(double amount = 1) { setLives(lives - amount); }
    void resetLives() { setLives(initialLives); }

    double initialLives = 1;
    double lives = 1;
    double maxLives = std::numeric_limits<double>::infinity();
    double minLives = 0;

private:
    void send(std::string_view phase, const mv::Value& increased);
    platform::Engine& engine_;
};

using MVGameLivesManagerPtr = std::shared_ptr<MVGameLivesManager>;

}  // namespace mvlibrary
