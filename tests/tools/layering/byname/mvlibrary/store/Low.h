#pragma once
// A planted store-floor module that loads the toolkit's module by name.
void loadIt(platform::Engine& engine) {
    requireLibrary(engine, "High");
}
