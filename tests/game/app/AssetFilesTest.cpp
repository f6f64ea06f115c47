// The files under assets/: sheet images against their descriptions, the sounds of the catalogue,
// the fonts, the background layers, the menu tile and the launch images.

#include "game/app/assets/SheetInfo.h"
#include "platform/io/Files.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

// Adjacent string literals are joined by the compiler, so the macro has to expand to a quoted
// literal. The closing slash lets the tests append relative names directly.
const std::string kRoot = ZAVRU_RESOURCE_DIR "/";

// Lets the smart pointer free a surface on every way out of a scope, including the early return
// that a failed ASSERT makes. A unique_ptr does not call its deleter on null.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The picture as 32-bit RGBA, or null when it cannot be read.
Surface loadRgba(const std::string& path) {
    // The decoded surface is held only until the converted copy exists, then freed on return. A
    // failed conversion also yields null, so callers need just one check.
    Surface raw(IMG_Load(path.c_str()));
    if (!raw) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// RGBA32 names a byte order, red first and alpha last, on any machine, so byte 3 is the alpha.
// Rows are stepped by pitch, which may exceed four times the width: with a pitch of 256, the pixel
// at x 2, y 1 starts at byte 264 and its alpha is byte 267. Nothing checks the coordinates, so
// callers must keep them inside the picture.
std::uint8_t alphaAt(const SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return p[3];
}
// Reads all four channels as one integer. The place of each channel in that number depends on the
// machine's byte order, so the value suits comparison for equality, not picking out a channel.
std::uint32_t pixelAt(const SDL_Surface* s, int x, int y) {
    return *reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                   y * s->pitch + x * 4);
}

TEST(AssetFiles, EveryFrameLiesInsideItsSheetImageAndShowsSomething) {
    // Without a lower bound, an empty table would let the loop below pass with nothing checked.
    ASSERT_GE(game::assets::sheetData().size(), 13u);
    for (const game::assets::SheetData& sheet : game::assets::sheetData()) {
        SCOPED_TRACE(sheet.module);
        const Surface img = loadRgba(kRoot + sheet.image);
        // Must be an ASSERT, since the lines after it dereference the surface. It ends the whole
        // test, so later sheets are not looked at after a failed load.
        ASSERT_TRUE(img) << IMG_GetError();
        EXPECT_EQ(img->w, sheet.width);
        EXPECT_EQ(img->h, sheet.height);
        const auto frames = sheet.frameList();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& f = frames[i];
            SCOPED_TRACE(f.name);
            // These six checks must come before the pixel scan, because alphaAt would read outside
            // the surface for a frame that leaves the image. The right and bottom edges are
            // exclusive: x 60 with width 4 still fits an image 64 wide.
            ASSERT_GE(f.x, 0);
            ASSERT_GE(f.y, 0);
            ASSERT_GT(f.width, 0);
            ASSERT_GT(f.height, 0);
            ASSERT_LE(f.x + f.width, img->w);
            ASSERT_LE(f.y + f.height, img->h);
            bool visible = false;
            // Both loop conditions test the flag, so the scan ends at the first pixel that is not
            // fully transparent. An alpha of 1 is enough.
            for (int y = f.y; y < f.y + f.height && !visible; ++y)
                for (int x = f.x; x < f.x + f.width && !visible; ++x)
                    visible = alphaAt(img.get(), x, y) > 0;
            EXPECT_TRUE(visible) << "empty frame";
            // Comparing only with earlier frames meets each pair once and never a frame with
            // itself.
            for (std::size_t j = 0; j < i; ++j) {
                const auto& g = frames[j];
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. Touching is allowed: a frame at x 0 with width 10 and one at x 10
                // pass, since 10 <= 10. Two entries with the same rectangle count as an overlap.
                const bool apart = f.x + f.width <= g.x || g.x + g.width <= f.x || f.y + f.height <= g.y ||
                                   g.y + g.height <= f.y;
                EXPECT_TRUE(apart) << "overlaps " << g.name;
            }
        }
    }
}

