#pragma once
// An engagement rig that can show the five-star content: the library's rating sheet and its
// description in the resources, a default style sheet, rate texts, and a started content stack on
// the stage over a white backdrop (so the dimming shows in a screenshot).

#include "mvlibrary/engagement/EngagementRig.h"
#include "mvlibrary/engagement/MVContentFeedback.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

inline constexpr const char* kFeedbackModule = "mvlibrary.MVContents.MVContentFeedback.MVContentFeedback";

struct FeedbackRig : EngagementRig {
    explicit FeedbackRig(std::string documents = {}) : EngagementRig(std::move(documents)) {
        const std::string folder = "mvlibrary/MVAssets/MVContentFeedback/";
        std::filesystem::create_directories(resources.path() + "/" + folder);
        std::filesystem::copy_file(std::string(ZAVRU_RESOURCE_DIR) + "/" + folder +
                                       "MVContentFeedback-sheet.png",
                                   resources.path() + "/" + folder + "MVContentFeedback-sheet.png");
        const auto text = platform::files::read(std::string(ZAVRU_RESOURCE_DIR) + "/" + folder +
                                                "MVContentFeedback-sheet.json");
        const mv::TablePtr description =
            text ? mv::json::decode(*text).value_or(mv::Value()).tableOr(nullptr) : nullptr;
        EXPECT_TRUE(description);
        engine.modules().define(
            "mvlibrary.MVAssets.MVContentFeedback.MVContentFeedback-sheet", [description](platform::Engine&) {
                const mv::TablePtr index = description->table("frameIndex");
                auto info = mv::record({{"sheet", description}, {"frameIndex", index}});
                info->set("getSheet", [description](mv::Args) { return mv::Value(description); });
                info->set("getFrameIndex", [index](mv::Args a) {
                    const mv::Value& first = mv::arg(a, 0);
                    return index->get(first.isTable() ? mv::arg(a, 1) : first);
                });
                return mv::Value(info);
            });
        // The game's rate texts, where the suite links them, are used as they are.
        if (!platform::ModuleRegistry::builtin().find("MVConfig.MVRatingConfig"))
            engine.modules().define("MVConfig.MVRatingConfig", [](platform::Engine&) {
                return mv::Value(mv::record({{"title", "Rate ZAVRU"},
                                             {"message", "Please rate."},
                                             {"rateButton", "Lets do it!"},
                                             {"rateLaterButton", "Not now."},
                                             {"rateCancelButton", "No, thanks."}}));
            });
        engine.globals().set("configMVStyle", mv::record({{"text", mv::table()},
                                                          {"cell", mv::table()},
                                                          {"buttons", mv::table()},
                                                          {"background", mv::table()}}));
        auto backdrop = engine.display().newRect(-100, -100, 700, 600);
        backdrop->anchorX = backdrop->anchorY = 0;
        backdrop->setFillColor(1, 1, 1, 1);
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }

    // Pushes and starts the content with the params; answers it.
    std::shared_ptr<mvlibrary::MVContentFeedback> open(const mv::TablePtr& params = mv::table()) {
        const mv::Value args[] = {params};
        stack->pushContentAndStart(kFeedbackModule, args);
        return std::dynamic_pointer_cast<mvlibrary::MVContentFeedback>(stack->peekContent());
    }
    // A tap at content coordinates, through the real input.
    void tap(double x, double y) {
        engine.input().touch("began", x, y, 1);
        engine.input().touch("ended", x, y, 1);
    }
    void back() {
        engine.input().key("down", "back");
        engine.input().key("up", "back");
    }
    // Where star i (from 1) and the two buttons lie on a 480 × 320 screen.
    static double starX(int i) { return 240 + (i - 3) * 40; }
    static constexpr double kStarY = 164, kButtonsY = 222, kLaterX = 178, kVoteX = 302;

    std::shared_ptr<mvlibrary::MVContentStack> stack = mvlibrary::MVContentStack::create(engine);
};

}  // namespace testing_support
