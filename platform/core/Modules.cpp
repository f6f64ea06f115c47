/*
 * Resolves module names to loaders and runs each loader on demand, keeping its value. Static
 * RegisterModule objects fill one shared registry; a ModuleSystem looks in its own definitions
 * first, then there. A require tries the loaded values, then the lookup, then the stack of names
 * being loaded, which catches modules that need each other.
 */
#include "platform/core/Modules.h"

#include <algorithm>

namespace platform {

ModuleRegistry& ModuleRegistry::builtin() {
    // Built on first use, so registrations in other source files work in whatever order static
    // initialisation runs them.
    static ModuleRegistry registry;
    return registry;
}

void ModuleRegistry::add(std::string name, ModuleLoader loader) {
    // emplace leaves an existing entry alone; the message reads it->first because name may be
    // moved from by then.
    auto [it, inserted] = loaders_.emplace(std::move(name), std::move(loader));
    mv::check(inserted, "module registered twice: " + it->first);
}

const ModuleLoader* ModuleRegistry::find(std::string_view name) const {
    auto it = loaders_.find(name);
    return it == loaders_.end() ? nullptr : &it->second;
}

std::vector<std::string> ModuleRegistry::names() const {
    std::vector<std::string> out;
    out.reserve(loaders_.size());
    for (const auto& [name, loader] : loaders_)
        out.push_back(name);
    return out;
}

RegisterModule::RegisterModule(const char* name, ModuleLoader loader) {
    ModuleRegistry::builtin().add(name, std::move(loader));
}

const ModuleLoader* ModuleSystem::find(std::string_view name) const {
    auto it = local_.find(name);
    if (it != local_.end()) return &it->second;
    return builtinsVisible_ ? ModuleRegistry::builtin().find(name) : nullptr;
}

bool ModuleSystem::exists(std::string_view name) const {
    return find(name) != nullptr;
}

void ModuleSystem::define(std::string name, ModuleLoader loader) {
    // Must come before name is moved from; without it require would keep answering the old value.
    loaded_.erase(name);
    local_[std::move(name)] = std::move(loader);
}

mv::Value ModuleSystem::require(const std::string& name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    const ModuleLoader* loader = find(name);
    if (!loader) throw ModuleError("module '" + name + "' not found");
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
        throw ModuleError("loop or previous error loading module '" + name + "'");
    }
    loading_.push_back(name);
    // Pops the name on success and on a throw alike; a name left behind would make a retry report
    // a loop.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading_};
    mv::Value value;
    try {
        value = (*loader)(engine_);
    } catch (const std::exception& e) {
        throw ModuleError("error loading module '" + name + "':\n\t" + e.what());
    }
    // A module whose code answers nothing is still loaded; it reads as true, as the engine does.
    if (value.isNil()) value = true;
    loaded_[name] = value;
    return value;
}

}  // namespace platform