// The pictures on which a screen writes its own white label or title ("Share", "Login", "LEVEL UP!")
// carry no white of their own, or the art's glyph shows through the screen's text.
TEST(AssetFiles, ThePicturesUnderTheScreensLabelsCarryNoGlyphOfTheirOwn) {
    struct Case {
        const char* module;
        const char* frame;
    };
    const Case cases[] = {{"assets.ContentShop.ContentShop-sheet", "bt_share_notpressed"},
                          {"assets.ContentShop.ContentShop-sheet", "bt_share_pressed"},
                          {"assets.ContentSettings.ContentSettings-sheet", "bt_share_notpressed"},
                          {"assets.ContentSettings.ContentSettings-sheet", "bt_share_pressed"},
                          {"assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet", "header"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.frame);
        // Points into the table after the search loop has ended, so sheetData() has to hand out
        // storage that outlives the loop. If two sheets had the same module name, the last would
        // be taken.
        const game::assets::SheetData* sheet = nullptr;
        for (const auto& s : game::assets::sheetData())
            if (std::string_view(s.module) == c.module) sheet = &s;
        ASSERT_NE(sheet, nullptr);
        const Surface img = loadRgba(kRoot + sheet->image);
        ASSERT_TRUE(img) << IMG_GetError();
        // A renamed or removed frame would never reach the count of white pixels, and the case
        // would pass unnoticed without this flag.
        bool found = false;
        for (const auto& f : sheet->frameList()) {
            if (std::string_view(f.name) != c.frame) continue;
            found = true;
            int white = 0;
            for (int y = f.y; y < f.y + f.height; ++y)
                for (int x = f.x; x < f.x + f.width; ++x) {
                    const auto* p = static_cast<const std::uint8_t*>(img->pixels) + y * img->pitch + x * 4;
                    // Adds 1 for each pixel that is near white and nearly opaque. All three
                    // colours must reach 235, so 240, 240, 230 is not counted, nor is pure white
                    // at alpha 128. One counted pixel fails the frame.
                    white += p[0] >= 235 && p[1] >= 235 && p[2] >= 235 && p[3] > 200;
                }
            EXPECT_EQ(white, 0) << "white pixels under the label";
        }
        EXPECT_TRUE(found);
    }
}

// Every file of the sound catalogue.
std::vector<std::string> catalogueFiles() {
    // The test below compares this list with the folder in both directions, so adding or removing
    // a sound file means changing the list too. These 51 names and the 10 numbered variants
    // appended afterwards make the 61 that the test expects.
    std::vector<std::string> files = {"mus_zavru_menu_loop.mp3",
                                      "mus_zavru_maintheme_loop.mp3",
                                      "mus_zavru_revive_screen_loop.mp3",
                                      "bg_menu_helicopter_loop.mp3",
                                      "snd_results_XP_bar_filling_loop.mp3",
                                      "snd_ingame_chop_going_loop.mp3",
                                      "snd_ingame_chop_going_down.mp3",
                                      "snd_ingame_chop_going_up.mp3",
                                      "snd_menus_button_generic.mp3",
                                      "snd_results_level_up_button_ok.mp3",
                                      "snd_results_level_up.mp3",
                                      "snd_results_scores_counting_coins.mp3",
                                      "snd_results_screen_appear.mp3",
                                      "snd_results_show_level_up_unlocks_popup.mp3",
                                      "snd_results_XP_bar_filling_complete.mp3",
                                      "snd_revive_screen_button_no.mp3",
                                      "snd_revive_screen_button_yes_use_gems.mp3",
                                      "snd_settings_checkbox_uncheck.mp3",
                                      "snd_settings_checkbox.mp3",
                                      "snd_shop_buy_coin.mp3",
                                      "snd_shop_buy_gems.mp3",
                                      "snd_shop_buy_unlock.mp3",
                                      "snd_shop_buy_upgrade.mp3",
                                      "snd_title_anim_letters_enter_Z.mp3",
                                      "snd_title_anim_letters_enter_A.mp3",
                                      "snd_title_anim_letters_enter_V.mp3",
                                      "snd_title_anim_letters_enter_R.mp3",
                                      "snd_title_anim_letters_enter_U.mp3",
                                      "snd_title_button_start.mp3",
                                      "snd_tutorial_next_step.mp3",
                                      "snd_daily_reward_get_star.mp3",
                                      "snd_daily_reward_star_blink.mp3",
                                      "snd_ingame_flappcopter_flapping.mp3",
                                      "snd_ingame_zavru_collide.mp3",
                                      "snd_ingame_coin_get.mp3",
                                      "snd_ingame_coin_spawn.mp3",
                                      "snd_ingame_gem_spawn.mp3",
                                      "snd_ingame_enemy_spawn_powerup.mp3",
                                      "snd_ingame_item_get_hp.mp3",
                                      "snd_ingame_item_get_magnet.mp3",
                                      "snd_ingame_item_get_multiplier.mp3",
                                      "snd_ingame_item_magnet_loop.mp3",
                                      "snd_ingame_enemy_explode_big.mp3",
                                      "snd_ingame_enemy_explode_medium.mp3",
                                      "snd_ingame_enemy_explode_small.mp3",
                                      "snd_ingame_player_explode.mp3",
                                      "snd_ingame_enemy_shoot_gatling.mp3",
                                      "snd_ingame_enemy_shoot_phaser.mp3",
                                      "snd_ingame_enemy_shoot_single_big.mp3",
                                      "snd_ingame_enemy_shoot_single_small.mp3",
                                      "snd_ingame_shoot_hit_chopper.mp3"};
    // The zero is part of the literal, giving _01 to _04. The pattern holds for single digits
    // only, as 10 would become _010.
    for (int i = 1; i <= 4; ++i)
        files.push_back("snd_ingame_shoot_hit_enemy_var_0" + std::to_string(i) + ".mp3");
    for (int i = 1; i <= 3; ++i)
        files.push_back("snd_ingame_shoot_hit_obstacle_var_0" + std::to_string(i) + ".mp3");
    for (int i = 1; i <= 3; ++i)
        files.push_back("snd_ingame_take_damage_var_0" + std::to_string(i) + ".mp3");
    return files;
}

