#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never need a display or a sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A program a test runs without --documents saves in this process's own folder: never in the
    // account's saves, and never in a folder that a test running beside it holds (one program per
    // documents folder).
    const testing_support::TempDir documents;
    setenv("ZAVRU_DOCUMENTS", (documents / "documents").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
