/*
 * Drives the interaction manager through its two inputs: postings on its notification centre,
 * which run a criterion's update on the interaction's usage data, and perform, which asks the
 * conditions and then opens the action. A rig supplies the configuration as a module and records
 * hooks and openings in one log, so that their order can be compared. Further tests cover merged
 * parameters, actions that fail to open, resets and the document that carries counts to the next
 * launch. The parser that turns function names into callable values is tested on its own at the
 * end.
 */
#include "mvlibrary/engagement/MVInteractionManager.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/engagement/EngagementRig.h"
#include "mvlibrary/engagement/MVAction.h"
#include "mvlibrary/engagement/MVInteraction.h"
#include "mvlibrary/engagement/MVInteractionCommonActions.h"
#include "mvlibrary/engagement/MVInteractionGTMParser.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/display/Display.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVInteractionManager;
using testing_support::EngagementRig;

namespace {

// A rig whose configuration holds the interactions the test gives, with an action module that records
// the params it is opened with.
struct ManagerRig : EngagementRig {
    explicit ManagerRig(std::string documents = {}) : EngagementRig(std::move(documents)) {
        // The lambdas run only when a module is asked for and they hold `this`, so the rig must
        // stay where it was built.
        engine.modules().define("Test.Action", [this](platform::Engine&) {
            return mv::Value(mvlibrary::actionRecord([this](const mv::Value& params) {
                // Params that are no table are kept as a null pointer, so an opening without them
                // still counts.
                opened.push_back(params.tableOr(nullptr));
                log.push_back("new");
                return mv::Value();
            }));
        });
        engine.modules().define("MVConfig.MVInteractionConfig", [this](platform::Engine&) {
            return mv::Value(mv::record({{"interactions", config}}));
        });
    }
    mv::Value stock(const char* map, const char* name) {
        return mvlibrary::interaction::commonActions(engine)->table(map)->get(name);
    }
    // A criterion that counts the postings of its name and holds from the target on: with target 2
    // it refuses at 0 and 1 and holds at 2, since the stock "greater" accepts equality.
    mv::TablePtr counted(double target) {
        return mv::record({{"target", target},
                           {"update", stock("update", "incremental")},
                           {"condition", stock("condition", "greater")}});
    }
    // The name is kept as a bare pointer, so pass a string literal: the hook runs long after this
    // call has returned.
    mv::Value hook(const char* name) {
        return [this, name](mv::Args a) -> mv::Value {
            log.push_back(name);
            EXPECT_TRUE(mv::arg(a, 0).as<mvlibrary::MVInteraction>()) << "hooks get the interaction";
            return {};
        };
    }
    // Asking again yields the manager already made for this engine; the counts that the tests
    // build up across calls depend on that.
    std::shared_ptr<MVInteractionManager> manager() { return MVInteractionManager::of(engine); }
    std::shared_ptr<mvlibrary::NotificationCentre> centre() { return manager()->notificationCenter(); }

    // The module hands out this same table, not a copy. The tests fill it before they first call
    // manager() or centre(), so the manager finds the interactions in place.
    mv::TablePtr config = mv::table();
    std::vector<mv::TablePtr> opened;
    std::vector<std::string> log;
};

TEST(InteractionManager, AnInteractionPerformsOnlyWhenEveryCriterionHoldsAndRunsItsHooksAroundTheAction) {
    ManagerRig rig;
    rig.config->set("ask", mv::record({{"criteria", mv::record({{"upgrade", rig.counted(2)}})},
                                       {"beforeAction", rig.hook("before")},
                                       {"afterAction", rig.hook("after")},
                                       {"action", mv::record({{"config", "Test.Action"},
                                                              {"params", mv::record({{"title", "T"}})}})}}));
    EXPECT_FALSE(rig.manager()->perform("ask"));
    rig.centre()->notify("upgrade");
    EXPECT_FALSE(rig.manager()->perform("ask"));
    rig.centre()->notify("upgrade");
    EXPECT_TRUE(rig.manager()->perform("ask"));
    // Exactly three entries: the two refused calls before ran neither hook nor action.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"before", "new", "after"}));
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened[0]->string("title"), "T") << "without params the action's defaults alone";
}

