/*
 * Loads modules by dotted name on top of the engine's own loader. The free function require
 * fetches the MVRequire object through of and calls load, which answers from the memo or passes
 * the name to the member require. That one tries several forms of the name in turn through
 * attempt, which turns a standard exception into nil so that the next form gets its chance.
 * Library modules and configuration records take the same path once their prefix has been read
 * from the globals.
 */
#include "mvlibrary/core/MVRequire.h"

#include "mvlibrary/core/MVPattern.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

namespace mvlibrary {

namespace {

const platform::RegisterModule registration(MVRequire::kModuleName.data(), [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVRequire>(engine));
});

std::string prefixField(platform::Engine& engine, std::string_view field, std::string_view fallback) {
    const mv::TablePtr config = engine.globals().table("configMV");
    return config ? config->string(field, fallback) : std::string(fallback);
}

}  // namespace

// Only the first hyphen of the last component starts the version: "game.ui.Menu-2-1" gives prefix
// "game.ui.", module "Menu" and version "2-1". An empty name leaves all three fields empty.
ModuleName splitModuleName(std::string_view name) {
    std::vector<std::string> parts = stringSplit(name, "%.");
    ModuleName out;
    if (parts.empty()) return out;
    const std::string last = std::move(parts.back());
    parts.pop_back();
    for (const auto& folder : parts) {
        out.prefix += folder;
        out.prefix += '.';
    }
    const std::size_t hyphen = last.find('-');
    out.module = last.substr(0, hyphen);
    if (hyphen != std::string::npos) out.version = last.substr(hyphen + 1);
    return out;
}

// For tables, functions and objects plain stays nil, so an entry whose module has been freed
// answers nil, which load takes as the sign to drop it and load again.
mv::Value MVRequire::Remembered::get() const {
    if (auto t = table.lock()) return t;
    if (auto f = function.lock()) return f;
    if (auto o = object.lock()) return o;
    return plain;
}

mv::Value MVRequire::load(const std::string& name) {
    if (auto it = memo_.find(name); it != memo_.end()) {
        mv::Value remembered = it->second.get();
        if (!remembered.isNil()) return remembered;
        memo_.erase(it);
    }
    mv::Value value = require(name);
    if (value.isNil()) return value;
    Remembered entry;
    switch (value.type()) {
    case mv::Type::Table:
        entry.table = value.table();
        break;
    case mv::Type::Function:
        entry.function = value.function();
        break;
    case mv::Type::Object:
        entry.object = value.object();
        break;
    default:
        entry.plain = value;
    }
    // Stored only after require has returned, since the code of a loading module may itself load
    // others and change the memo. Nil never gets here, so a failed name is tried anew on the next
    // call.
    memo_[name] = std::move(entry);
    return value;
}

mv::Value MVRequire::attempt(const std::string& name, bool quiet) {
    try {
        return oldRequire(name);
    } catch (const std::exception& e) {
        if (!quiet) platform::print(engine_, e.what());
    }
    return {};
}

// With MVRequireConfig mapping Menu to "Menu-2", the path "game.Menu" keeps its own prefix, as the
// target has none, and is tried as "mvlibrary.old.Menu-2", "game.Menu-2" and "game.Menu"; the
// first answer that is not nil wins. A path that already carries a version is not redirected.
mv::Value MVRequire::require(const std::string& path) {
    ModuleName name = splitModuleName(path);
    bool versioned = !name.version.empty();
    std::string toLoad = path;

    if (!versioned) {
        const mv::TablePtr redirections = engine_.globals().table("MVRequireConfig");
        const mv::Value target = redirections ? redirections->get(name.module) : mv::Value();
        if (target.isString()) {
            ModuleName to = splitModuleName(target.string());
            if (!to.prefix.empty()) name.prefix = std::move(to.prefix);
            name.module = std::move(to.module);
            name.version = std::move(to.version);
            toLoad = name.prefix + name.module + (name.version.empty() ? "" : "-" + name.version);
            // A redirected name also looks among the older versions, even with no version.
            versioned = true;
        }
    }

    if (versioned) {
        const std::string older = std::string(kOldVersionsPrefix) + name.module + "-" + name.version;
        if (mv::Value v = attempt(older, true); !v.isNil()) return v;
    }
    if (mv::Value v = attempt(toLoad, false); !v.isNil()) return v;
    return attempt(name.prefix + name.module, false);
}

std::shared_ptr<MVRequire> MVRequire::of(platform::Engine& engine) {
    static const std::string name(kModuleName);
    // This has to use the engine's loader, because the memo belongs to the very object being
    // fetched.
    std::shared_ptr<MVRequire> loader = engine.modules().require(name).as<MVRequire>();
    if (!loader) throw mv::Error("the module " + name + " is not the library's loader");
    return loader;
}

mv::Value require(platform::Engine& engine, const std::string& name) {
    return MVRequire::of(engine)->load(name);
}

std::string libPath(platform::Engine& engine) {
    return prefixField(engine, "libPath", "mvlibrary.");
}

std::string libConfigPath(platform::Engine& engine) {
    return prefixField(engine, "libConfigPath", "MVConfig.");
}

mv::TablePtr savedEngineFunctions(platform::Engine& engine) {
    mv::Table& g = engine.globals();
    mv::TablePtr mvRecord = g.table("MV");
    if (!mvRecord) {
        mvRecord = mv::table();
        g.set("MV", mvRecord);
    }
    mv::TablePtr old = mvRecord->table("old");
    if (!old) {
        old = mv::table();
        mvRecord->set("old", old);
    }
    return old;
}

mv::Value requireLibrary(platform::Engine& engine, std::string_view module) {
    return require(engine, libPath(engine) + std::string(module));
}

mv::Value requireConfig(platform::Engine& engine, std::string_view record) {
    return require(engine, libConfigPath(engine) + std::string(record));
}

std::vector<std::string> stringSplit(std::string_view text, std::string_view pattern) {
    const Pattern separator(pattern);
    std::vector<std::string> segments;
    std::size_t segmentStart = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto m = separator.matchAt(text, at);
        // An empty separator would never move the search on.
        if (!m || m->end == m->begin) continue;
        // A separator at the very start yields no empty first segment.
        if (at != 0) segments.emplace_back(text.substr(segmentStart, at - segmentStart));
        segmentStart = m->end;
        // The loop's increment adds one, so the next look is exactly at the end of the separator:
        // "a,,b" split at "," is cut at offsets 1 and 2 and gives "a", "" and "b".
        at = m->end - 1;
    }
    if (segmentStart < text.size()) segments.emplace_back(text.substr(segmentStart));
    return segments;
}

}  // namespace mvlibrary
