// The whole loop in the real program, headless, from fresh documents at 960 x 640, seed 1: the first
// play's tutorial and run, a revive for the starting gem, the second offer's "Not enough gems." and
// the gem shop, the results, then the pre-game screen with the daily reward, the coin shop, a
// chopper upgrade, the chopper selection, a run left by pause and Quit, and Back to the home screen.
// The player's touches are the committed script tests/e2e/scripts/loop.json: the revive script's
// touches up to the second offer, then taps on the middles of what is on screen, written by the
// recorder below. The replay looks at each step just before its tap, takes a picture there, and
// checks the documents afterwards.

#include "game/app/EntrySequence.h"
#include "game/common/ContentShop/ContentShop.h"
#include "game/common/PopupMissingCredit/PopupMissingCredit.h"
#include "game/data/GameItemsData.h"
#include "game/menus/PopupDailyReward/PopupDailyReward.h"
#include "game/menus/PopupUpgraded/PopupUpgraded.h"
#include "game/menus/ScreenHome/ScreenHome.h"
#include "game/menus/ScreenPreGame/CellPreGameItem.h"
#include "game/menus/ScreenPreGame/ContentPreGame.h"
#include "game/menus/ScreenPreGame/ScreenPreGame.h"
#include "game/menus/ScreenSelectItem/ContentSelectItem.h"
#include "game/menus/ScreenSelectItem/ScreenSelectItem.h"
#include "game/run/Game.h"
#include "game/run/ScreenGame.h"
#include "game/run/end/ContentGameOverLevelWin.h"
#include "game/run/end/ContentLevelUp.h"
#include "game/run/end/PopupPause.h"
#include "game/run/end/PopupRevive.h"
#include "game/run/end/RunSettlement.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The recorder compares its result with this file and the replay plays it, so both tests depend on
// its exact contents.
constexpr const char* kLoop = ZAVRU_SOURCE_DIR "/tests/e2e/scripts/loop.json";
// Only the recorder reads this one. Its early touches are already part of loop.json, so a change
// here shows up only after recording again.
constexpr const char* kRevive = ZAVRU_SOURCE_DIR "/tests/e2e/scripts/revive.json";
// The revive script's touches before its answer to the second offer; the loop goes on from there.
constexpr double kReviveScriptUntil = 2140;
// Frames a screen, popup or overlay is given to arrive before it is touched.
constexpr std::uint64_t kSettle = 45;
// Frames between a tap's "began" and its "ended". The recorder looks at no further step while the
// touch is held.
constexpr std::uint64_t kTapLength = 4;
// Passed as --frames to the in-process runs and to the separate program alike. The whole loop,
// home screen included, has to fit in it.
constexpr std::uint64_t kFrames = 9000;

// A touch position in the coordinates that contentBounds() gives and Input::touch() takes.
struct Point {
    double x = 0, y = 0;
};

// Rounds to whole numbers because touchEvent writes integers: the live touch and the scripted one
// must land on the same spot. Bounds from 100 to 141 have their middle at 120.5, which becomes
// 121.
Point centre(const platform::DisplayObject& o) {
    const auto b = o.contentBounds();
    return {std::round((b.xMin + b.xMax) / 2), std::round((b.yMin + b.yMax) / 2)};
}

// Null when the current scene is of another type, so callers use it both to test for a scene and
// to reach its members.
template <class Scene>
std::shared_ptr<Scene> sceneAs(platform::Engine& engine) {
    return std::dynamic_pointer_cast<Scene>(engine.scenes().currentScene());
}

// Each of these scenes holds its own contentStack, so each type has to be tried in turn. In
// another scene, as during a change of scenes, the answer is null, and top() and find() pass that
// on as "nothing there".
std::shared_ptr<mvlibrary::MVContentStack> stackOf(platform::Engine& engine) {
    if (const auto s = sceneAs<game::run::ScreenGame>(engine)) return s->contentStack;
    if (const auto s = sceneAs<game::ScreenPreGame>(engine)) return s->contentStack;
    if (const auto s = sceneAs<game::ScreenSelectItem>(engine)) return s->contentStack;
    if (const auto s = sceneAs<game::ScreenHome>(engine)) return s->contentStack;
    return nullptr;
}

// Null both for a scene without a known stack and for an empty stack, so the `ready` checks can
// run on any frame.
std::shared_ptr<platform::DisplayObject> top(platform::Engine& engine) {
    const auto stack = stackOf(engine);
    return stack && stack->count() > 0 ? stack->peekContent() : nullptr;
}

// Stricter than find(): a popup lying over the content makes this null. The steps use it where the
// content must be uncovered to receive the tap.
template <class Content>
std::shared_ptr<Content> topAs(platform::Engine& engine) {
    return std::dynamic_pointer_cast<Content>(top(engine));
}

