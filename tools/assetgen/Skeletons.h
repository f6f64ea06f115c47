#pragma once
// The skeleton assets: the hero rig's sheet of parts and its skeleton file, both made from one table
// of parts, so the pictures and the sizes the skeleton gives them cannot drift apart.

#include "tools/assetgen/Sheet.h"

#include <string>

namespace assetgen {

// The lengths of the skeleton file are authored at this many times the sheet's units; the library
// reads skeletons at its reciprocal.
inline constexpr int kSkeletonAuthoredScale = 4;

// assets/Skeletons/Hero-sheet.png: head, eyes open and closed, body, arm, leg.
Sheet heroSheet();
// assets/Skeletons/hero.json: bones from the feet up, seven slots, the animations "walk" (a 0.8 s
// stride that fires "step" as each foot lands) and "blink" (eyes closed for 0.15 s every 2 s).
std::string heroSkeleton();

}  // namespace assetgen
