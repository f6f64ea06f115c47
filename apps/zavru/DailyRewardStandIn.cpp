/*
 * Runs one daily reward manager and ties it to the engine through two listeners: the reward signal
 * rewrites an optional label from the manager's data, and releasing the d key makes a claim. The
 * manager is started before the label is first filled, because that first fill reads its data
 * directly instead of waiting for a signal.
 */
#include "DailyRewardStandIn.h"

#include "game/data/DailyRewardManager.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"

#include <memory>
#include <string>

namespace zavru {

void startDailyRewardStandIn(platform::Engine& engine, bool label) {
    const mv::TablePtr config =
        mvlibrary::require(engine, std::string(game::kDailyRewardConfigModule)).tableOr(nullptr);
    const auto manager = game::DailyRewardManager::create(engine, config);
    manager->gameObject_start();

    std::shared_ptr<platform::Text> text;
    if (label) {
        platform::TextOptions options;
        options.fontSize = 12;
        options.x = 240;
        options.y = 90;
        text = engine.display().newText(options);
        text->setFillColor(1, 1, 0.6);
    }
    // Both captures are weak, so this closure keeps neither object alive. Without a label weakText
    // is empty, the lock fails and each signal is ignored, which lets the listener be registered
    // in both cases.
    auto refresh = [weakText = std::weak_ptr<platform::Text>(text), weak = std::weak_ptr(manager)] {
        const auto t = weakText.lock();
        const auto m = weak.lock();
        if (!t || !m) return;
        const mv::TablePtr data = m->getData();
        // The cast matters: std::to_string on a double would show day 3 as 3.000000.
        const std::string day = std::to_string(static_cast<int>(data->number("day", 1)));
        t->setText(data->get("active") == mv::Value(true) ? "Daily reward of day " + day + ": press D"
                                                          : "Daily reward of day " + day + " comes tomorrow");
    };
    refresh();
    mvlibrary::NotificationCentre::defaultCentre(engine)->registerListener(
        std::string(game::kDailyRewardSignal), mv::Value([refresh](mv::Args) { refresh(); }));
    // The listener holds the manager for the run.
    engine.runtime().addEventListener("key", mv::Value([manager](mv::Args a) -> mv::Value {
                                          const mv::TablePtr e = mv::arg(a, 0).tableOr(nullptr);
                                          // Reacting to the release alone gives one claim per key
                                          // press.
                                          if (!e || e->string("phase") != "up" || e->string("keyName") != "d")
                                              return false;
                                          (void)manager->claim();
                                          return true;
                                      }));
}

}  // namespace zavru