// The first content of the kind in the current scene's stack, from the top.
template <class Content>
std::shared_ptr<Content> find(platform::Engine& engine) {
    const auto stack = stackOf(engine);
    // Offsets go down from the top: 0 is the top content, -1 the one below it. A null stack ends
    // the loop before its first turn.
    for (std::size_t i = 0; stack && i < stack->count(); ++i)
        if (auto c = std::dynamic_pointer_cast<Content>(stack->peekContent(-static_cast<int>(i)))) return c;
    return nullptr;
}

// Walks the tree depth first in child order and joins the texts with "|", so a title and a
// question come out as "title|question". Hidden children are skipped with all they contain, but
// the visibility of the object passed in is not tested.
void collectTexts(const platform::DisplayObject& object, std::string& out) {
    if (const auto* t = dynamic_cast<const mvlibrary::ShadowText*>(&object)) {
        out += (out.empty() ? "" : "|") + t->text();
        // A ShadowText counts as one text, so whatever it is built from is not searched and cannot
        // add the same words again.
        return;
    }
    if (const auto* g = dynamic_cast<const platform::Group*>(&object))
        for (const auto& c : g->children())
            if (c->isVisible) collectTexts(*c, out);
}
// A null object gives an empty string, so `look` functions can pass on members without testing
// them first.
std::string textsOf(const std::shared_ptr<platform::DisplayObject>& object) {
    std::string out;
    if (object) collectTexts(*object, out);
    return out;
}

// The live balance, not the saved one. The test compares it with the button's label and with the
// credits file to see that the three agree.
double coins(platform::Engine& e) {
    return mvlibrary::MVCredits::of(e)->getCredits("kCreditSoftCurrency");
}
double gems(platform::Engine& e) {
    return mvlibrary::MVCredits::of(e)->getCredits("kCreditHardCurrency");
}

// Cell 1 is the middle one of the three slots, the one titled CHOPPER in the "pregame" check. It
// searches the whole stack, so it also answers while a popup covers the pre-game content. Null if
// the cell is absent or of another kind.
std::shared_ptr<game::CellPreGameItem> chopperSlot(platform::Engine& e) {
    const auto c = find<game::ContentPreGame>(e);
    return c && c->cells.size() > 1 ? std::dynamic_pointer_cast<game::CellPreGameItem>(c->cells[1]) : nullptr;
}

// Finds the centred page by asking its parent group for its index, since the table view hands back
// the item and not its position. "none" stands for no selection content, no focused item or a
// parent of another type.
std::string focusedPage(platform::Engine& e) {
    const auto c = find<game::ContentSelectItem>(e);
    const auto page = c ? c->tableView->getFocusedItem() : nullptr;
    const auto* items = page ? dynamic_cast<const mvlibrary::ScrollItemsGroup*>(page->parent()) : nullptr;
    return items ? std::to_string(items->indexOf(*page).value_or(0)) : std::string("none");
}

// The pre-game content, on top and its fade-in over.
bool preGameReady(platform::Engine& e) {
    const auto c = topAs<game::ContentPreGame>(e);
    return c && c->active();
}

// One tap of the loop: when `ready` holds (for kSettle frames), the recorder taps `target`; the
// replay looks at the frame before that tap with `look`, which answers what it saw.
struct Step {
    // Also the key in Replay::looked and Replay::files and the picture's file name, so it must be
    // unique and usable in a path.
    const char* name;
    // Asked by the recorder only. The replay trusts the frame numbers in the script and never
    // waits for it.
    std::function<bool(platform::Engine&)> ready;
    // Called in the same frame in which `ready` has just returned true, which is why targets
    // dereference the popup or content that `ready` found.
    std::function<Point(platform::Engine&)> target;
    // Runs in the replay, where a changed game may show something else at that frame. Answers such
    // as "no popup" turn this into a readable failed comparison instead of a null dereference.
    std::function<std::string(platform::Engine&)> look;
};

