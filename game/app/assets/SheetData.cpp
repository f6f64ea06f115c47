// Written by the asset generator (tools/assetgen); change the generator, not this file.
// clang-format off
#include "game/app/assets/SheetInfo.h"

#include <iterator>

namespace game::assets {

namespace {

// Each row is a frame name, its left, top, width and height in the sheet image, then four numbers
// that are zero unless the frame was cut from a picture of another size. The rectangle has to stay
// inside the size given for the sheet in kSheets: box_corner_topright ends at 190 + 40 = 230,
// exactly the height of this sheet, and bt_restore_notpressed fills its whole width of 156.
// Neighbours here stand two pixels apart, so moving one rectangle by hand soon cuts into the next
// picture.
constexpr FrameData kFrames0[] = {
    {"box_border_bottom", 112, 64, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 112, 106, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 0, 134, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 42, 134, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 84, 148, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 0, 176, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 42, 176, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 84, 190, 40, 40, 0, 0, 0, 0},
    {"bt_checkbox_off", 126, 148, 20, 20, 0, 0, 0, 0},
    {"bt_checkbox_on", 126, 170, 20, 20, 0, 0, 0, 0},
    {"bt_checkbox_pressed", 126, 192, 20, 20, 0, 0, 0, 0},
    {"bt_home_notpressed", 0, 64, 54, 46, 0, 0, 0, 0},
    {"bt_home_pressed", 56, 64, 54, 46, 0, 0, 0, 0},
    {"bt_restore_notpressed", 0, 0, 156, 30, 0, 0, 0, 0},
    {"bt_restore_pressed", 0, 32, 156, 30, 0, 0, 0, 0},
    {"bt_share_notpressed", 0, 112, 50, 20, 0, 0, 0, 0},
    {"bt_share_pressed", 52, 112, 50, 20, 0, 0, 0, 0},
};

// The eight box_ names and the bt_share_ pair also appear in kFrames0, but at other positions, so
// a frame name means something only together with its sheet. Neighbours are one pixel apart here,
// not two: box_border_bottom ends at 40 and box_border_left starts at 41. The box set has four
// borders and four corners, 40 by 40 each, and no middle piece.
constexpr FrameData kFrames1[] = {
    {"box_border_bottom", 0, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 41, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 82, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 123, 0, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 164, 0, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 205, 0, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 0, 41, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 41, 41, 40, 40, 0, 0, 0, 0},
    {"bt_buy_notpressed", 0, 115, 50, 20, 0, 0, 0, 0},
    {"bt_buy_pressed", 51, 115, 50, 20, 0, 0, 0, 0},
    {"bt_close_notpressed", 82, 41, 44, 36, 0, 0, 0, 0},
    {"bt_close_pressed", 127, 41, 44, 36, 0, 0, 0, 0},
    {"bt_share_notpressed", 102, 115, 50, 20, 0, 0, 0, 0},
    {"bt_share_pressed", 153, 115, 50, 20, 0, 0, 0, 0},
    {"icon_coinpack1", 136, 136, 24, 18, 0, 0, 0, 0},
    {"icon_coinpack2", 211, 87, 24, 22, 0, 0, 0, 0},
    {"icon_coinpack3", 197, 41, 34, 22, 0, 0, 0, 0},
    {"icon_coinpack4", 204, 133, 38, 20, 0, 0, 0, 0},
    {"icon_coinpack5", 39, 136, 34, 20, 0, 0, 0, 0},
    {"icon_facebookgift", 211, 110, 24, 22, 0, 0, 0, 0},
    {"icon_gempack1", 109, 136, 26, 20, 0, 0, 0, 0},
    {"icon_gempack2", 172, 41, 24, 24, 0, 0, 0, 0},
    {"icon_gempack3", 211, 64, 34, 22, 0, 0, 0, 0},
    {"icon_gempack4", 0, 136, 38, 20, 0, 0, 0, 0},
    {"icon_gempack5", 74, 136, 34, 20, 0, 0, 0, 0},
    {"slot_shop", 0, 82, 210, 32, 0, 0, 0, 0},
};

// Three pictures of 332 by 220 in one row with two pixels between them: 0 to 332, 334 to 666 and
// 668 to 1000, which is the full width of the sheet. The names are strings with a leading zero, so
// a lookup built from a plain number, such as "1", would not match "01".
constexpr FrameData kFrames2[] = {
    {"01", 0, 0, 332, 220, 0, 0, 0, 0},
    {"02", 334, 0, 332, 220, 0, 0, 0, 0},
    {"03", 668, 0, 332, 220, 0, 0, 0, 0},
};

// The single frame covers the whole 346 by 144 sheet. Its last two numbers, 345 and 143, are one
// less than the frame's own width and height, so the two pairs must not be taken for each other.
constexpr FrameData kFrames3[] = {
    {"cloud", 0, 0, 346, 144, 0, 0, 345, 143},
};

// The frames that kItemIcons points to, plus hp_holder and monitor, which no table here refers to.
// Frames touch without a gap: c4_1 covers 0 to 30 in height and c4_2 starts at 30. The vehicle
// pictures come in pairs ending in _1 and _2, and the two of a pair have the same size, so
// swapping one for the other does not change the space they take.
constexpr FrameData kFrames4[] = {
    {"a1_1", 448, 120, 42, 30, 0, 0, 0, 0},
    {"a1_2", 0, 136, 42, 30, 0, 0, 0, 0},
    {"a2_1", 96, 198, 44, 28, 0, 0, 0, 0},
    {"a2_2", 140, 198, 44, 28, 0, 0, 0, 0},
    {"a3_1", 352, 162, 54, 28, 0, 0, 0, 0},
    {"a3_2", 0, 166, 54, 28, 0, 0, 0, 0},
    {"a4_1", 448, 60, 54, 30, 0, 0, 0, 0},
    {"a4_2", 448, 90, 54, 30, 0, 0, 0, 0},
    {"b1_1", 400, 206, 42, 28, 0, 0, 0, 0},
    {"b1_2", 442, 206, 42, 28, 0, 0, 0, 0},
    {"b2_1", 144, 226, 48, 26, 0, 0, 0, 0},
    {"b2_2", 192, 226, 48, 26, 0, 0, 0, 0},
    {"b3_1", 40, 226, 52, 26, 0, 0, 0, 0},
    {"b3_2", 92, 226, 52, 26, 0, 0, 0, 0},
    {"b4_1", 406, 178, 54, 28, 0, 0, 0, 0},
    {"b4_2", 296, 190, 54, 28, 0, 0, 0, 0},
    {"c1_1", 272, 218, 42, 28, 0, 0, 0, 0},
    {"c1_2", 314, 218, 42, 28, 0, 0, 0, 0},
    {"c2_1", 0, 194, 48, 28, 0, 0, 0, 0},
    {"c2_2", 48, 198, 48, 28, 0, 0, 0, 0},
    {"c3_1", 424, 150, 56, 28, 0, 0, 0, 0},
    {"c3_2", 296, 162, 56, 28, 0, 0, 0, 0},
    {"c4_1", 448, 0, 62, 30, 0, 0, 0, 0},
    {"c4_2", 448, 30, 62, 30, 0, 0, 0, 0},
    {"d1_1", 356, 218, 40, 28, 0, 0, 0, 0},
    {"d1_2", 0, 222, 40, 28, 0, 0, 0, 0},
    {"d2_1", 184, 198, 44, 28, 0, 0, 0, 0},
    {"d2_2", 228, 198, 44, 28, 0, 0, 0, 0},
    {"d3_1", 460, 178, 50, 28, 0, 0, 0, 0},
    {"d3_2", 350, 190, 50, 28, 0, 0, 0, 0},
    {"d4_1", 296, 132, 64, 30, 0, 0, 0, 0},
    {"d4_2", 360, 132, 64, 30, 0, 0, 0, 0},
    {"flappy_1", 396, 234, 40, 26, 0, 0, 0, 0},
    {"flappy_2", 436, 234, 40, 26, 0, 0, 0, 0},
    {"hp_holder", 240, 246, 46, 14, 0, 0, 0, 0},
    {"icon_flame", 78, 0, 74, 66, 0, 0, 0, 0},
    {"icon_laser", 152, 0, 74, 66, 0, 0, 0, 0},
    {"icon_mg1", 226, 0, 74, 66, 0, 0, 0, 0},
    {"icon_mg2", 300, 0, 74, 66, 0, 0, 0, 0},
    {"icon_missile", 374, 0, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid1", 78, 66, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid2", 152, 66, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid3", 226, 66, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid4", 300, 66, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid5", 374, 66, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid6", 0, 70, 74, 66, 0, 0, 0, 0},
    {"icon_orbitoid7", 74, 132, 74, 66, 0, 0, 0, 0},
    {"icon_supermg", 148, 132, 74, 66, 0, 0, 0, 0},
    {"icon_wave", 222, 132, 74, 66, 0, 0, 0, 0},
    {"monitor", 0, 0, 78, 70, 0, 0, 0, 0},
};

// Some rows carry a full size in the last two numbers that differs slightly from the frame size,
// and not always in the same direction: star is 30 by 30 with 29 and 30, while reward_flappy is
// 158 wide with 159. The plain and _on forms of reward_slot and reward_slot_big agree in both
// sizes, so a slot can change state without moving what is laid out around it.
constexpr FrameData kFrames5[] = {
    {"box_border_bottom", 173, 49, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 214, 49, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 173, 90, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 214, 90, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 169, 131, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 210, 131, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 0, 143, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 41, 143, 40, 40, 0, 0, 0, 0},
    {"bt_green_notpressed", 0, 184, 76, 30, 0, 0, 75, 29},
    {"bt_green_pressed", 77, 205, 76, 30, 0, 0, 75, 29},
    {"reward_1", 134, 143, 24, 18, 0, 0, 23, 18},
    {"reward_2", 109, 143, 24, 20, 0, 0, 0, 0},
    {"reward_3", 82, 143, 26, 24, 0, 0, 25, 24},
    {"reward_4", 185, 205, 28, 30, 0, 0, 0, 0},
    {"reward_flappy", 82, 172, 158, 32, 0, 0, 159, 31},
    {"reward_gems", 0, 98, 168, 44, 0, 0, 167, 44},
    {"reward_slot", 173, 0, 40, 48, 0, 0, 39, 48},
    {"reward_slot_big", 0, 0, 172, 48, 0, 0, 171, 48},
    {"reward_slot_big_on", 0, 49, 172, 48, 0, 0, 171, 48},
    {"reward_slot_on", 214, 0, 40, 48, 0, 0, 39, 48},
    {"star", 154, 205, 30, 30, 0, 0, 29, 30},
};

// bt_green_notpressed and bt_green_pressed are 76 by 30 here as in kFrames5, but here the last
// four numbers are zero, where kFrames5 gives 75 and 29. Code that reads those numbers has to cope
// with both forms, even for frames of the same name.
constexpr FrameData kFrames6[] = {
    {"box_border_bottom", 0, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 42, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 84, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 126, 0, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 168, 0, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 210, 0, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 0, 42, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 42, 42, 40, 40, 0, 0, 0, 0},
    {"bt_close_notpressed", 84, 42, 44, 36, 0, 0, 0, 0},
    {"bt_close_pressed", 130, 42, 44, 36, 0, 0, 0, 0},
    {"bt_green_notpressed", 84, 80, 76, 30, 0, 0, 0, 0},
    {"bt_green_pressed", 162, 80, 76, 30, 0, 0, 0, 0},
    {"nocoins", 0, 84, 62, 28, 0, 0, 0, 0},
    {"nogems", 176, 42, 66, 32, 0, 0, 0, 0},
};

// The rows are not sorted by name: the title letters stand in the order z, a, v, r, u. They are
// all 42 high, but u is 36 wide and the others 32, so letters set side by side need their own
// widths and not one fixed step. The star ends at 494 + 16 = 510, the right edge of the sheet.
constexpr FrameData kFrames7[] = {
    {"bt_like_notpressed", 190, 30, 32, 32, 0, 0, 0, 0},
    {"bt_like_pressed", 384, 32, 32, 32, 0, 0, 0, 0},
    {"bt_moregames_notpressed", 258, 30, 90, 38, 0, 0, 0, 0},
    {"bt_moregames_pressed", 418, 32, 90, 38, 0, 0, 0, 0},
    {"bt_noads_notpressed", 404, 0, 88, 30, 0, 0, 0, 0},
    {"bt_noads_pressed", 0, 0, 88, 30, 0, 0, 0, 0},
    {"bt_options_notpressed", 38, 32, 40, 40, 0, 0, 0, 0},
    {"bt_options_pressed", 80, 32, 40, 40, 0, 0, 0, 0},
    {"game_title_z", 122, 30, 32, 42, 0, 0, 0, 0},
    {"game_title_a", 350, 30, 32, 42, 0, 0, 0, 0},
    {"game_title_v", 224, 30, 32, 42, 0, 0, 0, 0},
    {"game_title_r", 156, 30, 32, 42, 0, 0, 0, 0},
    {"game_title_u", 0, 32, 36, 42, 0, 0, 0, 0},
    {"game_title_star", 494, 0, 16, 16, 0, 0, 0, 0},
    {"game_title_subtitle", 90, 0, 312, 28, 0, 0, 0, 0},
};

// Two rows show how the last four numbers work. notification_02 is 12 by 12 with 2, 2, 16, 16: it
// sits two pixels in from every side of a 16 by 16 picture, since 2 + 12 + 2 = 16, and so keeps
// the same centre as the 16 by 16 notification_01. levelbar_fill is 10 high, starts 2 down in a
// height of 15 and leaves 3 below; levelbar_bg has the same full height of 15, so the two line up
// only if the offset is honoured.
constexpr FrameData kFrames8[] = {
    {"box_border_bottom", 200, 92, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 240, 92, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 280, 92, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 92, 106, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 132, 106, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 172, 132, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 212, 132, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 252, 132, 40, 40, 0, 0, 0, 0},
    {"bt_change_notpressed", 0, 220, 76, 16, 0, 0, 75, 16},
    {"bt_change_pressed", 76, 222, 76, 16, 0, 0, 75, 16},
    {"bt_daily_notpressed", 200, 0, 54, 46, 0, 0, 54, 45},
    {"bt_daily_pressed", 254, 0, 54, 46, 0, 0, 54, 45},
    {"bt_getmorecoins_notpressed", 168, 218, 78, 16, 0, 0, 77, 15},
    {"bt_getmorecoins_pressed", 246, 218, 78, 16, 0, 0, 77, 15},
    {"bt_getmoregems_notpressed", 152, 234, 56, 16, 0, 0, 56, 15},
    {"bt_getmoregems_pressed", 208, 234, 56, 16, 0, 0, 56, 15},
    {"bt_green_notpressed", 170, 172, 76, 30, 0, 0, 75, 29},
    {"bt_green_pressed", 246, 172, 76, 30, 0, 0, 75, 29},
    {"bt_home_notpressed", 200, 46, 54, 46, 0, 0, 54, 45},
    {"bt_home_pressed", 254, 46, 54, 46, 0, 0, 54, 45},
    {"bt_play_notpressed", 92, 0, 54, 60, 0, 0, 0, 0},
    {"bt_play_pressed", 146, 0, 54, 60, 0, 0, 0, 0},
    {"bt_tutorial_notpressed", 92, 60, 54, 46, 0, 0, 54, 45},
    {"bt_tutorial_pressed", 146, 60, 54, 46, 0, 0, 54, 45},
    {"bt_upgrade_notpressed", 92, 182, 76, 20, 0, 0, 75, 19},
    {"bt_upgrade_pressed", 92, 202, 76, 20, 0, 0, 75, 19},
    {"levelbar_bg", 168, 202, 158, 16, 0, 0, 158, 15},
    {"levelbar_fill", 342, 14, 4, 10, 0, 2, 4, 15},
    {"notification_01", 322, 52, 16, 16, 0, 0, 0, 0},
    {"notification_02", 334, 0, 12, 12, 2, 2, 16, 16},
    {"padlock", 308, 12, 32, 40, 0, 0, 0, 0},
    {"slot_upgrade", 0, 0, 92, 220, 0, 0, 92, 219},
    {"star", 292, 132, 30, 30, 0, 0, 29, 30},
    {"upgrade_bar", 308, 52, 14, 38, 0, 0, 13, 38},
    {"upgrade_bg", 92, 146, 78, 36, 0, 0, 77, 36},
};

// Many names are shared with kFrames8 at the same size but at other positions, among them the
// level bar, the notification pair, padlock and upgrade_bar. The trimmed rows repeat their offsets
// too: levelbar_fill has 0, 2, 4, 15 and notification_02 has 2, 2, 16, 16. If one of these
// pictures changes size, both tables are affected.
constexpr FrameData kFrames9[] = {
    {"arrow_left", 218, 0, 20, 36, 0, 0, 20, 35},
    {"arrow_right", 216, 38, 20, 36, 0, 0, 20, 35},
    {"bt_getmorecoins_notpressed", 138, 208, 78, 16, 0, 0, 77, 15},
    {"bt_getmorecoins_pressed", 160, 226, 78, 16, 0, 0, 77, 15},
    {"bt_getmoregems_notpressed", 172, 166, 56, 16, 0, 0, 56, 15},
    {"bt_getmoregems_pressed", 172, 184, 56, 16, 0, 0, 56, 15},
    {"bt_style01_notpressed", 138, 38, 76, 30, 0, 0, 75, 29},
    {"bt_style01_pressed", 138, 70, 76, 30, 0, 0, 75, 29},
    {"bt_style01b_notpressed", 138, 102, 76, 30, 0, 0, 75, 29},
    {"bt_style01b_pressed", 138, 134, 76, 30, 0, 0, 75, 29},
    {"coin", 216, 150, 14, 14, 0, 0, 13, 13},
    {"gem", 216, 134, 18, 14, 0, 0, 17, 14},
    {"levelbar_bg", 0, 232, 158, 16, 0, 0, 158, 15},
    {"levelbar_fill", 232, 76, 4, 10, 0, 2, 4, 15},
    {"notification_01", 216, 116, 16, 16, 0, 0, 0, 0},
    {"notification_02", 218, 202, 12, 12, 2, 2, 16, 16},
    {"padlock", 138, 166, 32, 40, 0, 0, 0, 0},
    {"slot_change", 0, 0, 136, 230, 0, 0, 135, 230},
    {"upgrade_bar", 216, 76, 14, 38, 0, 0, 13, 38},
    {"upgrade_bg", 138, 0, 78, 36, 0, 0, 77, 36},
};

// bt_noads_notpressed is a cut-out 72 wide from a picture 88 wide, starting at its left edge, so
// 88 - 72 = 16 pixels on the right are left out. The pressed form is stored at the full 88, so the
// full size, not the frame size, is what the two states have in common. sunray ends at 386 + 84 =
// 470, the right edge of the sheet.
constexpr FrameData kFrames10[] = {
    {"bg_glow", 0, 0, 230, 156, 0, 0, 229, 156},
    {"box_border_bottom", 294, 200, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 252, 208, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 344, 196, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 344, 154, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 302, 158, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 312, 112, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 260, 158, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 210, 208, 40, 40, 0, 0, 0, 0},
    {"bt_getmorecoins_notpressed", 306, 94, 78, 16, 0, 0, 77, 15},
    {"bt_getmorecoins_pressed", 232, 140, 78, 16, 0, 0, 77, 15},
    {"bt_getmoregems_notpressed", 310, 76, 56, 16, 0, 0, 56, 15},
    {"bt_getmoregems_pressed", 310, 58, 56, 16, 0, 0, 56, 15},
    {"bt_noads_notpressed", 232, 90, 72, 30, 0, 0, 88, 30},
    {"bt_noads_pressed", 0, 226, 88, 30, 0, 0, 0, 0},
    {"bt_style01_notpressed", 232, 58, 76, 30, 0, 0, 75, 29},
    {"bt_style01_pressed", 90, 226, 76, 30, 0, 0, 75, 29},
    {"coin", 294, 242, 14, 14, 0, 0, 13, 13},
    {"header", 232, 122, 78, 16, 0, 0, 78, 15},
    {"icon_coinpack1", 336, 238, 24, 18, 0, 0, 23, 18},
    {"icon_gempack1", 386, 230, 26, 20, 0, 0, 0, 0},
    {"levelbar_bg", 0, 208, 158, 16, 0, 0, 158, 15},
    {"levelbar_fill", 160, 208, 4, 10, 0, 2, 4, 15},
    {"levelbar_frame", 232, 0, 152, 56, 0, 0, 152, 55},
    {"padlock_open", 310, 242, 10, 14, 0, 0, 0, 0},
    {"reward_slot_on", 168, 208, 40, 48, 0, 0, 39, 48},
    {"star", 354, 112, 30, 30, 0, 0, 29, 30},
    {"sunray", 386, 0, 84, 228, 0, 0, 83, 227},
    {"title", 0, 158, 258, 48, 0, 0, 257, 47},
    {"star_big_off", 412, 228, 28, 28, 0, 0, 0, 0},
    {"star_big_on", 441, 228, 28, 28, 0, 0, 0, 0},
};

// This sheet keeps four pixels free between frames and around its outer edge. box_rating runs from
// 4 to 256 and the buttons start at 260; the stars end at 350 + 34 = 384 and the sheet is 388
// wide. In height, 4 + 172 + 4 gives the 180 of the sheet.
constexpr FrameData kFrames11[] = {
    {"box_rating", 4, 4, 252, 172, 0, 0, 0, 0},
    {"bt_rategray_notpressed", 260, 130, 86, 38, 0, 0, 0, 0},
    {"bt_rategray_pressed", 260, 88, 86, 38, 0, 0, 0, 0},
    {"bt_rateyellow_notpressed", 260, 46, 86, 38, 0, 0, 0, 0},
    {"bt_rateyellow_pressed", 260, 4, 86, 38, 0, 0, 0, 0},
    {"ratingstar_off", 350, 40, 34, 32, 0, 0, 0, 0},
    {"ratingstar_on", 350, 4, 34, 32, 0, 0, 0, 0},
};

// Nine frames of 24 by 24 on a grid with a step of 26, which leaves two pixels between them. A
// direction's pressed frame is 26 to the right of its notpressed frame; dpad_center has no pressed
// form.
constexpr FrameData kFrames12[] = {
    {"bt_dpad_up_notpressed", 0, 0, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_up_pressed", 26, 0, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_right_notpressed", 52, 0, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_right_pressed", 78, 0, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_down_notpressed", 0, 26, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_down_pressed", 26, 26, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_left_notpressed", 52, 26, 24, 24, 0, 0, 0, 0},
    {"bt_dpad_left_pressed", 78, 26, 24, 24, 0, 0, 0, 0},
    {"dpad_center", 0, 52, 24, 24, 0, 0, 0, 0},
};

// The largest sheet, and the one the vehicle, side vehicle and bullet tables below take their
// frames from. All rows have zeros in the last four places, so the frame size is the full size of
// the picture. That size matters beyond drawing: the collision shapes, the offsets and the bullet
// radii further down are in proportion to it, so a picture that changes size needs those tables
// made anew as well.
constexpr FrameData kFrames13[] = {
    {"box_border_bottom", 372, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_left", 414, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_right", 456, 0, 40, 40, 0, 0, 0, 0},
    {"box_border_top", 372, 42, 40, 40, 0, 0, 0, 0},
    {"box_corner_botleft", 414, 42, 40, 40, 0, 0, 0, 0},
    {"box_corner_botright", 456, 42, 40, 40, 0, 0, 0, 0},
    {"box_corner_topleft", 72, 50, 40, 40, 0, 0, 0, 0},
    {"box_corner_topright", 114, 50, 40, 40, 0, 0, 0, 0},
    {"bt_green_notpressed", 386, 118, 76, 30, 0, 0, 0, 0},
    {"bt_green_pressed", 150, 122, 76, 30, 0, 0, 0, 0},
    {"bt_red_notpressed", 228, 122, 76, 30, 0, 0, 0, 0},
    {"bt_red_pressed", 56, 126, 76, 30, 0, 0, 0, 0},
    {"gem", 492, 397, 18, 14, 0, 0, 0, 0},
    {"bt_pause_notpressed", 474, 84, 32, 32, 0, 0, 0, 0},
    {"bt_pause_pressed", 116, 92, 32, 32, 0, 0, 0, 0},
    {"hpbar_bg", 20, 395, 154, 16, 0, 0, 0, 0},
    {"hpbar_fill", 60, 72, 4, 10, 0, 0, 0, 0},
    {"holder_score", 134, 371, 90, 20, 0, 0, 0, 0},
    {"holder_coins", 42, 373, 64, 20, 0, 0, 0, 0},
    {"label_repair", 276, 412, 41, 13, 0, 0, 0, 0},
    {"label_magnet", 348, 411, 43, 13, 0, 0, 0, 0},
    {"label_2x", 176, 411, 52, 13, 0, 0, 0, 0},
    {"pickup_01", 266, 186, 26, 26, 0, 0, 0, 0},
    {"pickup_02", 318, 216, 26, 26, 0, 0, 0, 0},
    {"pickup_03", 481, 309, 26, 26, 0, 0, 0, 0},
    {"pickup_04", 481, 337, 26, 26, 0, 0, 0, 0},
    {"coin_pickup_01", 110, 158, 20, 20, 0, 0, 0, 0},
    {"coin_pickup_02", 46, 317, 20, 20, 0, 0, 0, 0},
    {"coin_pickup_03", 226, 371, 20, 20, 0, 0, 0, 0},
    {"coin_pickup_04", 248, 371, 20, 20, 0, 0, 0, 0},
    {"coin_pickup_05", 108, 373, 20, 20, 0, 0, 0, 0},
    {"hit1", 498, 0, 14, 14, 0, 0, 0, 0},
    {"hit2", 498, 16, 14, 14, 0, 0, 0, 0},
    {"explosion01", 72, 0, 48, 48, 0, 0, 0, 0},
    {"explosion02", 122, 0, 48, 48, 0, 0, 0, 0},
    {"explosion03", 172, 0, 48, 48, 0, 0, 0, 0},
    {"explosion04", 222, 0, 48, 48, 0, 0, 0, 0},
    {"explosion05", 272, 0, 48, 48, 0, 0, 0, 0},
    {"explosion06", 322, 0, 48, 48, 0, 0, 0, 0},
    {"coin_01", 498, 32, 14, 14, 0, 0, 0, 0},
    {"coin_02", 498, 48, 14, 14, 0, 0, 0, 0},
    {"coin_03", 498, 64, 14, 14, 0, 0, 0, 0},
    {"coin_04", 134, 126, 14, 14, 0, 0, 0, 0},
    {"coin_05", 260, 398, 14, 14, 0, 0, 0, 0},
    {"gem_pickup", 354, 68, 16, 14, 0, 0, 0, 0},
    {"repair", 330, 88, 22, 22, 0, 0, 0, 0},
    {"magnet", 306, 122, 22, 22, 0, 0, 0, 0},
    {"2x", 361, 152, 22, 22, 0, 0, 0, 0},
    {"effect_2x", 348, 394, 26, 15, 0, 0, 0, 0},
    {"effect_magnet", 0, 0, 70, 70, 0, 0, 0, 0},
    {"obstacle_top", 312, 370, 46, 22, 0, 0, 0, 0},
    {"obstacle_middle", 349, 278, 38, 30, 0, 0, 0, 0},
    {"obstacle_bottom", 360, 370, 46, 22, 0, 0, 0, 0},
    {"player_a1_1", 469, 182, 42, 30, 0, 0, 0, 0},
    {"player_a1_2", 0, 268, 42, 30, 0, 0, 0, 0},
    {"player_a1_3", 305, 278, 42, 30, 0, 0, 0, 0},
    {"player_a2_1", 468, 246, 44, 30, 0, 0, 0, 0},
    {"player_a2_2", 198, 250, 44, 30, 0, 0, 0, 0},
    {"player_a2_3", 50, 254, 44, 30, 0, 0, 0, 0},
    {"player_a3_1", 464, 118, 48, 30, 0, 0, 0, 0},
    {"player_a3_2", 107, 218, 48, 30, 0, 0, 0, 0},
    {"player_a3_3", 157, 218, 48, 30, 0, 0, 0, 0},
    {"player_a4_1", 361, 182, 52, 30, 0, 0, 0, 0},
    {"player_a4_2", 415, 182, 52, 30, 0, 0, 0, 0},
    {"player_a4_3", 299, 184, 52, 30, 0, 0, 0, 0},
    {"player_b1_1", 344, 310, 42, 28, 0, 0, 0, 0},
    {"player_b1_2", 334, 340, 42, 28, 0, 0, 0, 0},
    {"player_b1_3", 378, 340, 42, 28, 0, 0, 0, 0},
    {"player_b2_1", 433, 309, 46, 28, 0, 0, 0, 0},
    {"player_b2_2", 296, 310, 46, 28, 0, 0, 0, 0},
    {"player_b2_3", 240, 311, 46, 28, 0, 0, 0, 0},
    {"player_b3_1", 389, 278, 50, 29, 0, 0, 0, 0},
    {"player_b3_2", 441, 278, 50, 29, 0, 0, 0, 0},
    {"player_b3_3", 244, 280, 50, 29, 0, 0, 0, 0},
    {"player_b4_1", 0, 140, 53, 30, 0, 0, 0, 0},
    {"player_b4_2", 386, 150, 53, 30, 0, 0, 0, 0},
    {"player_b4_3", 441, 150, 53, 30, 0, 0, 0, 0},
    {"player_c1_1", 44, 286, 42, 29, 0, 0, 0, 0},
    {"player_c1_2", 0, 300, 42, 29, 0, 0, 0, 0},
    {"player_c1_3", 389, 309, 42, 29, 0, 0, 0, 0},
    {"player_c2_1", 257, 248, 46, 30, 0, 0, 0, 0},
    {"player_c2_2", 102, 250, 46, 30, 0, 0, 0, 0},
    {"player_c2_3", 150, 250, 46, 30, 0, 0, 0, 0},
    {"player_c3_1", 110, 186, 50, 30, 0, 0, 0, 0},
    {"player_c3_2", 162, 186, 50, 30, 0, 0, 0, 0},
    {"player_c3_3", 214, 186, 50, 30, 0, 0, 0, 0},
    {"player_c4_1", 306, 152, 53, 30, 0, 0, 0, 0},
    {"player_c4_2", 134, 154, 53, 30, 0, 0, 0, 0},
    {"player_c4_3", 189, 154, 53, 30, 0, 0, 0, 0},
    {"player_d1_1", 226, 341, 42, 28, 0, 0, 0, 0},
    {"player_d1_2", 46, 343, 42, 28, 0, 0, 0, 0},
    {"player_d1_3", 90, 343, 42, 28, 0, 0, 0, 0},
    {"player_d2_1", 96, 282, 46, 29, 0, 0, 0, 0},
    {"player_d2_2", 144, 282, 46, 29, 0, 0, 0, 0},
    {"player_d2_3", 192, 282, 46, 29, 0, 0, 0, 0},
    {"player_d3_1", 55, 190, 50, 30, 0, 0, 0, 0},
    {"player_d3_2", 0, 204, 50, 30, 0, 0, 0, 0},
    {"player_d3_3", 353, 214, 50, 30, 0, 0, 0, 0},
    {"player_d4_1", 244, 154, 53, 30, 0, 0, 0, 0},
    {"player_d4_2", 55, 158, 53, 30, 0, 0, 0, 0},
    {"player_d4_3", 0, 172, 53, 30, 0, 0, 0, 0},
    {"player_special_1", 134, 343, 40, 26, 0, 0, 0, 0},
    {"player_special_2", 176, 343, 40, 26, 0, 0, 0, 0},
    {"player_special_3", 0, 361, 40, 26, 0, 0, 0, 0},
    {"enemy_a1_1", 422, 369, 40, 26, 0, 0, 0, 0},
    {"enemy_a1_2", 464, 369, 40, 26, 0, 0, 0, 0},
    {"enemy_a1_3", 270, 370, 40, 26, 0, 0, 0, 0},
    {"enemy_a2_1", 88, 313, 44, 28, 0, 0, 0, 0},
    {"enemy_a2_2", 134, 313, 44, 28, 0, 0, 0, 0},
    {"enemy_a2_3", 180, 313, 44, 28, 0, 0, 0, 0},
    {"enemy_b1_1", 0, 331, 44, 28, 0, 0, 0, 0},
    {"enemy_b1_2", 433, 339, 44, 28, 0, 0, 0, 0},
    {"enemy_b1_3", 288, 340, 44, 28, 0, 0, 0, 0},
    {"enemy_b2_1", 207, 218, 48, 30, 0, 0, 0, 0},
    {"enemy_b2_2", 52, 222, 48, 30, 0, 0, 0, 0},
    {"enemy_b2_3", 0, 236, 48, 30, 0, 0, 0, 0},
    {"enemy_c1_1", 318, 246, 48, 30, 0, 0, 0, 0},
    {"enemy_c1_2", 368, 246, 48, 30, 0, 0, 0, 0},
    {"enemy_c1_3", 418, 246, 48, 30, 0, 0, 0, 0},
    {"enemy_c2_1", 60, 92, 54, 32, 0, 0, 0, 0},
    {"enemy_c2_2", 0, 106, 54, 32, 0, 0, 0, 0},
    {"enemy_c2_3", 330, 118, 54, 32, 0, 0, 0, 0},
    {"enemy_d1_1", 405, 214, 50, 30, 0, 0, 0, 0},
    {"enemy_d1_2", 457, 214, 50, 30, 0, 0, 0, 0},
    {"enemy_d1_3", 266, 216, 50, 30, 0, 0, 0, 0},
    {"enemy_d2_1", 156, 88, 56, 32, 0, 0, 0, 0},
    {"enemy_d2_2", 214, 88, 56, 32, 0, 0, 0, 0},
    {"enemy_d2_3", 272, 88, 56, 32, 0, 0, 0, 0},
    {"enemy_e1_1", 0, 72, 58, 32, 0, 0, 0, 0},
    {"enemy_e1_2", 354, 84, 58, 32, 0, 0, 0, 0},
    {"enemy_e1_3", 414, 84, 58, 32, 0, 0, 0, 0},
    {"enemy_e2_1", 156, 50, 64, 36, 0, 0, 0, 0},
    {"enemy_e2_2", 222, 50, 64, 36, 0, 0, 0, 0},
    {"enemy_e2_3", 288, 50, 64, 36, 0, 0, 0, 0},
    {"drone_orbitoid_1", 354, 50, 16, 16, 0, 0, 0, 0},
    {"drone_orbitoid_2", 496, 150, 16, 16, 0, 0, 0, 0},
    {"drone_orbitoid_3", 270, 341, 16, 16, 0, 0, 0, 0},
    {"drone_twinhovers_1", 448, 397, 20, 14, 0, 0, 0, 0},
    {"drone_twinhovers_2", 470, 397, 20, 14, 0, 0, 0, 0},
    {"drone_twinorbits_1", 242, 393, 16, 16, 0, 0, 0, 0},
    {"drone_twinorbits_2", 312, 394, 16, 16, 0, 0, 0, 0},
    {"drone_twinorbits_3", 330, 394, 16, 16, 0, 0, 0, 0},
    {"drone_planetary_1", 176, 393, 20, 16, 0, 0, 0, 0},
    {"drone_planetary_2", 198, 393, 20, 16, 0, 0, 0, 0},
    {"drone_planetary_3", 220, 393, 20, 16, 0, 0, 0, 0},
    {"drone_chargeshot_1", 493, 278, 18, 18, 0, 0, 0, 0},
    {"drone_chargeshot_2", 68, 317, 18, 18, 0, 0, 0, 0},
    {"drone_chargeshot_3", 0, 389, 18, 18, 0, 0, 0, 0},
    {"drone_hoverarray_1", 276, 398, 18, 12, 0, 0, 0, 0},
    {"drone_hoverarray_2", 0, 409, 18, 12, 0, 0, 0, 0},
    {"drone_alien_1", 376, 394, 22, 14, 0, 0, 0, 0},
    {"drone_alien_2", 400, 397, 22, 14, 0, 0, 0, 0},
    {"drone_alien_3", 424, 397, 22, 14, 0, 0, 0, 0},
    {"bullet_big_round_red", 226, 313, 12, 12, 0, 0, 0, 0},
    {"bullet_medium_round_red", 134, 142, 9, 9, 0, 0, 0, 0},
    {"bullet_small_round_red", 257, 218, 7, 7, 0, 0, 0, 0},
    {"bullet_small_round_yellow", 257, 227, 7, 7, 0, 0, 0, 0},
    {"bullet_small_round_green", 257, 236, 7, 7, 0, 0, 0, 0},
    {"bullet_small_round_blue", 305, 248, 7, 7, 0, 0, 0, 0},
    {"bullet_small_oval_red", 60, 84, 10, 6, 0, 0, 0, 0},
    {"bullet_small_arrow_red", 244, 250, 10, 6, 0, 0, 0, 0},
    {"bullet_small_arrow_green", 305, 257, 10, 6, 0, 0, 0, 0},
    {"bullet_laser_purple", 319, 412, 24, 5, 0, 0, 0, 0},
    {"bullet_big_round_blue", 226, 327, 12, 12, 0, 0, 0, 0},
    {"bullet_medium_arrow_purple", 493, 298, 13, 8, 0, 0, 0, 0},
    {"bullet_medium_oval_green", 270, 359, 12, 8, 0, 0, 0, 0},
    {"bullet_flame", 496, 168, 16, 12, 0, 0, 0, 0},
    {"bullet_laser_red", 20, 413, 24, 5, 0, 0, 0, 0},
    {"bullet_rectangular_yellow", 244, 258, 11, 5, 0, 0, 0, 0},
    {"bullet_rectangular_red", 244, 265, 11, 5, 0, 0, 0, 0},
    {"bullet_missile", 230, 411, 17, 7, 0, 0, 0, 0},
    {"bullet_glowing_green", 408, 370, 12, 12, 0, 0, 0, 0},
    {"bullet_glowing_blue", 296, 398, 12, 12, 0, 0, 0, 0},
};

// The parts of one figure, stored singly: there is one arm and one leg, so a figure with two of
// either has to use the same frame twice. eyes and eyes_closed are both 8 by 4 and can replace
// each other in place. The frames end at 50 + 8 = 58 of the sheet's width of 64.
constexpr FrameData kFrames14[] = {
    {"head", 16, 0, 16, 16, 0, 0, 0, 0},
    {"eyes", 50, 0, 8, 4, 0, 0, 0, 0},
    {"eyes_closed", 50, 6, 8, 4, 0, 0, 0, 0},
    {"body", 0, 0, 14, 20, 0, 0, 0, 0},
    {"arm", 42, 0, 6, 14, 0, 0, 0, 0},
    {"leg", 34, 0, 6, 16, 0, 0, 0, 0},
};

// Ties each frame table to its image: lookup name, file path, sheet width and height, the rows and
// their number. The lookup name is the path without .png and with dots for slashes, so the two
// must change together. The width and height are those the frame rectangles were laid out in; a
// wrong value would shift any texture coordinate worked out from them. std::size keeps the row
// count right when frames are added, and needs the frame table to be declared above this one.
constexpr SheetData kSheets[] = {
    {"assets.ContentSettings.ContentSettings-sheet", "assets/ContentSettings/ContentSettings-sheet.png", 156, 230, kFrames0, std::size(kFrames0)},
    {"assets.ContentShop.ContentShop-sheet", "assets/ContentShop/ContentShop-sheet.png", 252, 156, kFrames1, std::size(kFrames1)},
    {"assets.ContentTutorial.ContentTutorial-sheet", "assets/ContentTutorial/ContentTutorial-sheet.png", 1000, 220, kFrames2, std::size(kFrames2)},
    {"assets.General.General-sheet", "assets/General/General-sheet.png", 346, 144, kFrames3, std::size(kFrames3)},
    {"assets.General.Icons-sheet", "assets/General/Icons-sheet.png", 510, 266, kFrames4, std::size(kFrames4)},
    {"assets.PopupDailyReward.PopupDailyReward-sheet", "assets/PopupDailyReward/PopupDailyReward-sheet.png", 256, 238, kFrames5, std::size(kFrames5)},
    {"assets.PopupMissingCredit.PopupMissingCredit-sheet", "assets/PopupMissingCredit/PopupMissingCredit-sheet.png", 250, 114, kFrames6, std::size(kFrames6)},
    {"assets.ScreenHome.ScreenHome-sheet", "assets/ScreenHome/ScreenHome-sheet.png", 510, 74, kFrames7, std::size(kFrames7)},
    {"assets.ScreenPreGame.ScreenPreGame-sheet", "assets/ScreenPreGame/ScreenPreGame-sheet.png", 346, 256, kFrames8, std::size(kFrames8)},
    {"assets.ScreenSelectItem.ScreenSelectItem-sheet", "assets/ScreenSelectItem/ScreenSelectItem-sheet.png", 238, 250, kFrames9, std::size(kFrames9)},
    {"assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet", "assets/ContentGameOverLevelWin/ContentGameOverLevelWin-sheet.png", 470, 256, kFrames10, std::size(kFrames10)},
    {"mvlibrary.MVAssets.MVContentFeedback.MVContentFeedback-sheet", "mvlibrary/MVAssets/MVContentFeedback/MVContentFeedback-sheet.png", 388, 180, kFrames11, std::size(kFrames11)},
    {"mvlibrary.MVAssets.MVDPad.MVDPad-sheet", "mvlibrary/MVAssets/MVDPad/MVDPad-sheet.png", 104, 76, kFrames12, std::size(kFrames12)},
    {"assets.ScreenGame.ScreenGame-sheet", "assets/ScreenGame/ScreenGame-sheet.png", 512, 426, kFrames13, std::size(kFrames13)},
    {"assets.Skeletons.Hero-sheet", "assets/Skeletons/Hero-sheet.png", 64, 20, kFrames14, std::size(kFrames14)},
};

// The picture lists for the vehicles, numbered in the order of the rows of kVehicleImages. Each
// list has three frames, and the three are of one size in kFrames13, for example 42 by 30 for
// player_a1, so stepping through them does not change the outline. The strings have to match frame
// names of that sheet exactly; the compiler cannot check this, as they are plain text.
constexpr const char* kVehicleImages0[] = {"player_a1_1", "player_a1_2", "player_a1_3"};
constexpr const char* kVehicleImages1[] = {"player_a2_1", "player_a2_2", "player_a2_3"};
constexpr const char* kVehicleImages2[] = {"player_a3_1", "player_a3_2", "player_a3_3"};
constexpr const char* kVehicleImages3[] = {"player_a4_1", "player_a4_2", "player_a4_3"};
constexpr const char* kVehicleImages4[] = {"player_b1_1", "player_b1_2", "player_b1_3"};
constexpr const char* kVehicleImages5[] = {"player_b2_1", "player_b2_2", "player_b2_3"};
constexpr const char* kVehicleImages6[] = {"player_b3_1", "player_b3_2", "player_b3_3"};
constexpr const char* kVehicleImages7[] = {"player_b4_1", "player_b4_2", "player_b4_3"};
constexpr const char* kVehicleImages8[] = {"player_c1_1", "player_c1_2", "player_c1_3"};
constexpr const char* kVehicleImages9[] = {"player_c2_1", "player_c2_2", "player_c2_3"};
constexpr const char* kVehicleImages10[] = {"player_c3_1", "player_c3_2", "player_c3_3"};
constexpr const char* kVehicleImages11[] = {"player_c4_1", "player_c4_2", "player_c4_3"};
constexpr const char* kVehicleImages12[] = {"player_d1_1", "player_d1_2", "player_d1_3"};
constexpr const char* kVehicleImages13[] = {"player_d2_1", "player_d2_2", "player_d2_3"};
constexpr const char* kVehicleImages14[] = {"player_d3_1", "player_d3_2", "player_d3_3"};
constexpr const char* kVehicleImages15[] = {"player_d4_1", "player_d4_2", "player_d4_3"};
// The one player list outside the pattern of a letter from a to d and a digit from 1 to 4. Its
// frames are 40 by 26, and its item icon is flappy_1, not a frame named after the player, so
// neither name can be derived from the other.
constexpr const char* kVehicleImages16[] = {"player_special_1", "player_special_2", "player_special_3"};
// From here the lists belong to enemies: letters a to e with two variants each, which gives the
// ten lists 17 to 26. Their frame sizes grow from 40 by 26 for enemy_a1 to 64 by 36 for enemy_e2,
// while the number of frames stays at three.
constexpr const char* kVehicleImages17[] = {"enemy_a1_1", "enemy_a1_2", "enemy_a1_3"};
constexpr const char* kVehicleImages18[] = {"enemy_a2_1", "enemy_a2_2", "enemy_a2_3"};
constexpr const char* kVehicleImages19[] = {"enemy_b1_1", "enemy_b1_2", "enemy_b1_3"};
constexpr const char* kVehicleImages20[] = {"enemy_b2_1", "enemy_b2_2", "enemy_b2_3"};
constexpr const char* kVehicleImages21[] = {"enemy_c1_1", "enemy_c1_2", "enemy_c1_3"};
constexpr const char* kVehicleImages22[] = {"enemy_c2_1", "enemy_c2_2", "enemy_c2_3"};
constexpr const char* kVehicleImages23[] = {"enemy_d1_1", "enemy_d1_2", "enemy_d1_3"};
constexpr const char* kVehicleImages24[] = {"enemy_d2_1", "enemy_d2_2", "enemy_d2_3"};
constexpr const char* kVehicleImages25[] = {"enemy_e1_1", "enemy_e1_2", "enemy_e1_3"};
constexpr const char* kVehicleImages26[] = {"enemy_e2_1", "enemy_e2_2", "enemy_e2_3"};
// Maps a vehicle key to its frames. The same 27 keys in the same order return in
// kVehicleWeaponOffsets and kVehicleCenterOffsets, and they are the keys of kFixtures, so a new
// vehicle needs a row in each of these tables. A player also has an icon in kItemIcons; the
// enemies have none there.
constexpr NamedList kVehicleImages[] = {
    {"kPlayerA1", kVehicleImages0, std::size(kVehicleImages0)},
    {"kPlayerA2", kVehicleImages1, std::size(kVehicleImages1)},
    {"kPlayerA3", kVehicleImages2, std::size(kVehicleImages2)},
    {"kPlayerA4", kVehicleImages3, std::size(kVehicleImages3)},
    {"kPlayerB1", kVehicleImages4, std::size(kVehicleImages4)},
    {"kPlayerB2", kVehicleImages5, std::size(kVehicleImages5)},
    {"kPlayerB3", kVehicleImages6, std::size(kVehicleImages6)},
    {"kPlayerB4", kVehicleImages7, std::size(kVehicleImages7)},
    {"kPlayerC1", kVehicleImages8, std::size(kVehicleImages8)},
    {"kPlayerC2", kVehicleImages9, std::size(kVehicleImages9)},
    {"kPlayerC3", kVehicleImages10, std::size(kVehicleImages10)},
    {"kPlayerC4", kVehicleImages11, std::size(kVehicleImages11)},
    {"kPlayerD1", kVehicleImages12, std::size(kVehicleImages12)},
    {"kPlayerD2", kVehicleImages13, std::size(kVehicleImages13)},
    {"kPlayerD3", kVehicleImages14, std::size(kVehicleImages14)},
    {"kPlayerD4", kVehicleImages15, std::size(kVehicleImages15)},
    {"kPlayerSpecial", kVehicleImages16, std::size(kVehicleImages16)},
    {"kEnemyA1", kVehicleImages17, std::size(kVehicleImages17)},
    {"kEnemyA2", kVehicleImages18, std::size(kVehicleImages18)},
    {"kEnemyB1", kVehicleImages19, std::size(kVehicleImages19)},
    {"kEnemyB2", kVehicleImages20, std::size(kVehicleImages20)},
    {"kEnemyC1", kVehicleImages21, std::size(kVehicleImages21)},
    {"kEnemyC2", kVehicleImages22, std::size(kVehicleImages22)},
    {"kEnemyD1", kVehicleImages23, std::size(kVehicleImages23)},
    {"kEnemyD2", kVehicleImages24, std::size(kVehicleImages24)},
    {"kEnemyE1", kVehicleImages25, std::size(kVehicleImages25)},
    {"kEnemyE2", kVehicleImages26, std::size(kVehicleImages26)},
};

// The picture lists of the side vehicles, in the order of kSideVehicleImages. Unlike the vehicle
// lists they differ in length, so code that steps through them has to use the count stored with
// the list.
constexpr const char* kSideVehicleImages0[] = {"drone_orbitoid_1", "drone_orbitoid_2", "drone_orbitoid_3"};
// Two frames, where most of these lists have three; kSideVehicleImages5 is the other short one. An
// index that runs to 2 would read past the end of either array.
constexpr const char* kSideVehicleImages1[] = {"drone_twinhovers_1", "drone_twinhovers_2"};
constexpr const char* kSideVehicleImages2[] = {"drone_twinorbits_1", "drone_twinorbits_2", "drone_twinorbits_3"};
constexpr const char* kSideVehicleImages3[] = {"drone_planetary_1", "drone_planetary_2", "drone_planetary_3"};
constexpr const char* kSideVehicleImages4[] = {"drone_chargeshot_1", "drone_chargeshot_2", "drone_chargeshot_3"};
constexpr const char* kSideVehicleImages5[] = {"drone_hoverarray_1", "drone_hoverarray_2"};
constexpr const char* kSideVehicleImages6[] = {"drone_alien_1", "drone_alien_2", "drone_alien_3"};
// Maps a side weapon key to its frames. The keys are those of kSideVehicleWeaponOffsets, in the
// same order, and they are also found in kItemIcons, where the icon frames are numbered:
// kSideWeaponOrbitoid has icon_orbitoid1 and kSideWeaponAlien has icon_orbitoid7. The key, not the
// frame name, is what links the three tables.
constexpr NamedList kSideVehicleImages[] = {
    {"kSideWeaponOrbitoid", kSideVehicleImages0, std::size(kSideVehicleImages0)},
    {"kSideWeaponTwinHovers", kSideVehicleImages1, std::size(kSideVehicleImages1)},
    {"kSideWeaponTwinOrbits", kSideVehicleImages2, std::size(kSideVehicleImages2)},
    {"kSideWeaponPlanetary", kSideVehicleImages3, std::size(kSideVehicleImages3)},
    {"kSideWeaponChargeShot", kSideVehicleImages4, std::size(kSideVehicleImages4)},
    {"kSideWeaponHoverArray", kSideVehicleImages5, std::size(kSideVehicleImages5)},
    {"kSideWeaponAlien", kSideVehicleImages6, std::size(kSideVehicleImages6)},
};

// Maps a bullet key to its one frame in kFrames13. kBulletHitboxRadii has the same twenty keys in
// the same order, and its radii follow from the size of the frame named here, so pointing a key at
// a picture of another size calls for a new radius too.
constexpr NamedText kBulletImages[] = {
    {"kBulletBigRoundRed", "bullet_big_round_red"},
    {"kBulletMediumRoundRed", "bullet_medium_round_red"},
    {"kBulletSmallRoundRed", "bullet_small_round_red"},
    {"kBulletSmallRoundYellow", "bullet_small_round_yellow"},
    {"kBulletSmallRoundGreen", "bullet_small_round_green"},
    {"kBulletSmallRoundBlue", "bullet_small_round_blue"},
    {"kBulletSmallOvalRed", "bullet_small_oval_red"},
    {"kBulletSmallArrowRed", "bullet_small_arrow_red"},
    {"kBulletSmallArrowGreen", "bullet_small_arrow_green"},
    {"kBulletLaserPurple", "bullet_laser_purple"},
    {"kBulletBigRoundBlue", "bullet_big_round_blue"},
    {"kBulletMediumArrowPurple", "bullet_medium_arrow_purple"},
    {"kBulletMediumOvalGreen", "bullet_medium_oval_green"},
    {"kBulletFlame", "bullet_flame"},
    {"kBulletLaserRed", "bullet_laser_red"},
    {"kBulletRectangularYellow", "bullet_rectangular_yellow"},
    {"kBulletRectangularRed", "bullet_rectangular_red"},
    {"kBulletMissile", "bullet_missile"},
    {"kBulletGlowingGreen", "bullet_glowing_green"},
    {"kBulletGlowingBlue", "bullet_glowing_blue"},
};

// Maps an item key to a frame in kFrames4. Several keys may share a frame: a1_1 serves kPlayerA1,
// kVehicleRed and the key "default", so a change to that picture shows in all three. For the
// vehicles the first frame of the pair is used, such as b3_1 and not b3_2. Weapons and side
// weapons are in the same table, so their keys must not clash with those of the vehicles.
constexpr NamedText kItemIcons[] = {
    {"kPlayerA1", "a1_1"},
    {"kPlayerA2", "a2_1"},
    {"kPlayerA3", "a3_1"},
    {"kPlayerA4", "a4_1"},
    {"kPlayerB1", "b1_1"},
    {"kPlayerB2", "b2_1"},
    {"kPlayerB3", "b3_1"},
    {"kPlayerB4", "b4_1"},
    {"kPlayerC1", "c1_1"},
    {"kPlayerC2", "c2_1"},
    {"kPlayerC3", "c3_1"},
    {"kPlayerC4", "c4_1"},
    {"kPlayerD1", "d1_1"},
    {"kPlayerD2", "d2_1"},
    {"kPlayerD3", "d3_1"},
    {"kPlayerD4", "d4_1"},
    {"kPlayerSpecial", "flappy_1"},
    {"kVehicleRed", "a1_1"},
    {"kVehicleYellow", "b1_1"},
    {"kVehicleGreen", "c1_1"},
    {"kVehicleDark", "d1_1"},
    {"kVehicleFlappy", "flappy_1"},
    {"kWeaponMachineGun", "icon_mg1"},
    {"kWeaponBeam", "icon_mg2"},
    {"kWeaponMissile", "icon_missile"},
    {"kWeaponLaser", "icon_laser"},
    {"kWeaponWave", "icon_wave"},
    {"kWeaponFlame", "icon_flame"},
    {"kWeaponSuperMachineGun", "icon_supermg"},
    {"kSideWeaponOrbitoid", "icon_orbitoid1"},
    {"kSideWeaponTwinHovers", "icon_orbitoid2"},
    {"kSideWeaponTwinOrbits", "icon_orbitoid3"},
    {"kSideWeaponPlanetary", "icon_orbitoid4"},
    {"kSideWeaponChargeShot", "icon_orbitoid5"},
    {"kSideWeaponHoverArray", "icon_orbitoid6"},
    {"kSideWeaponAlien", "icon_orbitoid7"},
    {"default", "a1_1"},
};

// A point for each vehicle, measured from the centre of its picture like the collision shapes.
// Players have a positive x and enemies a negative one, since the enemy outlines are mirrored. The
// point lies at or just inside the front end: kPlayerA1 is 42 wide, so its edge is at 21 and the
// point at 20.5, at the height 8.5 of the front corner of kShape0. A vehicle with a wider picture
// needs a larger x, as with 26.5 for the 53 wide kPlayerB4.
constexpr NamedPoint kVehicleWeaponOffsets[] = {
    {"kPlayerA1", 20.5, 8.5},
    {"kPlayerA2", 22.0, 9.5},
    {"kPlayerA3", 24.0, 9.5},
    {"kPlayerA4", 26.0, 9.5},
    {"kPlayerB1", 20.5, 7.89},
    {"kPlayerB2", 23.0, 8.82},
    {"kPlayerB3", 25.0, 9.16},
    {"kPlayerB4", 26.5, 9.5},
    {"kPlayerC1", 20.5, 8.2},
    {"kPlayerC2", 23.0, 9.5},
    {"kPlayerC3", 25.0, 9.5},
    {"kPlayerC4", 26.5, 9.5},
    {"kPlayerD1", 20.5, 7.89},
    {"kPlayerD2", 23.0, 9.16},
    {"kPlayerD3", 25.0, 9.5},
    {"kPlayerD4", 26.5, 9.5},
    {"kPlayerSpecial", 15.58, 3.6},
    {"kEnemyA1", -19.52, 7.89},
    {"kEnemyA2", -22.0, 9.5},
    {"kEnemyB1", -21.48, 8.5},
    {"kEnemyB2", -24.0, 10.18},
    {"kEnemyC1", -24.0, 10.18},
    {"kEnemyC2", -27.0, 10.86},
    {"kEnemyD1", -25.0, 10.18},
    {"kEnemyD2", -28.0, 10.86},
    {"kEnemyE1", -26.24, 12.57},
    {"kEnemyE2", -28.95, 14.14},
};

// Except for kPlayerSpecial, these points come from one base point, 5 and 3.5, scaled like the
// collision shapes: x by the picture's width over 42, y by the height of the outline over 28.
// kEnemyE2 is 64 wide with an outline 36 high, so x is 5 * 64 / 42 = 7.62, made negative by the
// mirroring, and y is 3.5 * 36 / 28 = 4.5. The values are rounded to two places. For
// kPlayerSpecial the point is the centre of the eight-cornered kShape64.
constexpr NamedPoint kVehicleCenterOffsets[] = {
    {"kPlayerA1", 5.0, 3.5},
    {"kPlayerA2", 5.24, 3.5},
    {"kPlayerA3", 5.71, 3.5},
    {"kPlayerA4", 6.19, 3.5},
    {"kPlayerB1", 5.0, 3.25},
    {"kPlayerB2", 5.48, 3.25},
    {"kPlayerB3", 5.95, 3.38},
    {"kPlayerB4", 6.31, 3.5},
    {"kPlayerC1", 5.0, 3.38},
    {"kPlayerC2", 5.48, 3.5},
    {"kPlayerC3", 5.95, 3.5},
    {"kPlayerC4", 6.31, 3.5},
    {"kPlayerD1", 5.0, 3.25},
    {"kPlayerD2", 5.48, 3.38},
    {"kPlayerD3", 5.95, 3.5},
    {"kPlayerD4", 6.31, 3.5},
    {"kPlayerSpecial", -0.8, 2.6},
    {"kEnemyA1", -4.76, 3.25},
    {"kEnemyA2", -5.24, 3.5},
    {"kEnemyB1", -5.24, 3.5},
    {"kEnemyB2", -5.71, 3.75},
    {"kEnemyC1", -5.71, 3.75},
    {"kEnemyC2", -6.43, 4.0},
    {"kEnemyD1", -5.95, 3.75},
    {"kEnemyD2", -6.67, 4.0},
    {"kEnemyE1", -6.9, 4.0},
    {"kEnemyE2", -7.62, 4.5},
};

// Points for the side vehicles, again from the centre of the picture. All have a positive x that
// is smaller than half the width of the frame, so they lie inside it: the alien is 22 wide, which
// puts its edge at 11 and the point at 9. A y of zero keeps the point on the middle line of the
// picture.
constexpr NamedPoint kSideVehicleWeaponOffsets[] = {
    {"kSideWeaponOrbitoid", 6.0, 0.0},
    {"kSideWeaponTwinHovers", 7.0, 2.1},
    {"kSideWeaponTwinOrbits", 6.0, 0.0},
    {"kSideWeaponPlanetary", 8.0, 0.0},
    {"kSideWeaponChargeShot", 6.0, 0.0},
    {"kSideWeaponHoverArray", 6.0, 1.8},
    {"kSideWeaponAlien", 9.0, 2.0},
};

constexpr NamedNumber kBulletHitboxRadii[] = {
    {"kBulletBigRoundRed", 6.0},
    {"kBulletMediumRoundRed", 4.5},
    {"kBulletSmallRoundRed", 3.5},
    {"kBulletSmallRoundYellow", 3.5},
    {"kBulletSmallRoundGreen", 3.5},
    {"kBulletSmallRoundBlue", 3.5},
    {"kBulletSmallOvalRed", 4.0},
    {"kBulletSmallArrowRed", 4.0},
    {"kBulletSmallArrowGreen", 4.0},
    {"kBulletLaserPurple", 7.25},
    {"kBulletBigRoundBlue", 6.0},
    {"kBulletMediumArrowPurple", 5.25},
    {"kBulletMediumOvalGreen", 5.0},
    {"kBulletFlame", 7.0},
    {"kBulletLaserRed", 7.25},
    {"kBulletRectangularYellow", 4.0},
    {"kBulletRectangularRed", 4.0},
    {"kBulletMissile", 6.0},
    {"kBulletGlowingGreen", 6.0},
    {"kBulletGlowingBlue", 6.0},
};

// Corner points as x, y pairs, measured from the centre of the picture. This is the base form of
// the vehicle outline, for a picture 42 by 30: x reaches 21, half the width. The outline as a
// whole bends inwards, so it is split into four convex pieces, kShape0 to kShape3, that meet along
// common edges. The five corners here form the front part, and they run in the direction that
// gives a positive area by the usual corner formula.
constexpr double kShape0[] = {-6, 1.5, 8, -9.5, 21, 8.5, 13, 14.5, -4, 14.5};
// The rear part. Its edge from 8, -9.5 to -6, 1.5 is the first edge of kShape0 run the other way,
// so the two pieces meet with no gap and no overlap. Moving one of these corners means moving it
// in both pieces; it is also where kShape3 begins.
constexpr double kShape1[] = {-21, -13.5, 8, -9.5, -6, 1.5, -17, -0.5};
// A thin triangle that closes the front: it shares the edge from 13, 14.5 to 21, 8.5 with kShape0
// and adds the corner 21, 11.5. Its area is just 12 square units, so it is easily overlooked, but
// without it the front corner would be cut off.
constexpr double kShape2[] = {13, 14.5, 21, 8.5, 21, 11.5};
// The top sliver, sharing the edge from 8, -9.5 to -21, -13.5 with kShape1. Joined to kShape0 it
// would make an inward bend at 8, -9.5, which is why it is a piece of its own. Together the four
// pieces run in y from -13.5 to 14.5, a height of 28 in a picture 30 high.
constexpr double kShape3[] = {8, -9.5, -21, -13.5, 17, -12.5};
// The same four pieces for a picture 44 wide: every x is the base value times 44 / 42, so 8
// becomes 8.381 and -6 becomes -6.2857, while y stays as it is because the height is still 30. The
// other regular player outlines follow this pattern, and all values are rounded to four places.
constexpr double kShape4[] = {-6.2857, 1.5, 8.381, -9.5, 22, 8.5, 13.619, 14.5, -4.1905, 14.5};
constexpr double kShape5[] = {-22, -13.5, 8.381, -9.5, -6.2857, 1.5, -17.8095, -0.5};
constexpr double kShape6[] = {13.619, 14.5, 22, 8.5, 22, 11.5};
constexpr double kShape7[] = {8.381, -9.5, -22, -13.5, 17.8095, -12.5};
constexpr double kShape8[] = {-6.8571, 1.5, 9.1429, -9.5, 24, 8.5, 14.8571, 14.5, -4.5714, 14.5};
constexpr double kShape9[] = {-24, -13.5, 9.1429, -9.5, -6.8571, 1.5, -19.4286, -0.5};
constexpr double kShape10[] = {14.8571, 14.5, 24, 8.5, 24, 11.5};
constexpr double kShape11[] = {9.1429, -9.5, -24, -13.5, 19.4286, -12.5};
constexpr double kShape12[] = {-7.4286, 1.5, 9.9048, -9.5, 26, 8.5, 16.0952, 14.5, -4.9524, 14.5};
constexpr double kShape13[] = {-26, -13.5, 9.9048, -9.5, -7.4286, 1.5, -21.0476, -0.5};
constexpr double kShape14[] = {16.0952, 14.5, 26, 8.5, 26, 11.5};
constexpr double kShape15[] = {9.9048, -9.5, -26, -13.5, 21.0476, -12.5};
// Here the width is that of the base form and the height differs. The outline of a player is two
// less than its picture, so a picture 28 high gives 26, and y is scaled by 26 / 28: 14.5 becomes
// 13.4643 and -9.5 becomes -8.8214. The scale is not 28 / 30, the ratio of the pictures
// themselves.
constexpr double kShape16[] = {-6, 1.3929, 8, -8.8214, 21, 7.8929, 13, 13.4643, -4, 13.4643};
constexpr double kShape17[] = {-21, -12.5357, 8, -8.8214, -6, 1.3929, -17, -0.4643};
constexpr double kShape18[] = {13, 13.4643, 21, 7.8929, 21, 10.6786};
constexpr double kShape19[] = {8, -8.8214, -21, -12.5357, 17, -11.6071};
constexpr double kShape20[] = {-6.5714, 1.3929, 8.7619, -8.8214, 23, 7.8929, 14.2381, 13.4643, -4.381, 13.4643};
constexpr double kShape21[] = {-23, -12.5357, 8.7619, -8.8214, -6.5714, 1.3929, -18.619, -0.4643};
constexpr double kShape22[] = {14.2381, 13.4643, 23, 7.8929, 23, 10.6786};
constexpr double kShape23[] = {8.7619, -8.8214, -23, -12.5357, 18.619, -11.6071};
// Both directions are scaled for this picture of 50 by 29. x takes 50 / 42, so 8 becomes 9.5238,
// and y takes 27 / 28, so 14.5 becomes 13.9821. The corners that two pieces share are scaled
// alike, so they stay equal to the last digit and the pieces still meet.
constexpr double kShape24[] = {-7.1429, 1.4464, 9.5238, -9.1607, 25, 8.1964, 15.4762, 13.9821, -4.7619, 13.9821};
constexpr double kShape25[] = {-25, -13.0179, 9.5238, -9.1607, -7.1429, 1.4464, -20.2381, -0.4821};
constexpr double kShape26[] = {15.4762, 13.9821, 25, 8.1964, 25, 11.0893};
constexpr double kShape27[] = {9.5238, -9.1607, -25, -13.0179, 20.2381, -12.0536};
// A picture 53 wide puts the outer corners at half of that, 26.5. kPlayerC4 and kPlayerD4 have
// pictures of the same 53 by 30, so their pieces hold the same numbers under their own names,
// kShape44 to kShape47 and kShape60 to kShape63. An edit to one of the three sets does not reach
// the others.
constexpr double kShape28[] = {-7.5714, 1.5, 10.0952, -9.5, 26.5, 8.5, 16.4048, 14.5, -5.0476, 14.5};
constexpr double kShape29[] = {-26.5, -13.5, 10.0952, -9.5, -7.5714, 1.5, -21.4524, -0.5};
constexpr double kShape30[] = {16.4048, 14.5, 26.5, 8.5, 26.5, 11.5};
constexpr double kShape31[] = {10.0952, -9.5, -26.5, -13.5, 21.4524, -12.5};
// For a picture of 42 by 29: the x values are those of the base form and the y values those of
// kShape24 to kShape27, since width and height are scaled independently of each other.
constexpr double kShape32[] = {-6, 1.4464, 8, -9.1607, 21, 8.1964, 13, 13.9821, -4, 13.9821};
constexpr double kShape33[] = {-21, -13.0179, 8, -9.1607, -6, 1.4464, -17, -0.4821};
constexpr double kShape34[] = {13, 13.9821, 21, 8.1964, 21, 11.0893};
constexpr double kShape35[] = {8, -9.1607, -21, -13.0179, 17, -12.0536};
constexpr double kShape36[] = {-6.5714, 1.5, 8.7619, -9.5, 23, 8.5, 14.2381, 14.5, -4.381, 14.5};
constexpr double kShape37[] = {-23, -13.5, 8.7619, -9.5, -6.5714, 1.5, -18.619, -0.5};
constexpr double kShape38[] = {14.2381, 14.5, 23, 8.5, 23, 11.5};
constexpr double kShape39[] = {8.7619, -9.5, -23, -13.5, 18.619, -12.5};
constexpr double kShape40[] = {-7.1429, 1.5, 9.5238, -9.5, 25, 8.5, 15.4762, 14.5, -4.7619, 14.5};
constexpr double kShape41[] = {-25, -13.5, 9.5238, -9.5, -7.1429, 1.5, -20.2381, -0.5};
constexpr double kShape42[] = {15.4762, 14.5, 25, 8.5, 25, 11.5};
constexpr double kShape43[] = {9.5238, -9.5, -25, -13.5, 20.2381, -12.5};
constexpr double kShape44[] = {-7.5714, 1.5, 10.0952, -9.5, 26.5, 8.5, 16.4048, 14.5, -5.0476, 14.5};
constexpr double kShape45[] = {-26.5, -13.5, 10.0952, -9.5, -7.5714, 1.5, -21.4524, -0.5};
constexpr double kShape46[] = {16.4048, 14.5, 26.5, 8.5, 26.5, 11.5};
constexpr double kShape47[] = {10.0952, -9.5, -26.5, -13.5, 21.4524, -12.5};
// The same numbers as kShape16 to kShape19, because player_d1 and player_b1 are both 42 by 28. The
// letter of a vehicle plays no part in its outline; the size of the picture decides it.
constexpr double kShape48[] = {-6, 1.3929, 8, -8.8214, 21, 7.8929, 13, 13.4643, -4, 13.4643};
constexpr double kShape49[] = {-21, -12.5357, 8, -8.8214, -6, 1.3929, -17, -0.4643};
constexpr double kShape50[] = {13, 13.4643, 21, 7.8929, 21, 10.6786};
constexpr double kShape51[] = {8, -8.8214, -21, -12.5357, 17, -11.6071};
constexpr double kShape52[] = {-6.5714, 1.4464, 8.7619, -9.1607, 23, 8.1964, 14.2381, 13.9821, -4.381, 13.9821};
constexpr double kShape53[] = {-23, -13.0179, 8.7619, -9.1607, -6.5714, 1.4464, -18.619, -0.4821};
constexpr double kShape54[] = {14.2381, 13.9821, 23, 8.1964, 23, 11.0893};
constexpr double kShape55[] = {8.7619, -9.1607, -23, -13.0179, 18.619, -12.0536};
constexpr double kShape56[] = {-7.1429, 1.5, 9.5238, -9.5, 25, 8.5, 15.4762, 14.5, -4.7619, 14.5};
constexpr double kShape57[] = {-25, -13.5, 9.5238, -9.5, -7.1429, 1.5, -20.2381, -0.5};
constexpr double kShape58[] = {15.4762, 14.5, 25, 8.5, 25, 11.5};
constexpr double kShape59[] = {9.5238, -9.5, -25, -13.5, 20.2381, -12.5};
constexpr double kShape60[] = {-7.5714, 1.5, 10.0952, -9.5, 26.5, 8.5, 16.4048, 14.5, -5.0476, 14.5};
constexpr double kShape61[] = {-26.5, -13.5, 10.0952, -9.5, -7.5714, 1.5, -21.4524, -0.5};
constexpr double kShape62[] = {16.4048, 14.5, 26.5, 8.5, 26.5, 11.5};
constexpr double kShape63[] = {10.0952, -9.5, -26.5, -13.5, 21.4524, -12.5};
// An ellipse drawn with eight corners and not a scaled copy of the base form. Its centre is -0.8,
// 2.6, the same point as in kVehicleCenterOffsets, with a half width of 10.764 and a half height
// of 9.36. The slanted corners are at 0.7071 of these: -0.8 + 10.764 * 0.7071 = 6.8113. If the
// centre moves, the offset table has to move with it.
constexpr double kShape64[] = {9.964, 2.6, 6.8113, 9.2185, -0.8, 11.96, -8.4113, 9.2185, -11.564, 2.6, -8.4113, -4.0185, -0.8, -6.76, 6.8113, -4.0185};
// A triangle at the front whose tip, 15.58, 3.6, is the weapon offset of kPlayerSpecial in
// kVehicleWeaponOffsets, so the two belong together. It begins at x 7.624, inside the ellipse,
// whose rightmost corner is at 9.964. The pieces of this vehicle overlap where those of the others
// meet edge to edge.
constexpr double kShape65[] = {7.624, 1.6, 15.58, 3.6, 7.624, 6.6};
// A four-sided piece along the top, 20.592 wide at y -11.76 and narrowing to 11.232 at y -4.76.
// The ellipse reaches up to y -6.76, so the two overlap by two units and leave no gap between
// them.
constexpr double kShape66[] = {-11.096, -11.76, 9.496, -11.76, 4.816, -4.76, -6.416, -4.76};
// The first enemy outline is the base form turned to face the other way. The sign of each x is
// changed, and the corners are listed in reverse, because mirroring alone would turn the direction
// of the corners round; reversed, the area stays positive as for the players. The first corner,
// 3.8095, 13.4643, is the last one of kShape0, -4, 14.5, mirrored and scaled by 40 / 42 in x and
// 26 / 28 in y.
constexpr double kShape67[] = {3.8095, 13.4643, -12.381, 13.4643, -20, 7.8929, -7.619, -8.8214, 5.7143, 1.3929};
// The mirrored kShape1, again with its corners in reverse order. The edge from 5.7143, 1.3929 to
// -7.619, -8.8214 is shared with the piece before it, so the mirrored pieces still meet as the
// original ones do.
constexpr double kShape68[] = {16.1905, -0.4643, 5.7143, 1.3929, -7.619, -8.8214, 20, -12.5357};
constexpr double kShape69[] = {-20, 10.6786, -20, 7.8929, -12.381, 13.4643};
constexpr double kShape70[] = {-16.1905, -11.6071, 20, -12.5357, -7.619, -8.8214};
// For an enemy the outline is as high as the picture, where a player's is two less. enemy_a2 is 28
// high, so y keeps the base values from -13.5 to 14.5, and x is scaled by 44 / 42.
constexpr double kShape71[] = {4.1905, 14.5, -13.619, 14.5, -22, 8.5, -8.381, -9.5, 6.2857, 1.5};
constexpr double kShape72[] = {17.8095, -0.5, 6.2857, 1.5, -8.381, -9.5, 22, -13.5};
constexpr double kShape73[] = {-22, 11.5, -22, 8.5, -13.619, 14.5};
constexpr double kShape74[] = {-17.8095, -12.5, 22, -13.5, -8.381, -9.5};
// Equal to the four pieces before it, since enemy_b1 and enemy_a2 are both 44 by 28. The vehicles
// still have different weapon offsets, so an equal outline does not mean that one can stand in for
// the other.
constexpr double kShape75[] = {4.1905, 14.5, -13.619, 14.5, -22, 8.5, -8.381, -9.5, 6.2857, 1.5};
constexpr double kShape76[] = {17.8095, -0.5, 6.2857, 1.5, -8.381, -9.5, 22, -13.5};
constexpr double kShape77[] = {-22, 11.5, -22, 8.5, -13.619, 14.5};
constexpr double kShape78[] = {-17.8095, -12.5, 22, -13.5, -8.381, -9.5};
// With a picture 30 high the y scale is 30 / 28, which is above one: 14.5 becomes 15.5357. A
// player with a picture of the same height keeps 14.5, so numbers cannot be copied between the two
// groups, even after mirroring. kShape83 to kShape86 repeat this set for enemy_c1, which is also
// 48 by 30.
constexpr double kShape79[] = {4.5714, 15.5357, -14.8571, 15.5357, -24, 9.1071, -9.1429, -10.1786, 6.8571, 1.6071};
constexpr double kShape80[] = {19.4286, -0.5357, 6.8571, 1.6071, -9.1429, -10.1786, 24, -14.4643};
constexpr double kShape81[] = {-24, 12.3214, -24, 9.1071, -14.8571, 15.5357};
constexpr double kShape82[] = {-19.4286, -13.3929, 24, -14.4643, -9.1429, -10.1786};
constexpr double kShape83[] = {4.5714, 15.5357, -14.8571, 15.5357, -24, 9.1071, -9.1429, -10.1786, 6.8571, 1.6071};
constexpr double kShape84[] = {19.4286, -0.5357, 6.8571, 1.6071, -9.1429, -10.1786, 24, -14.4643};
constexpr double kShape85[] = {-24, 12.3214, -24, 9.1071, -14.8571, 15.5357};
constexpr double kShape86[] = {-19.4286, -13.3929, 24, -14.4643, -9.1429, -10.1786};
// For a picture of 54 by 32: x is scaled by 54 / 42, so the front corner comes to -27, and y by 32
// / 28, so 8.5 becomes 9.7143 and 14.5 becomes 16.5714. The next 32 high enemies, d2 and e1, have
// the same y values and differ in x alone.
constexpr double kShape87[] = {5.1429, 16.5714, -16.7143, 16.5714, -27, 9.7143, -10.2857, -10.8571, 7.7143, 1.7143};
constexpr double kShape88[] = {21.8571, -0.5714, 7.7143, 1.7143, -10.2857, -10.8571, 27, -15.4286};
constexpr double kShape89[] = {-27, 13.1429, -27, 9.7143, -16.7143, 16.5714};
constexpr double kShape90[] = {-21.8571, -14.2857, 27, -15.4286, -10.2857, -10.8571};
constexpr double kShape91[] = {4.7619, 15.5357, -15.4762, 15.5357, -25, 9.1071, -9.5238, -10.1786, 7.1429, 1.6071};
constexpr double kShape92[] = {20.2381, -0.5357, 7.1429, 1.6071, -9.5238, -10.1786, 25, -14.4643};
constexpr double kShape93[] = {-25, 12.3214, -25, 9.1071, -15.4762, 15.5357};
constexpr double kShape94[] = {-20.2381, -13.3929, 25, -14.4643, -9.5238, -10.1786};
constexpr double kShape95[] = {5.3333, 16.5714, -17.3333, 16.5714, -28, 9.7143, -10.6667, -10.8571, 8, 1.7143};
constexpr double kShape96[] = {22.6667, -0.5714, 8, 1.7143, -10.6667, -10.8571, 28, -15.4286};
constexpr double kShape97[] = {-28, 13.1429, -28, 9.7143, -17.3333, 16.5714};
constexpr double kShape98[] = {-22.6667, -14.2857, 28, -15.4286, -10.6667, -10.8571};
constexpr double kShape99[] = {5.5238, 16.5714, -17.9524, 16.5714, -29, 9.7143, -11.0476, -10.8571, 8.2857, 1.7143};
constexpr double kShape100[] = {23.4762, -0.5714, 8.2857, 1.7143, -11.0476, -10.8571, 29, -15.4286};
constexpr double kShape101[] = {-29, 13.1429, -29, 9.7143, -17.9524, 16.5714};
constexpr double kShape102[] = {-23.4762, -14.2857, 29, -15.4286, -11.0476, -10.8571};
// The largest outline, for a picture of 64 by 36. x reaches 32 on both sides, and y runs from
// -17.3571 to 18.6429, which adds up to the full 36. The weapon offset of this enemy, -28.95, lies
// a little inside the front edge at -32.
constexpr double kShape103[] = {6.0952, 18.6429, -19.8095, 18.6429, -32, 10.9286, -12.1905, -12.2143, 9.1429, 1.9286};
constexpr double kShape104[] = {25.9048, -0.6429, 9.1429, 1.9286, -12.1905, -12.2143, 32, -17.3571};
constexpr double kShape105[] = {-32, 14.7857, -32, 10.9286, -19.8095, 18.6429};
constexpr double kShape106[] = {-25.9048, -16.0714, 32, -17.3571, -12.1905, -12.2143};
// One row for each collision piece, so a vehicle's key stands on several rows in a row: four for
// most vehicles and three for kPlayerSpecial. A lookup that stops at the first match would get a
// fraction of the outline. Row n uses kShape n, and the two numbers after the key are the same for
// all players and the same for all enemies, so a new piece takes them from its group. The last
// field counts numbers and not corners: kShape0 has 10 for its five points.
constexpr FixtureData kFixtures[] = {
    {"kPlayerA1", 8, 214, kShape0, std::size(kShape0)},
    {"kPlayerA1", 8, 214, kShape1, std::size(kShape1)},
    {"kPlayerA1", 8, 214, kShape2, std::size(kShape2)},
    {"kPlayerA1", 8, 214, kShape3, std::size(kShape3)},
    {"kPlayerA2", 8, 214, kShape4, std::size(kShape4)},
    {"kPlayerA2", 8, 214, kShape5, std::size(kShape5)},
    {"kPlayerA2", 8, 214, kShape6, std::size(kShape6)},
    {"kPlayerA2", 8, 214, kShape7, std::size(kShape7)},
    {"kPlayerA3", 8, 214, kShape8, std::size(kShape8)},
    {"kPlayerA3", 8, 214, kShape9, std::size(kShape9)},
    {"kPlayerA3", 8, 214, kShape10, std::size(kShape10)},
    {"kPlayerA3", 8, 214, kShape11, std::size(kShape11)},
    {"kPlayerA4", 8, 214, kShape12, std::size(kShape12)},
    {"kPlayerA4", 8, 214, kShape13, std::size(kShape13)},
    {"kPlayerA4", 8, 214, kShape14, std::size(kShape14)},
    {"kPlayerA4", 8, 214, kShape15, std::size(kShape15)},
    {"kPlayerB1", 8, 214, kShape16, std::size(kShape16)},
    {"kPlayerB1", 8, 214, kShape17, std::size(kShape17)},
    {"kPlayerB1", 8, 214, kShape18, std::size(kShape18)},
    {"kPlayerB1", 8, 214, kShape19, std::size(kShape19)},
    {"kPlayerB2", 8, 214, kShape20, std::size(kShape20)},
    {"kPlayerB2", 8, 214, kShape21, std::size(kShape21)},
    {"kPlayerB2", 8, 214, kShape22, std::size(kShape22)},
    {"kPlayerB2", 8, 214, kShape23, std::size(kShape23)},
    {"kPlayerB3", 8, 214, kShape24, std::size(kShape24)},
    {"kPlayerB3", 8, 214, kShape25, std::size(kShape25)},
    {"kPlayerB3", 8, 214, kShape26, std::size(kShape26)},
    {"kPlayerB3", 8, 214, kShape27, std::size(kShape27)},
    {"kPlayerB4", 8, 214, kShape28, std::size(kShape28)},
    {"kPlayerB4", 8, 214, kShape29, std::size(kShape29)},
    {"kPlayerB4", 8, 214, kShape30, std::size(kShape30)},
    {"kPlayerB4", 8, 214, kShape31, std::size(kShape31)},
    {"kPlayerC1", 8, 214, kShape32, std::size(kShape32)},
    {"kPlayerC1", 8, 214, kShape33, std::size(kShape33)},
    {"kPlayerC1", 8, 214, kShape34, std::size(kShape34)},
    {"kPlayerC1", 8, 214, kShape35, std::size(kShape35)},
    {"kPlayerC2", 8, 214, kShape36, std::size(kShape36)},
    {"kPlayerC2", 8, 214, kShape37, std::size(kShape37)},
    {"kPlayerC2", 8, 214, kShape38, std::size(kShape38)},
    {"kPlayerC2", 8, 214, kShape39, std::size(kShape39)},
    {"kPlayerC3", 8, 214, kShape40, std::size(kShape40)},
    {"kPlayerC3", 8, 214, kShape41, std::size(kShape41)},
    {"kPlayerC3", 8, 214, kShape42, std::size(kShape42)},
    {"kPlayerC3", 8, 214, kShape43, std::size(kShape43)},
    {"kPlayerC4", 8, 214, kShape44, std::size(kShape44)},
    {"kPlayerC4", 8, 214, kShape45, std::size(kShape45)},
    {"kPlayerC4", 8, 214, kShape46, std::size(kShape46)},
    {"kPlayerC4", 8, 214, kShape47, std::size(kShape47)},
    {"kPlayerD1", 8, 214, kShape48, std::size(kShape48)},
    {"kPlayerD1", 8, 214, kShape49, std::size(kShape49)},
    {"kPlayerD1", 8, 214, kShape50, std::size(kShape50)},
    {"kPlayerD1", 8, 214, kShape51, std::size(kShape51)},
    {"kPlayerD2", 8, 214, kShape52, std::size(kShape52)},
    {"kPlayerD2", 8, 214, kShape53, std::size(kShape53)},
    {"kPlayerD2", 8, 214, kShape54, std::size(kShape54)},
    {"kPlayerD2", 8, 214, kShape55, std::size(kShape55)},
    {"kPlayerD3", 8, 214, kShape56, std::size(kShape56)},
    {"kPlayerD3", 8, 214, kShape57, std::size(kShape57)},
    {"kPlayerD3", 8, 214, kShape58, std::size(kShape58)},
    {"kPlayerD3", 8, 214, kShape59, std::size(kShape59)},
    {"kPlayerD4", 8, 214, kShape60, std::size(kShape60)},
    {"kPlayerD4", 8, 214, kShape61, std::size(kShape61)},
    {"kPlayerD4", 8, 214, kShape62, std::size(kShape62)},
    {"kPlayerD4", 8, 214, kShape63, std::size(kShape63)},
    {"kPlayerSpecial", 8, 214, kShape64, std::size(kShape64)},
    {"kPlayerSpecial", 8, 214, kShape65, std::size(kShape65)},
    {"kPlayerSpecial", 8, 214, kShape66, std::size(kShape66)},
    {"kEnemyA1", 16, 41, kShape67, std::size(kShape67)},
    {"kEnemyA1", 16, 41, kShape68, std::size(kShape68)},
    {"kEnemyA1", 16, 41, kShape69, std::size(kShape69)},
    {"kEnemyA1", 16, 41, kShape70, std::size(kShape70)},
    {"kEnemyA2", 16, 41, kShape71, std::size(kShape71)},
    {"kEnemyA2", 16, 41, kShape72, std::size(kShape72)},
    {"kEnemyA2", 16, 41, kShape73, std::size(kShape73)},
    {"kEnemyA2", 16, 41, kShape74, std::size(kShape74)},
    {"kEnemyB1", 16, 41, kShape75, std::size(kShape75)},
    {"kEnemyB1", 16, 41, kShape76, std::size(kShape76)},
    {"kEnemyB1", 16, 41, kShape77, std::size(kShape77)},
    {"kEnemyB1", 16, 41, kShape78, std::size(kShape78)},
    {"kEnemyB2", 16, 41, kShape79, std::size(kShape79)},
    {"kEnemyB2", 16, 41, kShape80, std::size(kShape80)},
    {"kEnemyB2", 16, 41, kShape81, std::size(kShape81)},
    {"kEnemyB2", 16, 41, kShape82, std::size(kShape82)},
    {"kEnemyC1", 16, 41, kShape83, std::size(kShape83)},
    {"kEnemyC1", 16, 41, kShape84, std::size(kShape84)},
    {"kEnemyC1", 16, 41, kShape85, std::size(kShape85)},
    {"kEnemyC1", 16, 41, kShape86, std::size(kShape86)},
    {"kEnemyC2", 16, 41, kShape87, std::size(kShape87)},
    {"kEnemyC2", 16, 41, kShape88, std::size(kShape88)},
    {"kEnemyC2", 16, 41, kShape89, std::size(kShape89)},
    {"kEnemyC2", 16, 41, kShape90, std::size(kShape90)},
    {"kEnemyD1", 16, 41, kShape91, std::size(kShape91)},
    {"kEnemyD1", 16, 41, kShape92, std::size(kShape92)},
    {"kEnemyD1", 16, 41, kShape93, std::size(kShape93)},
    {"kEnemyD1", 16, 41, kShape94, std::size(kShape94)},
    {"kEnemyD2", 16, 41, kShape95, std::size(kShape95)},
    {"kEnemyD2", 16, 41, kShape96, std::size(kShape96)},
    {"kEnemyD2", 16, 41, kShape97, std::size(kShape97)},
    {"kEnemyD2", 16, 41, kShape98, std::size(kShape98)},
    {"kEnemyE1", 16, 41, kShape99, std::size(kShape99)},
    {"kEnemyE1", 16, 41, kShape100, std::size(kShape100)},
    {"kEnemyE1", 16, 41, kShape101, std::size(kShape101)},
    {"kEnemyE1", 16, 41, kShape102, std::size(kShape102)},
    {"kEnemyE2", 16, 41, kShape103, std::size(kShape103)},
    {"kEnemyE2", 16, 41, kShape104, std::size(kShape104)},
    {"kEnemyE2", 16, 41, kShape105, std::size(kShape105)},
    {"kEnemyE2", 16, 41, kShape106, std::size(kShape106)},
};

}  // namespace

// Hands out a view of kSheets and copies nothing. The table and all that its rows point to are
// constants with static storage, so the view and the pointers in it stay valid for the whole run,
// and callers have nothing to free.
std::span<const SheetData> sheetData() { return kSheets; }
// Gathers the tables for vehicles, side vehicles, bullets and items in one value. Most of them
// refer to their pictures by name alone, so a caller finds the rectangles through the sheets of
// sheetData: kItemIcons names frames of the Icons sheet, and the three image tables name frames of
// the ScreenGame sheet.
ModelData modelData() {
    // The fields are filled by position, so this order has to match the declaration of ModelData.
    // Several neighbours are tables of the same row type, such as kVehicleWeaponOffsets and
    // kVehicleCenterOffsets, or kBulletImages and kItemIcons; if two of these were swapped, the
    // types would not reveal it and lookups would give points or pictures from the wrong table.
    return {kVehicleImages, kSideVehicleImages, kBulletImages, kItemIcons, kVehicleWeaponOffsets,
            kVehicleCenterOffsets, kSideVehicleWeaponOffsets, kBulletHitboxRadii, kFixtures};
}

}  // namespace game::assets
