// The value form of the vehicle for code that may not include the run ("Screens.ScreenGame.VehicleFactory"):
// the home screen builds its title choppers with `new(config)` (a player's vehicle, not started) and
// takes their magnet halos away with `removeMagnet(vehicle)`.

#include "game/run/Vehicle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace game::run {

namespace {

const platform::RegisterModule
    registration("Screens.ScreenGame.VehicleFactory", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        return mv::Value(mv::record(
            {{"new",
              [e](mv::Args a) { return mv::Value(Vehicle::create(*e, mv::arg(a, 0), VehicleSide::Player)); }},
             {"removeMagnet", [](mv::Args a) {
                  const auto vehicle = mv::arg(a, 0).as<Vehicle>();
                  if (!vehicle) return mv::Value();
                  if (vehicle->magnet) vehicle->magnet->removeSelf();
                  vehicle->magnet = nullptr;
                  vehicle->activeMagnet.reset();
                  return mv::Value();
              }}}));
    });

}  // namespace

}  // namespace game::run