// The order is the contract with loop.json: the replay pairs the first tap after the revive
// script's part with the first step, the second with the second, and so on. Adding, removing or
// moving a step therefore needs a new recording. Each call builds a fresh list.
std::vector<Step> steps() {
    using E = platform::Engine;
    // For steps with nothing to compare. They still get their picture, their copies of the
    // documents and their place in the step count.
    const auto noLook = [](E&) { return std::string(); };
    return {
        {"second-offer-yes",
         [](E& e) {
             const auto r = topAs<game::run::PopupRevive>(e);
             return r && r->active();
         },
         [](E& e) { return centre(*topAs<game::run::PopupRevive>(e)->frame.greenButton); },
         [](E& e) {
             const auto r = topAs<game::run::PopupRevive>(e);
             // Puts the balance beside the price of this very offer, so one string shows that the
             // gems do not cover it: "gems 0 price 2".
             return r ? "gems " + std::to_string(static_cast<int>(gems(e))) + " price " +
                            std::to_string(static_cast<int>(game::run::revivePrice(e, r->product)))
                      : std::string("no offer");
         }},
        {"not-enough-gems",
         [](E& e) {
             const auto p = topAs<game::PopupMissingCredit>(e);
             return p && p->active();
         },
         [](E& e) { return centre(*topAs<game::PopupMissingCredit>(e)->shopButton); },
         [](E& e) {
             const auto p = topAs<game::PopupMissingCredit>(e);
             return p ? textsOf(p->title) + "|" + textsOf(p->question) : std::string("no popup");
         }},
        {"gem-shop",
         [](E& e) {
             const auto s = topAs<game::ContentShop>(e);
             return s && s->active();
         },
         [](E& e) { return centre(*topAs<game::ContentShop>(e)->closeButton); },
         [](E& e) {
             const auto s = topAs<game::ContentShop>(e);
             return s ? std::to_string(s->cells.size()) + " rows" : std::string("no shop");
         }},
        {"second-offer-no",
         [](E& e) {
             // The offer has to be on top again, which happens only once the shop and the "Not
             // enough gems." popup are gone. This makes the step a check of the way back as well.
             const auto r = topAs<game::run::PopupRevive>(e);
             return r && r->active();
         },
         [](E& e) { return centre(*topAs<game::run::PopupRevive>(e)->frame.redButton); },
         [](E& e) { return std::string(topAs<game::run::PopupRevive>(e) ? "offer" : "no offer"); }},
        {"level-up",
         [](E& e) {
             const auto o = topAs<game::run::ContentLevelUp>(e);
             return o && o->active();
         },
         [](E& e) { return centre(*topAs<game::run::ContentLevelUp>(e)->okButton); }, noLook},
        {"results-ok",
         [](E& e) {
             // Uses find() because the results need not be the top content. The button must be
             // visible and fully opaque, and no level-up content may remain in the stack, or the
             // tap could go to the wrong layer.
             const auto r = find<game::run::ContentGameOverLevelWin>(e);
             return r && r->okButton->isVisible && r->okButton->alpha >= 1 &&
                    !find<game::run::ContentLevelUp>(e);
         },
         [](E& e) { return centre(*find<game::run::ContentGameOverLevelWin>(e)->okButton); },
         [](E& e) {
             const auto r = find<game::run::ContentGameOverLevelWin>(e);
             return r ? textsOf(r->okText) : std::string("no results");
         }},
        {"pregame", preGameReady,
         [](E& e) { return centre(*topAs<game::ContentPreGame>(e)->dailyRewardButton); },
         [](E& e) {
             const auto c = find<game::ContentPreGame>(e);
             if (!c) return std::string("no pre-game");
             std::string titles;
             // Each title is followed by a space, so the three slots run straight into the next
             // word: "WEAPON CHOPPER ORBITOID marker 1 coins ...".
             for (const auto& cell : c->cells)
                 if (const auto slot = std::dynamic_pointer_cast<game::CellPreGameItem>(cell))
                     titles += textsOf(slot->title) + " ";
             // The flag prints as 1 or 0. The balances are taken from the button labels, so the
             // test compares what the player sees with what the file holds.
             return titles + "marker " + std::to_string(c->newDailyRewardMarker->isVisible) + " coins " +
                    c->softCurrencyButton->button()->getLabel() + " gems " +
                    c->hardCurrencyButton->button()->getLabel();
         }},
        {"daily-claimed",
         [](E& e) {
             const auto p = topAs<game::PopupDailyReward>(e);
             // Waits for the button to be fully faded in and not just for the popup: the reward's
             // blinks come first, while the button's alpha is still 0.
             return p && p->backButton->isVisible && p->backButton->alpha >= 1;
         },
         [](E& e) { return centre(*topAs<game::PopupDailyReward>(e)->backButton); },
         [](E& e) {
             const auto p = topAs<game::PopupDailyReward>(e);
             return p ? textsOf(p->backButtonText) : std::string("no popup");
         }},
        {"coin-button", preGameReady,
         [](E& e) { return centre(*topAs<game::ContentPreGame>(e)->softCurrencyButton); },
         [](E& e) { return std::to_string(find<game::ContentPreGame>(e)->newDailyRewardMarker->isVisible); }},
        {"coin-shop-buy",
         [](E& e) {
             const auto s = topAs<game::ContentShop>(e);
             // The next step has the same condition. They stay apart because the recorder starts
             // counting kSettle again after each tap, which gives the purchase time to arrive
             // before the shop is closed.
             return s && s->active();
         },
         [](E& e) {
             const auto s = topAs<game::ContentShop>(e);
             // The first row is the one bought, and the test counts on its 40000 coins. A new
             // order of the rows would change the expected balance.
             return centre(*std::dynamic_pointer_cast<game::ContentShopCell>(s->cells.front())->buyButton);
         },
         [](E& e) {
             const auto s = topAs<game::ContentShop>(e);
             return s ? std::to_string(s->cells.size()) + " rows" : std::string("no shop");
         }},
        {"coin-shop-close",
         [](E& e) {
             const auto s = topAs<game::ContentShop>(e);
             return s && s->active();
         },
         [](E& e) { return centre(*topAs<game::ContentShop>(e)->closeButton); },
         [](E& e) {
             const auto c = find<game::ContentPreGame>(e);
             // The live balance and the label on the pre-game button under the shop, side by side.
             // After the purchase both must be the same number.
             return std::to_string(static_cast<long long>(coins(e))) + " " +
                    (c ? c->softCurrencyButton->button()->getLabel() : std::string("-"));
         }},
        {"upgrade", preGameReady, [](E& e) { return centre(*chopperSlot(e)->upgradeButton); },
         [](E& e) {
             const auto slot = chopperSlot(e);
             // Name and level together, so the same format serves before and after the upgrade:
             // "Red Stormer 1" here, "Red Cyclone 2" in the "change" step.
             return slot ? textsOf(slot->itemNameText) + " " + std::to_string(slot->upgradeBar->level())
                         : std::string("no slot");
         }},
        {"upgraded",
         [](E& e) {
             const auto p = topAs<game::PopupUpgraded>(e);
             return p && p->active();
         },
         [](E& e) { return centre(*topAs<game::PopupUpgraded>(e)->closeButton); },
         [](E& e) {
             const auto p = topAs<game::PopupUpgraded>(e);
             // Takes every visible text of the popup in one string. The test looks for its lines
             // one by one, so their order and any other texts do not matter.
             return p ? textsOf(p) : std::string("no popup");
         }},
        {"change", preGameReady, [](E& e) { return centre(*chopperSlot(e)->changeControl); },
         [](E& e) {
             const auto slot = chopperSlot(e);
             return slot ? textsOf(slot->itemNameText) + " " + std::to_string(slot->upgradeBar->level())
                         : std::string("no slot");
         }},
        {"select-right",
         [](E& e) {
             const auto c = topAs<game::ContentSelectItem>(e);
             return c && c->active();
         },
         [](E& e) { return centre(*topAs<game::ContentSelectItem>(e)->navigateRightButton); },
         [](E& e) {
             const auto c = find<game::ContentSelectItem>(e);
             // The page, then one digit for each arrow, left first: "1 01" is page 1 with the left
             // arrow hidden and the right one shown.
             return c ? focusedPage(e) + " " + std::to_string(c->navigateLeftButton->alpha > 0) +
                            std::to_string(c->navigateRightButton->alpha > 0)
                      : std::string("no selection");
         }},
        {"select-left",
         [](E& e) {
             const auto c = topAs<game::ContentSelectItem>(e);
             // The left arrow is hidden on the first page shown, so its full opacity tells that
             // the scroll to the right has taken effect.
             return c && c->navigateLeftButton->alpha >= 1;
         },
         [](E& e) { return centre(*topAs<game::ContentSelectItem>(e)->navigateLeftButton); },
         [](E& e) { return focusedPage(e); }},
        {"select",
         [](E& e) {
             const auto c = topAs<game::ContentSelectItem>(e);
             // The reverse of the step before: with the left arrow faded out again, the selection
             // is back on the equipped chopper's page.
             return c && c->navigateLeftButton->alpha <= 0;
         },
         // Select sits under the centred page's picture.
         [](E&) {
             // A fixed point, not the middle of an object. If the layout moves, this has to be
             // changed by hand before recording again.
             return Point{240, 292};
         },
         [](E& e) { return focusedPage(e); }},
        {"play", preGameReady, [](E& e) { return centre(*topAs<game::ContentPreGame>(e)->playButton); },
         [](E& e) { return std::to_string(static_cast<long long>(coins(e))); }},
        {"first-touch",
         [](E& e) {
             const auto s = sceneAs<game::run::ScreenGame>(e);
             // The player must exist and the game itself must be the top content, so the touch
             // goes to the run and not to something lying over it.
             return s && s->game && s->game->player && top(e) == s->game;
         },
         [](E&) {
             return Point{300, 200};
         },
         noLook},
        {"pause",
         [](E& e) {
             const auto s = sceneAs<game::run::ScreenGame>(e);
             // The HUD's button has to be visible and the game uncovered. Without the second test
             // a popup could take the tap meant for pause.
             return s && s->game && s->game->hud && s->game->hud->pauseButton->isVisible && top(e) == s->game;
         },
         [](E& e) { return centre(*sceneAs<game::run::ScreenGame>(e)->game->hud->pauseButton); }, noLook},
        {"quit",
         [](E& e) {
             const auto p = topAs<game::run::PopupPause>(e);
             return p && p->active();
         },
         [](E& e) { return centre(*topAs<game::run::PopupPause>(e)->frame.redButton); },
         [](E& e) {
             const auto p = topAs<game::run::PopupPause>(e);
             return p ? p->frame.title->text() + "|" + p->frame.redText->text() : std::string("no popup");
         }},
        {"back", preGameReady, [](E& e) { return centre(*topAs<game::ContentPreGame>(e)->backButton); },
         [](E& e) { return std::to_string(static_cast<long long>(coins(e))); }},
    };
}

