// The hero skeleton the generator writes fits its sheet: the file reads, every attachment names a
// frame of "Hero-sheet" and, at the library's scale, is exactly that frame's size, and the animations
// and the event the gallery plays are there.

#include "game/app/assets/SheetInfo.h"
#include "platform/display/Skeleton.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const game::assets::SheetData* heroSheet() {
    for (const auto& s : game::assets::sheetData())
        if (std::string(s.module) == "assets.Skeletons.Hero-sheet") return &s;
    return nullptr;
}

TEST(HeroSkeleton, EveryAttachmentIsAFrameOfItsSheetAtTheFramesSize) {
    std::string error;
    const auto data =
        platform::SkeletonData::readFile(ZAVRU_RESOURCE_DIR "/assets/Skeletons/hero.json", 0.25, &error);
    ASSERT_TRUE(data) << error;
    const auto* sheet = heroSheet();
    ASSERT_TRUE(sheet);
    EXPECT_STREQ(sheet->image, "assets/Skeletons/Hero-sheet.png");
    int attachments = 0;
    for (const auto& skin : data->skins)
        for (const auto& [key, a] : skin.attachments) {
            ++attachments;
            ASSERT_EQ(a.path.rfind("hero/", 0), 0u) << a.path;
            const std::string frame = a.path.substr(5);
            const game::assets::FrameData* found = nullptr;
            for (const auto& f : sheet->frameList())
                if (frame == f.name) found = &f;
            ASSERT_TRUE(found) << a.path << " has no frame";
            EXPECT_DOUBLE_EQ(a.width, found->width) << a.path;
            EXPECT_DOUBLE_EQ(a.height, found->height) << a.path;
        }
    EXPECT_EQ(attachments, 8);
    for (const char* animation : {"walk", "blink"})
        EXPECT_TRUE(data->findAnimation(animation)) << animation;
    ASSERT_TRUE(data->findEvent("step"));
    EXPECT_FALSE(data->findAnimation("walk")->events.empty());
}

}  // namespace
