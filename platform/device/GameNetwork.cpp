/*
 * Records each unlock request and passes login and unlock answers through one helper, which queues
 * them or calls at once.
 */
#include "platform/device/GameNetwork.h"

namespace platform {

void GameNetwork::answer(std::function<void()> call) {
    if (post_)
        post_(std::move(call));
    else
        call();
}

void GameNetwork::init(std::function<void(bool loggedIn)> onLogin) {
    started_ = true;
    // The closure shares ownership of the answers, so a queued call reads their latest values and
    // does not need the GameNetwork to be alive.
    if (onLogin) answer([onLogin = std::move(onLogin), a = answers_] { onLogin(a->loggedIn); });
}

void GameNetwork::unlockAchievement(const Unlock& unlock, std::function<void(bool succeeded)> done) {
    unlocks_.push_back(unlock);
    if (done) answer([done = std::move(done), a = answers_] { done(a->unlocksSucceed); });
}

}  // namespace platform