// The cast to int loses nothing for points from centre(), which are already whole. The id is 1,
// the same as in the recorder's live touches, so that "began" and "ended" belong to one finger in
// the replay too.
std::string touchEvent(std::uint64_t frame, const char* phase, Point p) {
    return "{\"frame\": " + std::to_string(frame) + ", \"type\": \"touch\", \"phase\": \"" + phase +
           "\", \"x\": " + std::to_string(static_cast<int>(p.x)) +
           ", \"y\": " + std::to_string(static_cast<int>(p.y)) + ", \"id\": 1}";
}

// The revive script's touches before the second offer, one per line.
std::vector<std::string> reviveScriptStart() {
    // Stays empty if the file is missing or does not parse. The events are decoded and encoded
    // again, which gives each its own line whatever the layout of the source. The limit is
    // exclusive: an event at frame 2139 is kept, one at 2140 is dropped.
    std::vector<std::string> out;
    const auto committed = platform::files::read(kRevive);
    const auto events = committed ? mv::json::decode(*committed) : std::nullopt;
    if (events && events->isTable())
        for (const mv::Value& e : events->table()->items())
            if (e.table()->number("frame") < kReviveScriptUntil) out.push_back(mv::json::encode(e));
    return out;
}

std::optional<platform::CommandLine> options(const testing_support::TempDir& dir, const std::string& script) {
    // Named variables because the arguments below are string views: temporaries would be gone
    // before the parser reads them.
    const std::string documents = dir / "D", frames = std::to_string(kFrames);
    const std::vector<std::string_view> args = {"--headless", "--seed",  "1",       "--frames",
                                                frames,       "--size",  "960x640", "--documents",
                                                documents,    "--input", script};
    const auto parsed = platform::parseCommandLine(args);
    // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void. Callers
    // must therefore test the optional themselves.
    EXPECT_TRUE(parsed.options) << parsed.error;
    return parsed.options;
}

