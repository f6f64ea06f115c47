#pragma once
// The game-network service (leaderboards and achievements) as the desktop stands it in: a double
// that answers a start with a login event, answers unlock requests, and records what was asked of
// it (unlocks, score reports, screens shown). Answers come on a later poll of the queue it was given,
// as a real network's do. Tests steer whether a player is logged in and whether unlocks succeed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class GameNetwork {
public:
    using Post = std::function<void(std::function<void()>)>;

    struct Unlock {
        std::string identifier;
        double percentComplete = 0;
        bool showBanner = false;
    };
    struct Score {
        std::string leaderboard;
        double value = 0;
    };
    struct Shown {
        std::string screen;       // "achievements" or "leaderboards"
        std::string leaderboard;  // empty: the plain screen
        std::string timeScope;
    };

    // `post` queues an answer for a later poll; without one answers come at once.
    explicit GameNetwork(Post post = {}) : post_(std::move(post)) {}

    // Starts the network; `onLogin(loggedIn)` follows.
    void init(std::function<void(bool loggedIn)> onLogin);
    bool started() const { return started_; }
    void unlockAchievement(const Unlock& unlock, std::function<void(bool succeeded)> answer);
    void reportScore(const Score& score) { scores_.push_back(score); }
    void show(const Shown& shown) { shown_.push_back(shown); }

    // What the double answers, read when the answer is given.
    void setLoggedIn(bool loggedIn) { answers_->loggedIn = loggedIn; }
    void setUnlocksSucceed(bool succeed) { answers_->unlocksSucceed = succeed; }

    const std::vector<Unlock>& unlocks() const { return unlocks_; }
    const std::vector<Score>& scores() const { return scores_; }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    void answer(std::function<void()> call);

    Post post_;
    bool started_ = false;
    struct Answers {
        bool loggedIn = true;
        bool unlocksSucceed = true;
    };
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    std::vector<Unlock> unlocks_;
    std::vector<Score> scores_;
    std::vector<Shown> shown_;
};

}  // namespace platform