TEST(InteractionManager,
     AnInteractionWithoutConditionsPerformsEveryTimeAndAPostingNoCriterionBearsChangesNothing) {
    ManagerRig rig;
    // The criterion has an update but no condition, and such a criterion does not hold the
    // interaction back.
    rig.config->set(
        "always", mv::record({{"criteria",
                               mv::record({{"seen", mv::record({{"update", rig.stock("update", "flag")}})}})},
                              {"action", mv::record({{"config", "Test.Action"}})}}));
    // The value 5 goes nowhere, as the name matches no criterion; the criterion "seen" leaves no
    // entry either.
    rig.centre()->notify("somethingElse", 5);
    EXPECT_EQ(rig.manager()->interaction("always")->usageData()->table("data")->count(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rig.manager()->perform("always"));
    EXPECT_EQ(rig.opened.size(), 3u);
}

TEST(InteractionManager, OnePostingFeedsTheCriterionOfThatNameInEveryInteraction) {
    ManagerRig rig;
    for (const char* id : {"a", "b"}) {
        rig.config->set(
            id, mv::record({{"criteria",
                             mv::record({{"upgrade", rig.counted(1)},
                                         {"shown", mv::record({{"update", rig.stock("update", "value")}})}})},
                            {"action", mv::record({{"config", "Test.Action"}})}}));
    }
    rig.centre()->notify("upgrade");
    rig.centre()->notify("upgrade");
    // The "value" update stores the argument posted with the notification, while "upgrade" takes
    // no argument and counts to 2.
    rig.centre()->notify("shown", testing_support::kMoment);
    for (const char* id : {"a", "b"}) {
        const auto data = rig.manager()->interaction(id)->usageData()->table("data");
        EXPECT_EQ(data->get("upgrade"), mv::Value(2)) << id;
        EXPECT_EQ(data->get("shown"), mv::Value(testing_support::kMoment)) << id;
    }
}

TEST(InteractionManager, AContentStackInTheParamsPushesTheActionAndTheCallersRecordGainsTheDefaults) {
    ManagerRig rig;
    mv::Value pushedWith;
    auto module = mvlibrary::ContentModule::from(
        [&](const std::shared_ptr<mvlibrary::MVContentStack>&, mv::Args a) -> mvlibrary::ContentPtr {
            pushedWith = mv::arg(a, 0);
            return std::make_shared<platform::Group>();
        });
    const auto nested = mv::record({{"deep", 1}});
    rig.config->set(
        "push",
        mv::record({{"action", mv::record({{"config", mv::Value(module)},
                                           {"params", mv::record({{"title", "T"},
                                                                  {"style", mv::record({{"size", 3}})},
                                                                  {"shared", nested}})}})}}));
    const auto stack = mvlibrary::MVContentStack::create(rig.engine);
    stack->gameObject_start();
    // A stack under "contentStack" is what makes perform push the action instead of opening it by
    // itself. "style" overlaps with the defaults in part: the caller sets the color, the defaults
    // the size.
    const auto params =
        mv::record({{"contentStack", mv::Value(stack)}, {"style", mv::record({{"color", "red"}})}});
    EXPECT_TRUE(rig.manager()->perform("push", params));
    EXPECT_EQ(stack->count(), 1u);
    EXPECT_EQ(pushedWith, mv::Value(params)) << "the caller's own record";
    EXPECT_EQ(params->string("title"), "T");
    EXPECT_EQ(params->table("style")->string("color"), "red");
    EXPECT_EQ(params->table("style")->number("size"), 3) << "nested defaults fill in key by key";
    // The pointer is the same, so a change made through the caller's record would reach the
    // configured defaults too, and a record that is used again already carries them.
    EXPECT_EQ(params->table("shared"), nested) << "and are shared, not copied";
}

TEST(InteractionManager, AnActionThatCannotBeOpenedRunsNoHookAndAnswersFalse) {
    ManagerRig rig;
    rig.config->set(
        "broken",
        mv::record(
            {{"criteria", mv::record({{"shown", mv::record({{"update", rig.stock("update", "flag")}})}})},
             {"beforeAction", rig.hook("before")},
             {"afterAction", rig.hook("after")},
             {"action", mv::record({{"config", "Test.Missing"}})}}));
    // This module exists and works without a stack, but it is an action and not a content module,
    // so it cannot be pushed.
    rig.config->set("notAContent", mv::record({{"afterAction", rig.hook("after")},
                                               {"action", mv::record({{"config", "Test.Action"}})}}));
    EXPECT_FALSE(rig.manager()->perform("broken"));
    const auto stack = mvlibrary::MVContentStack::create(rig.engine);
    EXPECT_FALSE(rig.manager()->perform("notAContent", mv::record({{"contentStack", mv::Value(stack)}})));
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(stack->count(), 0u);
    std::size_t warnings = 0;
    // rfind with position 0 tests for the prefix alone; each match adds 1, and the two failed
    // calls give one warning each.
    for (const auto& line : *rig.printed)
        warnings += line.rfind("MVInteractionManager :: WARNING :: the action module", 0) == 0;
    EXPECT_EQ(warnings, 2u);
}

TEST(InteractionManager, AnUnknownIdWarnsAndResetRunsTheCriteriasResets) {
    ManagerRig rig;
    // counted() has no reset of its own; without this entry reset("r") would have nothing to run
    // on the count.
    auto counted = rig.counted(1);
    counted->set("reset", rig.stock("reset", "incremental"));
    rig.config->set("r", mv::record({{"criteria", mv::record({{"upgrade", counted}})},
                                     {"action", mv::record({{"config", "Test.Action"}})}}));
    EXPECT_FALSE(rig.manager()->perform("nope"));
    rig.manager()->reset("nope");
    EXPECT_EQ(std::count(rig.printed->begin(), rig.printed->end(),
                         "MVInteractionManager :: WARNING :: no such interaction \"nope\"."),
              2)
        << "once by perform, once by reset";
    rig.centre()->notify("upgrade");
    EXPECT_TRUE(rig.manager()->perform("r"));
    rig.manager()->reset("r");
    EXPECT_FALSE(rig.manager()->perform("r"));
}

TEST(InteractionManager, WithoutAConfigurationThereAreNoInteractions) {
    EngagementRig rig;
    // The plain rig defines no configuration module; the list is then an empty table, not null,
    // and can be asked for its count.
    EXPECT_EQ(MVInteractionManager::of(rig.engine)->interactions()->count(), 0u);
    EXPECT_FALSE(MVInteractionManager::of(rig.engine)->perform("feedbackInteraction"));
}

TEST(InteractionUsage, TheDocumentIsWrittenAtSuspendAndExitOnlyAndReadBackByTheNextLaunch) {
    testing_support::TempDir documents;
    const char* file = "MVInteractionsUsageDataFileName.json";
    {
        ManagerRig rig(documents.path());
        rig.config->set("i", mv::record({{"criteria", mv::record({{"upgrade", rig.counted(1)}})},
                                         {"action", mv::record({{"config", "Test.Action"}})}}));
        rig.centre()->notify("upgrade");
        EXPECT_TRUE(rig.manager()->perform("i"));
        EXPECT_TRUE(rig.onDisk(file).isNil()) << "not at perform, not at a change";
        rig.postSystem("applicationSuspend");
        ASSERT_TRUE(rig.onDisk(file).isTable());
        EXPECT_EQ(rig.onDisk(file).table()->table("i")->get("upgrade"), mv::Value(1));
        // The count in memory is now 2 while the document still says 1; it catches up at
        // applicationExit.
        rig.centre()->notify("upgrade");
        EXPECT_EQ(rig.onDisk(file).table()->table("i")->get("upgrade"), mv::Value(1));
        rig.postSystem("applicationExit");
        EXPECT_EQ(rig.onDisk(file).table()->table("i")->get("upgrade"), mv::Value(2));
    }
    ManagerRig next(documents.path());
    next.config->set("i", mv::record({{"criteria", mv::record({{"upgrade", next.counted(3)}})},
                                      {"action", mv::record({{"config", "Test.Action"}})}}));
    next.centre()->notify("upgrade");
    EXPECT_TRUE(next.manager()->perform("i")) << "two stored, one more posted";
}

TEST(InteractionGTMParser, NamesAreResolvedInTheGamesActionsFirstThenTheStockOnesAndUnknownOnesDropped) {
    ManagerRig rig;
    const mv::Value own = [](mv::Args) { return mv::Value(true); };
    // Three shapes of entry: "given" brings criteria with functions as names, "remote" is merely
    // true and leaves its definition to the callback, "bare" has an action but no criteria.
    const auto params = mv::record({
        {"gtmMacros",
         mv::record(
             {{"given",
               mv::record({{"criteria",
                            mv::record({{"a", mv::record({{"update", "incremental"}, {"condition", "mine"}})},
                                        {"b", mv::record({{"condition", "unknown"}})}})}})},
              {"remote", true},
              {"bare", mv::record({{"action", mv::record({{"config", "Test.Action"}})}})}})},
        {"actions", mv::record({{"condition", mv::record({{"mine", own}})}})},
    });
    const auto result = mvlibrary::MVInteractionGTMParser::newInteractionsConfig(
        rig.engine, params, [](const std::string& id) -> mv::Value {
            return mv::record({{"criteria", mv::record({{id, mv::record({{"condition", "greater"}})}})}});
        });
    const auto a = result->table("given")->table("criteria")->table("a");
    EXPECT_EQ(a->get("update"), rig.stock("update", "incremental"));
    EXPECT_EQ(a->get("condition"), own);
    // The criterion itself stays; just its unknown condition is removed.
    EXPECT_TRUE(result->table("given")->table("criteria")->table("b")->get("condition").isNil());
    // The callback was asked with the id "remote" and named the criterion after it; its names are
    // resolved like those of "given".
    EXPECT_EQ(result->table("remote")->table("criteria")->table("remote")->get("condition"),
              rig.stock("condition", "greater"));
    EXPECT_TRUE(result->table("bare")->table("criteria")) << "an empty criteria map is given";
    // Resolving puts functions where the names were, so it works on a copy and the params keep
    // their names for another run.
    EXPECT_NE(result->table("given"), params->table("gtmMacros")->table("given")) << "a copy";
    params->set("actions", 5);
    // Caught by hand, as EXPECT_THROW would not check the message. The 5 is neither a table nor
    // nil, which is the refused case.
    try {
        mvlibrary::MVInteractionGTMParser::newInteractionsConfig(
            rig.engine, params, [](const std::string&) { return mv::Value(); });
        ADD_FAILURE() << "no assertion";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(),
                     "MVInteractionGTMParser :: newConfig :: ERROR : params.actions is not a table nor nil.");
    }
}

}  // namespace