struct Recorded {
    // One frame for each step tapped, in the order of steps(), so a short list tells at which step
    // the recording got stuck.
    std::vector<std::uint64_t> tapFrames;
    std::string script;
    // True only if the home screen came up after the last step's tap.
    bool home = false;
};

// Plays the revive script's start, then each step's tap once it is ready; stops on the home screen.
Recorded record(const testing_support::TempDir& dir) {
    Recorded out;
    // Starts with the revive script's touches and grows with each live tap, so at the end it holds
    // the full script in frame order.
    std::vector<std::string> events = reviveScriptStart();
    {
        std::string start = "[\n";
        // The comma goes only between events, as JSON allows none after the last.
        for (std::size_t i = 0; i < events.size(); ++i)
            start += events[i] + (i + 1 < events.size() ? ",\n" : "\n");
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the run below opens it.
        std::ofstream(dir / "start.json") << start << "]\n";
    }
    const auto opts = options(dir, dir / "start.json");
    if (!opts) return out;
    const std::vector<Step> all = steps();
    std::size_t next = 0;
    // `readySince` is the first frame of the current unbroken ready stretch, `release` the frame
    // at which the held touch ends, `doneAt` the first frame on the home screen. Each is empty
    // when it does not apply.
    std::optional<std::uint64_t> readySince, release, doneAt;
    // Kept from "began" to "ended", so the touch is lifted where it was put down even if the
    // target has moved or gone.
    Point held;
    (void)platform::runProgram(*opts, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        // The frame number used for the live touch is the one written to the script.
        engine.addFrameStep(platform::FramePhase::Input, [&](double) {
            const std::uint64_t frame = engine.frameCount();
            // Up to here the touches come from start.json alone. A step that happened to be ready
            // earlier must not add a tap among them.
            if (frame < kReviveScriptUntil) return;
            if (release) {
                // A tap at frame 3000 is released at 3004. The return keeps the next step from
                // being examined before frame 3005.
                if (frame >= *release) {
                    engine.input().touch("ended", held.x, held.y, 1);
                    events.push_back(touchEvent(frame, "ended", held));
                    release.reset();
                }
                return;
            }
            if (next == all.size()) {
                if (sceneAs<game::ScreenHome>(engine)) {
                    out.home = true;
                    if (!doneAt) doneAt = frame;
                    // Gives the home screen a little more than kSettle frames before stopping:
                    // reached at frame 8000, the run quits at 8046.
                    if (frame > *doneAt + kSettle) engine.quit();
                }
                return;
            }
            if (!all[next].ready(engine)) {
                // One frame that is not ready starts the wait again, so something seen briefly
                // between two screens does not count.
                readySince.reset();
                return;
            }
            if (!readySince) readySince = frame;
            // With readySince at 3005 the tap comes at 3050. Together with the 4 frames of
            // holding, two taps are therefore at least 50 frames apart.
            if (frame < *readySince + kSettle) return;
            held = all[next].target(engine);
            engine.input().touch("began", held.x, held.y, 1);
            events.push_back(touchEvent(frame, "began", held));
            out.tapFrames.push_back(frame);
            release = frame + kTapLength;
            // The wait belongs to one step. Left set, it would let the next step tap without its
            // own kSettle frames.
            readySince.reset();
            ++next;
        });
    });
    // The two-space indent, the line breaks and the final newline all matter, because the test
    // compares this text byte for byte with the committed file.
    out.script = "[\n";
    for (std::size_t i = 0; i < events.size(); ++i)
        out.script += "  " + events[i] + (i + 1 < events.size() ? ",\n" : "\n");
    out.script += "]\n";
    return out;
}

