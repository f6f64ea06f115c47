#pragma once
// The run's models: player and enemy choppers, escort drones and bullets, with their frame names,
// pictures and collision outlines.

#include "tools/assetgen/Sheet.h"

#include <string>
#include <vector>

namespace assetgen {

struct VehicleModel {
    std::string key;     // kPlayerA1 ...
    std::string prefix;  // frame names are <prefix>_1 ... <prefix>_<frames>
    int width = 0, height = 0;
    int frames = 3;
    bool enemy = false;
    int line = 0;   // colour family: 0..3 the player lines A-D, 4 the special; enemies 0..4 (A-E)
    int level = 1;  // 1..4, meaner with each
    // Rows of picture above and below the model's height (which its outline spans), where the skids
    // and the rotor reach past the outline: what the player sees touching is what touches.
    int margin = 0;
    int pictureHeight() const { return height + 2 * margin; }
};

struct DroneModel {
    std::string key;  // kSideWeaponOrbitoid ...
    std::string prefix;
    int width = 0, height = 0;
    int frames = 3;
};

struct BulletModel {
    std::string key;  // kBulletBigRoundRed ...
    std::string frame;
    int width = 0, height = 0;
};

std::vector<VehicleModel> vehicleModels();
std::vector<DroneModel> droneModels();
std::vector<BulletModel> bulletModels();

std::vector<std::string> frameNames(const std::string& prefix, int frames);

// A vehicle's picture in animation frame i (0-based), facing right for the player, left for enemies,
// on a canvas of width x pictureHeight().
Draw vehicleDraw(const VehicleModel& m, int i);
// The chopper of a player line (0..3 for A-D, 4 the special) at any size, for icons; with a margin,
// as the run's picture of vehicleDraw.
Draw chopperIcon(int line, int level, int i, int margin = 0);
Draw droneDraw(const DroneModel& m, int i);
Draw bulletDraw(const BulletModel& m);

// Convex pieces (3 to 8 vertices) covering the vehicle, in units around the picture's centre; a
// player chopper's picture in turn covers them, with the physics' skin of a quarter unit.
std::vector<std::vector<Pt>> vehicleShape(const VehicleModel& m);

// The numbers that follow the pictures, in art units around the picture's centre (before the game's
// scale): where a vehicle's gun is drawn, the middle of its fuselage, where a drone fires from, and
// the radius of a bullet's hit circle from its frame.
Pt vehicleWeaponOffset(const VehicleModel& m);
Pt vehicleCenterOffset(const VehicleModel& m);
Pt droneWeaponOffset(const DroneModel& m);
double bulletHitboxRadius(const BulletModel& m);

}  // namespace assetgen
