#pragma once
// Reachability: one HTTP GET of the service address when the module loads (an empty address is an
// unreachable host, and nothing is sent) decides for the rest of the run whether the network is
// reachable (the global `internet`), and runs the callbacks that waited for the answer, newest
// first. Also the web popup, drawn as a plain rectangle under the global `simulator`.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVInternet final : public mv::Object {
public:
    using Callback = std::function<void()>;

    explicit MVInternet(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVInternet"; }
    static std::shared_ptr<MVInternet> of(platform::Engine& engine);

    // Sends the one check (or answers unreachable at once without an address).
    void check();
    // Known reachable: yes() and true; known unreachable: no() and false; no answer yet: the pair
    // waits and nothing is answered.
    std::optional<bool> executeIfInternet(Callback yes, Callback no);
    std::optional<bool> reachable() const { return reachable_; }

    // The web popup: a filled rectangle of that place and size under `simulator`, the native panel
    // otherwise; cancel removes whichever is shown.
    void showWebPopup(double x, double y, double width, double height, const std::string& url);
    void cancelWebPopup();
    const std::shared_ptr<platform::Rect>& simulatedPopup() const { return simulated_; }

private:
    void answer(bool reachable);

    platform::Engine& engine_;
    std::optional<bool> reachable_;
    std::vector<std::pair<Callback, Callback>> waiting_;
    std::shared_ptr<platform::Rect> simulated_;
    std::optional<std::int64_t> panel_;
};

}  // namespace mvlibrary