// GoogleTest skips names starting with DISABLED_ unless run with --gtest_also_run_disabled_tests,
// so recording is something one asks for.
TEST(LoopProgram, DISABLED_RecordTheLoopScript) {
    const testing_support::TempDir dir;
    const Recorded r = record(dir);
    for (std::size_t i = 0; i < r.tapFrames.size(); ++i)
        std::printf("%s at %llu\n", steps()[i].name, static_cast<unsigned long long>(r.tapFrames[i]));
    // Fewer taps than steps means that some step never became ready. The last name printed above
    // is the one before it.
    EXPECT_EQ(r.tapFrames.size(), steps().size());
    EXPECT_TRUE(r.home);
    // ZAVRU_LOOP_SCRIPT_OUT=<file> writes the script there, to commit it after a change of the game.
    if (const char* out = std::getenv("ZAVRU_LOOP_SCRIPT_OUT")) std::ofstream(out) << r.script;
    const auto committed = platform::files::read(kLoop);
    ASSERT_TRUE(committed);
    EXPECT_EQ(*committed, r.script) << "regenerate tests/e2e/scripts/loop.json from this run";
}

struct Replay {
    std::map<std::string, std::string> looked;  // by step name
    std::map<std::string, std::string> files;   // documents read at a step, "<step> <file>"
    int dailyLitFrames = 0;                     // frames day 1's slot is lit before the claim
    bool dailyStarShown = false;
    // Counts the taps actually looked at, not those read from the script.
    std::size_t steps = 0;
    std::string sceneAtEnd;
};

// The scenes have no name to ask for here, so their types are tried in turn.
std::string sceneName(platform::Engine& e) {
    if (sceneAs<game::ScreenHome>(e)) return "home";
    if (sceneAs<game::ScreenPreGame>(e)) return "pregame";
    if (sceneAs<game::ScreenSelectItem>(e)) return "select";
    if (sceneAs<game::run::ScreenGame>(e)) return "game";
    return "other";
}