TEST(AssetFiles, EverySoundOfTheCatalogueDecodesAndNothingElseLiesInTheFolder) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    // Chunks are converted to the opened device's format when loaded. The length and peak checks
    // below are worked out for what is asked for here: mono, signed 16-bit samples at 22050 a
    // second.
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    const auto files = catalogueFiles();
    EXPECT_EQ(files.size(), 61u);
    for (const std::string& f : files) {
        Mix_Chunk* chunk = Mix_LoadWAV((kRoot + "assets/Sounds/" + f).c_str());
        EXPECT_TRUE(chunk) << f << ": " << Mix_GetError();
        // A file that fails to load is reported and skipped, so one run names every bad sound.
        if (!chunk) continue;
        // alen counts bytes. A second takes 22050 * 2 = 44100 bytes, and a twentieth of that is
        // 2205, which is 50 ms.
        EXPECT_GT(chunk->alen, 22050u * 2 / 20) << f << " is shorter than 50 ms";
        const auto* pcm = reinterpret_cast<const Sint16*>(chunk->abuf);
        // The magnitude is taken as an int because that of -32768 does not fit in 16 bits. Full
        // scale is about 32768, so a peak of 4000 is roughly an eighth of it.
        int peak = 0;
        for (Uint32 i = 0; i < chunk->alen / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
        EXPECT_GT(peak, 4000) << f << " is nearly silent";
        // Freed in each round, so only one decoded sound is held in memory at a time.
        Mix_FreeChunk(chunk);
    }
    // A set makes the comparison independent of the order in which the directory is listed, which
    // is unspecified. A missing file and a surplus one both fail, and a subfolder would count as a
    // surplus entry.
    std::set<std::string> present;
    for (const auto& e : std::filesystem::directory_iterator(kRoot + "assets/Sounds"))
        present.insert(e.path().filename());
    EXPECT_EQ(present, std::set<std::string>(files.begin(), files.end()));
    // Closed in the reverse of the order of opening: the device, the decoders, then SDL's audio
    // subsystem.
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(AssetFiles, ThePixelFontAndTheSystemFontOpenAndDrawText) {
    ASSERT_EQ(TTF_Init(), 0);
    // The second path is absolute and lies outside the resource folder, so the machine running the
    // test needs the DejaVu font installed at that place.
    for (const std::string& path : {kRoot + "assets/Fonts/Galmuri7Zero-Regular.ttf",
                                    std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
        TTF_Font* font = TTF_OpenFont(path.c_str(), 12);
        ASSERT_TRUE(font) << path << ": " << TTF_GetError();
        SDL_Surface* s = TTF_RenderUTF8_Solid(font, "Total: 1234", SDL_Color{255, 255, 255, 255});
        ASSERT_TRUE(s) << path;
        // The text has 11 characters, so a width over 30 pixels means nearly 3 pixels for each on
        // average. A font that opens but gives empty glyphs would fall short.
        EXPECT_GT(s->w, 30) << path;
        // Surface and font are both released within the round, because fonts must be closed before
        // TTF_Quit.
        SDL_FreeSurface(s);
        TTF_CloseFont(font);
    }
    EXPECT_TRUE(std::filesystem::exists(kRoot + "assets/Fonts/Galmuri7-OFL.txt"));
    TTF_Quit();
}

// How many rows differ between two columns of a picture.
int columnDifference(const SDL_Surface* s, int a, int b) {
    // The result runs from 0, for equal columns, to the picture's height. Pixels are compared
    // exactly, so a difference of one step in a single channel counts, even where both pixels are
    // fully transparent.
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        n += pixelAt(s, a, y) != pixelAt(s, b, y);
    return n;
}

TEST(AssetFiles, BackgroundLayersContinueAcrossTheirEndsAndTheFrontOnesAreOpenAbove) {
    for (const char* theme : {"city", "desert", "jungle", "ocean", "snow"})
        for (int layer = 0; layer < 2; ++layer) {
            const std::string path = kRoot + "assets/ScreenGame/" + theme + std::to_string(layer) + ".png";
            SCOPED_TRACE(path);
            const Surface img = loadRgba(path);
            ASSERT_TRUE(img);
            EXPECT_EQ(img->w, 640);
            EXPECT_EQ(img->h, 640);
            // the seam between the right end and the left end is no harder than any inner column step
            int worst = 0;
            // Finds the largest change between neighbouring columns, 639 pairs for a width of 640.
            // This sets the limit for the seam: if the harshest inner step changes 300 rows, the
            // last and first columns may differ in up to 300 rows too.
            for (int x = 0; x + 1 < img->w; ++x)
                worst = std::max(worst, columnDifference(img.get(), x, x + 1));
            EXPECT_LE(columnDifference(img.get(), img->w - 1, 0), worst);
            if (layer == 0) {
                // Samples the back layer along its diagonal, one pixel in every seventh row,
                // rather than reading all of it. The modulo keeps x inside the picture should it
                // be narrower than it is high.
                for (int y = 0; y < img->h; y += 7)
                    EXPECT_EQ(alphaAt(img.get(), y % img->w, y), 255);
            } else {
                // The front layer must be fully transparent along its whole top row. ASSERT stops
                // at the first opaque pixel instead of reporting up to 640 failures.
                for (int x = 0; x < img->w; ++x)
                    ASSERT_EQ(alphaAt(img.get(), x, 0), 0);
                EXPECT_EQ(alphaAt(img.get(), 320, img->h - 1), 255);
            }
        }
}

TEST(AssetFiles, TheMenuTileTheCloseButtonAndTheLaunchImagesHaveTheirSizes) {
    const std::pair<const char*, std::pair<int, int>> images[] = {
        {"assets/General/bg_menus.png", {64, 64}},
        {"mvlibrary/MVAssets/MVClose_button.png", {44, 44}},
        {"Default.png", {320, 480}},
        {"Default~iphone.png", {320, 480}},
        {"Default@2x~iphone.png", {640, 960}},
        {"Default-568h@2x.png", {640, 1136}},
        {"Default-Portrait~ipad.png", {360, 480}},
        {"Default~ipad.png", {360, 480}},
        {"Default-Portrait@2x~ipad.png", {720, 960}},
        {"Default@2x~ipad.png", {720, 960}},
        {"Default-Landscape~ipad.png", {480, 360}},
        {"Default-Landscape@2x~ipad.png", {960, 720}},
    };
    for (const auto& [name, size] : images) {
        const Surface img = loadRgba(kRoot + name);
        ASSERT_TRUE(img) << name;
        EXPECT_EQ(img->w, size.first) << name;
        EXPECT_EQ(img->h, size.second) << name;
        // The centre pixel, at 160, 240 for a 320 by 480 image, has to be opaque, so a blank
        // picture of the right size does not pass.
        EXPECT_EQ(alphaAt(img.get(), img->w / 2, img->h / 2), 255) << name;
    }
}

// What the program reads lies in its resource folder, apart from the sources: the tree's root holds
// none of it.
TEST(AssetFiles, TheResourcesHaveAFolderOfTheirOwn) {
    // Gathers the offending names instead of failing at the first, so the message lists them all,
    // for example " Default.png assets".
    std::string atRoot;
    for (const auto& entry : std::filesystem::directory_iterator(ZAVRU_SOURCE_DIR)) {
        const std::string name = entry.path().filename().string();
        // The prefix covers the launch images and the DefaultTagsData folder alike. Only direct
        // entries of the root are looked at, not the contents of its folders.
        if (name.starts_with("Default") || name == "assets") atRoot += " " + name;
    }
    EXPECT_EQ(atRoot, "") << "resources at the root of the tree";
    for (const char* name : {"assets", "DefaultTagsData", "mvlibrary/MVAssets", "Default.png"})
        EXPECT_TRUE(std::filesystem::exists(kRoot + name)) << name;
    // With an empty first argument, the lookup is expected to return the folder given as the
    // second one unchanged.
    EXPECT_EQ(platform::Folders::findResourceFolder({}, ZAVRU_RESOURCE_DIR), ZAVRU_RESOURCE_DIR);
}

}  // namespace
