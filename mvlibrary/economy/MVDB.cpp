/*
 * Sets up the object persistence with converters from stored text to values, and resolves where
 * the default database file lies. Rows read through the persistence use these converters whenever
 * a column declares one of the two type names. Failures inside the persistence go to the report
 * function given at construction, which the module registration wires to printing and analytics.
 */
#include "mvlibrary/economy/MVDB.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <algorithm>
#include <cctype>

namespace mvlibrary {

MVDB::MVDB(platform::Engine& engine, Persistence::Report report)
    : engine_(engine), persistence_(std::make_shared<Persistence>(std::move(report))) {
    persistence_->addType("serializable", {"table", [](const std::string& text) -> std::optional<mv::Value> {
                                               auto v = mv::json::decode(text);
                                               // Text such as "5" is valid JSON but no table, so it
                                               // is refused like broken text; the persistence then
                                               // reads the column as empty and marks the file for a
                                               // copy.
                                               if (!v || !v->isTable()) return std::nullopt;
                                               return v;
                                           }});
    persistence_->addType(
        "bool", {"boolean", [](const std::string& text) -> std::optional<mv::Value> {
                     std::string lower = text;
                     std::transform(lower.begin(), lower.end(), lower.begin(),
                                    [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                     // Anything other than "true" gives false, so this conversion cannot fail:
                     // "TRUE" is true, while "1" and empty text are false.
                     return mv::Value(lower == "true");
                 }});
}

std::shared_ptr<MVDB> MVDB::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVDB").as<MVDB>();
}

std::string MVDB::path() const {
    return engine_.folders().path(std::string(fileName), platform::Folder::Documents);
}

platform::IoStatus MVDB::copyDefaultDB(platform::Folder srcFolder, const std::string& srcFile) {
    return platform::files::copy(engine_.folders().path(srcFile, srcFolder), path());
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVDB", [](platform::Engine& engine) {
    const std::shared_ptr<ErrorHitSender> analytics =
        requireLibrary(engine, "MVAnalytics").as<ErrorHitSender>();
    return mv::Value(std::make_shared<MVDB>(engine, [&engine, analytics](const std::string& text) {
        platform::print(engine, text);
        // Analytics may be null; the text has been printed by then in either case.
        if (analytics) analytics->sendErrorHit(text);
    }));
});

}  // namespace

}  // namespace mvlibrary