// The committed script, looked at the frame before each step's tap, with a picture there.
Replay replay(const testing_support::TempDir& dir) {
    Replay out;
    std::vector<std::uint64_t> taps;
    const auto committed = platform::files::read(kLoop);
    const auto events = committed ? mv::json::decode(*committed) : std::nullopt;
    // Takes only "began" events from frame 2140 on, the counterpart of the limit in
    // reviveScriptStart. A pair at 2200 and 2204 gives the single tap 2200, and the revive
    // script's own touches give none.
    if (events && events->isTable())
        for (const mv::Value& e : events->table()->items())
            if (e.table()->number("frame") >= kReviveScriptUntil && e.table()->string("phase") == "began")
                taps.push_back(static_cast<std::uint64_t>(e.table()->number("frame")));
    const std::vector<Step> all = steps();
    EXPECT_EQ(taps.size(), all.size()) << "regenerate tests/e2e/scripts/loop.json";
    // The program plays the touches from loop.json itself. The callback below only watches and
    // never sends input.
    const auto opts = options(dir, kLoop);
    if (!opts) return out;
    const std::string documents = dir / "D";
    // A file not yet written gives an empty text, which number() and encoded() then report as -1
    // and "none".
    const auto keep = [&documents](std::string_view file) {
        return platform::files::read(documents + "/" + std::string(file)).value_or("");
    };
    bool dailyShot = false;
    (void)platform::runProgram(*opts, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            const std::uint64_t frame = engine.frameCount();
            if (const auto daily = topAs<game::PopupDailyReward>(engine); daily && !daily->rewards.empty()) {
                const auto& day1 = daily->rewards.front();
                // The back button still fully transparent marks the time before the claim, when
                // day 1's background may be blinking.
                if (daily->backButton->alpha <= 0 && day1.bgOn->isVisible) {
                    ++out.dailyLitFrames;
                    if (!dailyShot) {
                        dailyShot = true;
                        // Drawn first, so that the picture shows the state just inspected.
                        engine.render();
                        (void)engine.screenshot(dir / "daily-lit.png");
                    }
                }
                // The star counts only once it is visible, beyond half its size and shown together
                // with the opaque back button, so one just starting to appear is not enough.
                for (const auto& star : day1.stars)
                    if (star->isVisible && star->alpha > 0 && star->xScale > 0.5 &&
                        daily->backButton->alpha >= 1)
                        out.dailyStarShown = true;
            }
            for (std::size_t i = 0; i < taps.size() && i < all.size(); ++i) {
                // A tap at frame 3000 is looked at in frame 2999, so what is seen is what the
                // player would tap on, before the touch changes anything.
                if (frame + 1 != taps[i]) continue;
                ++out.steps;
                out.looked[all[i].name] = all[i].look(engine);
                // Copied now because the game goes on writing these files; at the end only their
                // last state would be left.
                for (const char* file : {"MVCreditsFile.json", "MVSettingsFile.json"})
                    out.files[std::string(all[i].name) + " " + file] = keep(file);
                engine.render();
                (void)engine.screenshot(dir / (std::string(all[i].name) + ".png"));
            }
            // Overwritten on each frame, so after the run it holds the scene of the last one.
            out.sceneAtEnd = sceneName(engine);
        });
    });
    return out;
}

// -1 covers both an unreadable document and a missing key. Balances are not negative, so it cannot
// pass for one.
double number(const std::string& file, const char* key) {
    const auto doc = mv::json::decode(file);
    return doc && doc->isTable() ? doc->table()->number(key, -1) : -1;
}

// Gives a nested value as JSON text, so a whole object can be compared in one go.
std::string encoded(const std::string& file, const char* key) {
    const auto doc = mv::json::decode(file);
    return doc && doc->isTable() ? mv::json::encode(doc->table()->get(key)) : "none";
}

