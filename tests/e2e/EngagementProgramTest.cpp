/*
 * Launches the program twice over one documents folder, the second time with a scripted suspend
 * and resume, then checks what is left behind: the use count in the saved settings and the pixels
 * of a screenshot. run() starts each launch with an empty ZAVRU_SERVICE_URL and collects its
 * output, which the test shows only when a launch fails.
 */
#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    const std::string log = dir / "output.txt";
    const int status =
        std::system(("ZAVRU_SERVICE_URL= " + kProgram + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EngagementProgram, TwoLaunchesAndAResumeAreThreeUsesAndNoRatingBoxShows) {
    testing_support::TempDir dir;
    const std::string docs = dir / "D";
    std::string output;
    ASSERT_EQ(run("--headless --frames 20 --documents " + docs, output, dir), 0) << output;
    const std::string script = dir / "script.json";
    // Both events fall within the 20 frames of the run, so the resume comes before it ends.
    ASSERT_TRUE(platform::files::write(script, R"({"events": [
        {"frame": 5, "type": "system", "name": "applicationSuspend"},
        {"frame": 8, "type": "system", "name": "applicationResume"}]})")
                    .ok());
    const std::string shot = dir / "last.png";
    ASSERT_EQ(
        run("--headless --frames 20 --documents " + docs + " --input " + script + " --screenshot " + shot,
            output, dir),
        0)
        << output;
    const auto text = platform::files::read(docs + "/MVSettingsFile.json");
    ASSERT_TRUE(text);
    const auto settings = mv::json::decode(*text);
    ASSERT_TRUE(settings && settings->isTable()) << *text;
    const mv::TablePtr status = settings->table()->table("kMVRatingStatus");
    ASSERT_TRUE(status) << *text;
    // One for the first launch, one for the second and one for the resume: the count carries over
    // between processes through the settings file.
    EXPECT_EQ(status->get("kEventUses"), mv::Value(3));
    EXPECT_TRUE(status->get("kApplicationRated").isNil());

    testing_support::Picture picture(shot);
    ASSERT_TRUE(picture.surface);
    // The rating box would dim the whole screen and put its light box in the middle.
    const SDL_Color edge = picture.at(20, 300), box = picture.at(244, 300);
    EXPECT_GT(edge.b, 150) << "not dimmed";
    // The light box would have both red and green above 230, so one lower channel is enough to
    // rule it out.
    EXPECT_FALSE(box.r > 230 && box.g > 230) << "no box";
}

}  // namespace