TEST(LoopProgram, TheCommittedScriptPlaysTheWholeLoopFromAFreshStart) {
    const testing_support::TempDir dir;
    const Replay r = replay(dir);
    // The value is a path prefix: with "out/loop" the results picture becomes
    // "out/loop-results-ok.png". The copies are made before any check, so they are there when a
    // check fails.
    if (const char* keep = std::getenv("ZAVRU_KEEP_LOOP"))
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(),
                                           std::string(keep) + "-" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
    // ASSERT, because `file` below uses map::at, which throws for a step that was not looked at.
    ASSERT_EQ(r.steps, steps().size());
    const auto at = [&r](const char* step) { return r.looked.count(step) ? r.looked.at(step) : "-"; };
    const auto file = [&r](const char* step, const char* name) {
        return r.files.at(std::string(step) + " " + name);
    };

    // 1. The first revive took the starting gem; the second offer, for 2, finds none left.
    EXPECT_EQ(at("second-offer-yes"), "gems 0 price 2");
    EXPECT_EQ(at("not-enough-gems"), "Not enough gems.|Buy more gems?");
    EXPECT_EQ(at("gem-shop"), "5 rows");
    EXPECT_EQ(at("second-offer-no"), "offer") << "closing the shop returns to the offer";
    EXPECT_EQ(at("results-ok"), "OK!");

    // 2. The pre-game screen: the three slots, the balances and the daily marker.
    const std::string credits = file("pregame", "MVCreditsFile.json");
    // The balance depends on what the run earned, so it is read from the saved file instead of
    // being fixed here. The cast drops the decimals that the labels do not show.
    const std::string shownCoins =
        std::to_string(static_cast<long long>(number(credits, "kCreditSoftCurrency")));
    const std::string shownGems =
        std::to_string(static_cast<long long>(number(credits, "kCreditHardCurrency")));
    EXPECT_EQ(at("pregame"), "WEAPON CHOPPER ORBITOID marker 1 coins " + shownCoins + " gems " + shownGems);

    // 3. Day 1 lit during the blinks, then its star and "Ok!"; 100 more coins and day 2 waiting.
    EXPECT_GT(r.dailyLitFrames, 0);
    EXPECT_TRUE(r.dailyStarShown);
    EXPECT_EQ(at("daily-claimed"), "Ok!");
    EXPECT_EQ(at("coin-button"), "0") << "the marker is gone after the claim";
    const std::string afterDaily = file("coin-button", "MVCreditsFile.json");
    EXPECT_EQ(number(afterDaily, "kCreditSoftCurrency"), number(credits, "kCreditSoftCurrency") + 100);
    EXPECT_EQ(encoded(file("coin-button", "MVSettingsFile.json"), "kDailyReward"),
              R"({"active":false,"day":2})");

    // 4. The coin shop of 6 rows; row 1 sells 40000 coins, on the button and in the file.
    EXPECT_EQ(at("coin-shop-buy"), "6 rows");
    // Built on the balance after the daily reward: 500 coins would become 40500, and the step's
    // answer "40500 40500".
    const double bought = number(afterDaily, "kCreditSoftCurrency") + 40000;
    const std::string b = std::to_string(static_cast<long long>(bought));
    EXPECT_EQ(at("coin-shop-close"), b + " " + b);
    EXPECT_EQ(number(file("coin-shop-close", "MVCreditsFile.json"), "kCreditSoftCurrency"), bought);

    // 5. The chopper's upgrade makes a new model.
    EXPECT_EQ(at("upgrade"), "Red Stormer 1");
    const std::string upgraded = at("upgraded");
    for (const char* line : {"Congratulations!", "Your Red Stormer", "has become a", "Red Cyclone"})
        EXPECT_NE(upgraded.find(line), std::string::npos) << line << " in " << upgraded;
    EXPECT_EQ(at("change"), "Red Cyclone 2");

    // 6. The equipped chopper's page first, without the left arrow; right and back again.
    EXPECT_EQ(at("select-right"), "1 01");
    EXPECT_EQ(at("select-left"), "2");
    EXPECT_EQ(at("select"), "1");

    // 7. A run left by pause and Quit credits nothing; Back goes home.
    EXPECT_EQ(at("quit"), "Paused.|Quit");
    // Equal strings mean that the coins did not change between the tap on Play and the tap on
    // Back.
    EXPECT_EQ(at("back"), at("play"));
    EXPECT_EQ(r.sceneAtEnd, "home");
}

// The same script through the program itself, at 960 x 640, leaves the same credits and ends on
// the home screen's picture.
TEST(LoopProgram, TheProgramReplaysTheScriptToTheSameCredits) {
    // Checks that the in-process harness and the real executable agree: the same seed, size, frame
    // count and script must lead to the same saved credits.
    const testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(testing_support::runProgram(ZAVRU_BINARY_DIR "/apps/zavru/zavru",
                                          std::string("--headless --seed 1 --size 960x640 --frames ") +
                                              std::to_string(kFrames) + " --input " + kLoop +
                                              " --documents " + (dir / "P") + " --screenshot " +
                                              (dir / "end.png"),
                                          output, dir),
              0)
        << output;
    // Headless, a sound holds its channel for its length in the run's own time, as in the window, so
    // no play of the loop finds its channel still taken by sounds long over.
    EXPECT_EQ(output.find("Failed on audio.play"), std::string::npos) << output;
    // A directory of its own, so this run also starts from fresh documents and finds nothing left
    // by the program.
    const testing_support::TempDir inProcess;
    (void)replay(inProcess);
    const auto a = platform::files::read(dir / "P/MVCreditsFile.json");
    const auto b = platform::files::read(inProcess / "D/MVCreditsFile.json");
    // Both must exist before they are dereferenced. Two missing files would otherwise say nothing
    // about the credits.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    const testing_support::Picture picture(dir / "end.png");
    // Stops here if the picture did not load, since its size is read through this pointer.
    ASSERT_NE(picture.surface, nullptr);
    EXPECT_EQ(picture.surface->w, 960);
    EXPECT_EQ(picture.surface->h, 640);
}

}  // namespace
