#include "mvlibrary/store/MVTableToFile.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/time/Clock.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

namespace mvlibrary {

namespace {

constexpr int kAttempts = 3;

bool missingFile(const platform::IoStatus& s) {
    return s.step == platform::IoStep::Open && (s.code == ENOENT || s.code == ENOTDIR);
}

// A JSON object decoded: a table whose keys are all text. An empty table is one too, as the encoder
// writes an empty record as [].
bool isRecord(const mv::Value& v) {
    if (!v.isTable()) return false;
    bool onlyText = true;
    v.table()->forEach(
        [&](const mv::Value& key, const mv::Value&) { onlyText = onlyText && key.isString(); });
    return onlyText;
}

const char* folderLabel(platform::Folder folder) {
    switch (folder) {
    case platform::Folder::Resource:
        return "resource";
    case platform::Folder::Documents:
        return "documents";
    case platform::Folder::Temporary:
        return "temporary";
    case platform::Folder::Caches:
        return "caches";
    }
    return "";
}

}  // namespace

MVTableToFile::MVTableToFile(platform::Folders folders, Report report, std::function<double()> now)
    : folders_(std::move(folders)), report_(std::move(report)), now_(std::move(now)) {}

std::string MVTableToFile::path(const std::string& fileName, platform::Folder directory) {
    return folders_.path(fileName, directory);
}

void MVTableToFile::fail(const std::string& description) const {
    if (report_) report_("MVTableToFile: " + description);
}

void MVTableToFile::fail(std::string_view what, const std::string& name,
                         const platform::IoStatus& status) const {
    // `what` holds one "%s" for the name.
    std::string text(what);
    text.replace(text.find("%s"), 2, name);
    fail(text + ". Code " + std::to_string(status.code) + ", Reason: " + status.reason);
}

std::optional<std::string> MVTableToFile::readText(const std::string& path, const std::string& name,
                                                   bool& unreadable) {
    unreadable = false;
    platform::IoStatus s;
    platform::File file = platform::File::open(path, platform::File::Mode::Read, s);
    if (!s.ok()) {
        if (missingFile(s)) return std::nullopt;
        // There is a file, but not for us: it must not be taken for a missing one and replaced.
        unreadable = true;
        fail("Failed to read '%s'", name, s);
        return std::nullopt;
    }
    std::string text;
    // Far beyond any document the program writes: a larger file is damaged, and is not read whole.
    s = file.readAll(text, mv::json::kMaxDocumentBytes);
    if (!s.ok()) {
        unreadable = true;
        fail("Failed to read '%s'", name, s);
        return std::nullopt;
    }
    s = file.close();
    if (!s.ok()) fail("Failed to close file '%s' after read", name, s);
    return text;
}

std::optional<mv::Value> MVTableToFile::readDecoded(const std::string& path, const std::string& name,
                                                    bool recordOnly, bool& damaged) {
    const auto text = readText(path, name, damaged);
    if (!text) return std::nullopt;
    auto value = mv::json::decode(*text);
    if (!value) {
        damaged = true;
        fail("File '" + name + "' is not a JSON file.");
    } else if (recordOnly && !isRecord(*value)) {
        // 42 or "text" where a record belongs is as unusable as a cut-off text, and as worth keeping.
        damaged = true;
        fail("File '" + name + "' does not hold a JSON object.");
        return std::nullopt;
    }
    return value;
}

bool MVTableToFile::keepAside(const std::string& path, const std::string& name) {
    // No limit on the number: a limit would leave a damaged document with nowhere to go.
    {
        const std::string suffix = freeDamagedSuffix(path);
        const platform::IoStatus s = platform::files::rename(path, path + suffix, true);
        if (s.ok()) {
            held_.erase(path);
            toldHeld_.erase(path);
            fail("Kept the unusable file '" + name + "' as '" + name + suffix + "'.");
            return true;
        }
        held_.insert(path);
        fail("Failed to keep the unusable file '%s' aside", name, s);
        return false;
    }
}

bool MVTableToFile::held(const std::string& path, const std::string& name) {
    if (held_.count(path) == 0) return false;
    if (!platform::files::exists(path)) {
        // Someone moved it away: there is nothing left to protect.
        held_.erase(path);
        toldHeld_.erase(path);
        return false;
    }
    if (toldHeld_.insert(path).second) {
        fail("Not saving '" + name +
             "': the unusable file could not be kept aside and is left as it is; changes stay in memory.");
    }
    return true;
}

void MVTableToFile::reportUnusableFolder(platform::Folder directory) {
    const platform::IoStatus s = folders_.usable(directory);
    if (s.ok()) return;
    const std::string& where = folders_.location(directory);
    if (!toldFolders_.insert(where + '\n' + std::to_string(s.code) + '\n' + s.reason).second) return;
    fail(std::string("The ") + folderLabel(directory) + " folder '%s' cannot be used", where, s);
}

mv::Value MVTableToFile::read(const std::string& fileName, platform::Folder directory,
                              const std::optional<DefaultFile>& defaultFile) {
    return readAs(fileName, directory, defaultFile, false, nullptr);
}

mv::Value MVTableToFile::readRecord(const std::string& fileName, platform::Folder directory,
                                    const std::optional<DefaultFile>& defaultFile, const Usable& usable) {
    return readAs(fileName, directory, defaultFile, true, usable);
}

std::string MVTableToFile::fingerprint(std::string_view text) {
    // FNV-1a: enough to tell versions of one document apart, not meant to resist anyone.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return std::to_string(text.size()) + "-" + out;
}

std::optional<MVTableToFile::Copy> MVTableToFile::lastGoodCopy(const std::string& fileName,
                                                               platform::Folder directory, bool recordOnly,
                                                               const Usable& usable) {
    const std::string good = path(fileName, directory) + std::string(kGoodSuffix);
    const auto goodText = platform::files::read(good);
    std::optional<Copy> fromGood, fromJoint;
    if (goodText) fromGood = Copy{mv::Value(), *goodText, platform::files::modifiedTime(good).value_or(0)};

    const auto copiesText = platform::files::read(path(std::string(kCopiesRecord), directory));
    const auto copies = copiesText ? mv::json::decode(*copiesText) : std::nullopt;
    const mv::TablePtr entry = copies && copies->isTable() ? copies->table()->table(fileName) : nullptr;
    bool jointIsNewer = false;
    if (entry && entry->get("text").isString()) {
        fromJoint = Copy{mv::Value(), entry->string("text"), entry->number("time", 0)};
        // The good copy is what the joint write replaced: nothing wrote the document after it.
        const std::string before = entry->string("before");
        jointIsNewer = goodText ? fingerprint(*goodText) == before : before.empty();
    }
    std::optional<Copy>* order[] = {&fromGood, &fromJoint};
    if (jointIsNewer) std::swap(order[0], order[1]);
    for (std::optional<Copy>* candidate : order) {
        if (!*candidate) continue;
        auto value = mv::json::decode((*candidate)->text);
        if (!value || (recordOnly && !isRecord(*value)) || (usable && !usable(*value))) continue;
        (*candidate)->value = std::move(*value);
        return std::move(**candidate);
    }
    return std::nullopt;
}

void MVTableToFile::keepGoodCopy(const std::string& file, const std::string& name) {
    // Only a version worth going back to replaces the last good copy.
    const auto text = platform::files::read(file);
    if (!text || !mv::json::decode(*text)) return;
    const platform::IoStatus s = platform::files::keepCopy(file, file + std::string(kGoodSuffix));
    if (!s.ok()) fail("Failed to keep the last good copy of '%s'", name, s);
}

void MVTableToFile::cleanUp(platform::Folder directory) {
    if (directory == platform::Folder::Resource) return;
    const std::string record = path(std::string(kJointRecord), directory);
    // While a commit record lies there its side files are the change itself.
    if (platform::files::exists(record)) return;
    const std::string folder = platform::files::parent(record);
    const std::string joint(kJointSuffix), goodSide = std::string(kGoodSuffix) + std::string(kSideSuffix);
    auto endsWith = [](const std::string& name, const std::string& end) {
        return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    for (const std::string& name : platform::files::list(folder)) {
        if (!endsWith(name, joint) && !endsWith(name, goodSide)) continue;
        // A joint write that never committed, or a copy cut off before its rename: dead.
        if (platform::files::remove(folder + "/" + name).ok())
            fail("Removed the unfinished file '" + name + "'.");
    }
}

mv::Value MVTableToFile::readAs(const std::string& fileName, platform::Folder directory,
                                const std::optional<DefaultFile>& defaultFile, bool recordOnly,
                                const Usable& usable) {
    // The resource folder is never written: nothing there is moved, recovered or copied in.
    const bool writable = directory != platform::Folder::Resource;
    const std::string file = path(fileName, directory);
    if (writable) completeJointWrite(directory);

    bool damaged = false;
    auto found = readDecoded(file, fileName, recordOnly, damaged);
    if (found && usable && !usable(*found)) {
        damaged = true;
        fail("File '" + fileName + "' holds values that cannot be used.");
        found.reset();
    }
    if (!damaged) {
        // A usable or missing document is nothing to protect any more.
        held_.erase(file);
        toldHeld_.erase(file);
    }
    const std::string side = file + std::string(kSideSuffix);
    if (found) {
        // A side file beside a usable document is a write that never answered true: nothing counts on it.
        if (writable && platform::files::exists(side) && platform::files::remove(side).ok())
            fail("Removed the unfinished side file '" + fileName + "-new'.");
        return std::move(*found);
    }
    // While an unusable document could not be moved aside, nothing is put in its place: the
    // record is answered from memory and the document is left for someone to look at.
    const bool mayReplace = writable && (!damaged || keepAside(file, fileName));

    if (writable) {
        // A complete side file is a write that was cut off before its rename: it is the newest record.
        if (const auto text = platform::files::read(side)) {
            auto value = mv::json::decode(*text);
            if (value && (!recordOnly || isRecord(*value)) && (!usable || usable(*value))) {
                if (!mayReplace) return std::move(*value);
                const platform::IoStatus s = platform::files::rename(side, file, true);
                if (s.ok()) {
                    fail("Took the complete side file '" + fileName + "-new' in place of '" + fileName +
                         "'.");
                } else {
                    fail("Failed to rename '%s-new'", fileName, s);
                }
                return std::move(*value);
            }
        }
        // A missing document with a copy beside it was lost, not never made.
        if (auto copy = lastGoodCopy(fileName, directory, recordOnly, usable)) {
            if (mayReplace) attemptWrite(copy->text, file, fileName, directory);
            fail("Restored '" + fileName + "' from its last good copy.");
            restorations_.push_back({fileName, true, copy->time});
            return std::move(copy->value);
        }
        if (damaged) restorations_.push_back({fileName, false, 0});
    }

    if (defaultFile) {
        bool unreadable = false;
        const auto text =
            readText(path(defaultFile->fileName, defaultFile->directory), defaultFile->fileName, unreadable);
        if (text) {
            auto value = mv::json::decode(*text);
            if (!value) {
                // Not copied: the document would only be damaged again.
                fail("Default file '" + defaultFile->fileName + "' is not a JSON file.");
                return mv::Value();
            }
            if (recordOnly && !isRecord(*value)) {
                fail("Default file '" + defaultFile->fileName + "' does not hold a JSON object.");
                return mv::Value();
            }
            if (mayReplace) attemptWrite(*text, file, fileName, directory);
            return std::move(*value);
        }
    }
    return false;
}

bool MVTableToFile::writeSide(const std::string& text, const std::string& side, const std::string& sideName,
                              platform::Folder directory) {
    platform::IoStatus s;
    platform::File out = platform::File::open(side, platform::File::Mode::Write, s);
    if (!s.ok()) {
        // The open's own reason may only be the echo of the folder's (no such file, where the
        // folder could not be made): the folder's real failure is told once, by name.
        reportUnusableFolder(directory);
        fail("Failed to open '%s' as 'w'", sideName, s);
        return false;
    }
    // A side file that was not written, flushed and closed completely is never renamed.
    s = out.write(text);
    if (!s.ok()) fail("Failed to write to file '%s'", sideName, s);
    if (s.ok()) {
        s = out.sync();
        if (!s.ok()) fail("Failed to flush file '%s' to the disk", sideName, s);
    }
    const platform::IoStatus closed = out.close();
    if (s.ok() && !closed.ok()) {
        s = closed;
        fail("Failed to close file '%s' after write", sideName, s);
    }
    if (!s.ok()) {
        platform::files::remove(side);
        return false;
    }

    bool unreadable = false;
    const auto back = readText(side, sideName, unreadable);
    if (!back || *back != text) {
        if (!back || !mv::json::decode(*back)) {
            fail("File '" + sideName + "' is not a JSON file.");
        } else {
            fail("File '" + sideName + "' does not hold the text that was written.");
        }
        platform::files::remove(side);
        return false;
    }
    return true;
}

MVTableToFile::Attempt MVTableToFile::attemptWrite(const std::string& text, const std::string& file,
                                                   const std::string& name, platform::Folder directory) {
    const std::string side = file + std::string(kSideSuffix);
    if (!writeSide(text, side, name + std::string(kSideSuffix), directory)) return Attempt::Retry;
    keepGoodCopy(file, name);
    platform::IoStatus s;

    // One step: a reader sees the old document or the new one, never neither.
    s = platform::files::rename(side, file, false);
    if (!s.ok()) {
        fail("Failed to rename '%s-new'", name, s);
        return Attempt::Stop;
    }
    s = platform::files::syncFolder(platform::files::parent(file));
    if (!s.ok()) {
        fail("Failed to flush the folder of '%s' to the disk", name, s);
        return Attempt::Stop;
    }
    return Attempt::Done;
}

bool MVTableToFile::write(const mv::Value& record, const std::string& fileName, platform::Folder directory) {
    mv::check(!record.isNil(), "ERROR : MVTableToFile : write - table to write is nil!");
    mv::check(directory != platform::Folder::Resource,
              "ERROR : MVTableToFile : write - the resource folder is read-only!");
    std::string text;
    try {
        text = mv::json::encode(record);
    } catch (const mv::Error& e) {
        // A value JSON cannot hold (a function, an object): nothing is written, the old document stays.
        fail("Failed to encode the record for '" + fileName + "': " + e.what());
        return false;
    }
    const std::string file = path(fileName, directory);
    if (held(file, fileName)) return false;
    // An unfinished joint write would put its older text back over this one at the next load.
    if (!completeJointWrite(directory)) return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        switch (attemptWrite(text, file, fileName, directory)) {
        case Attempt::Done:
            return true;
        case Attempt::Stop:
            return false;
        case Attempt::Retry:
            break;
        }
    }
    return false;
}

std::string MVTableToFile::freeDamagedSuffix(const std::string& path) {
    for (unsigned long long n = 1;; ++n) {
        std::string suffix = std::string(kDamagedSuffix) + std::to_string(n);
        if (!platform::files::exists(path + suffix)) return suffix;
    }
}

bool MVTableToFile::keepCopyAside(const std::string& fileName, platform::Folder directory) {
    const std::string file = path(fileName, directory);
    const std::string suffix = freeDamagedSuffix(file);
    const platform::IoStatus s = platform::files::copy(file, file + suffix);
    if (!s.ok()) {
        fail("Failed to keep a copy of '%s' aside", fileName, s);
        return false;
    }
    fail("Kept a copy of '" + fileName + "' as '" + fileName + suffix + "'.");
    return true;
}

bool MVTableToFile::writeJoint(const std::vector<Document>& documents, platform::Folder directory) {
    mv::check(directory != platform::Folder::Resource,
              "ERROR : MVTableToFile : write - the resource folder is read-only!");
    if (!completeJointWrite(directory)) return false;
    std::vector<std::string> texts, files;
    auto names = mv::table();
    for (const Document& d : documents) {
        mv::check(!d.record.isNil(), "ERROR : MVTableToFile : write - table to write is nil!");
        try {
            texts.push_back(mv::json::encode(d.record));
        } catch (const mv::Error& e) {
            fail("Failed to encode the record for '" + d.fileName + "': " + e.what());
            return false;
        }
        files.push_back(path(d.fileName, directory));
        if (held(files.back(), d.fileName)) return false;
        names->append(d.fileName);
    }
    {
        // What this write gives each document goes with it, so that a member damaged later comes back
        // as this write left it, in step with the others.
        const std::string copiesName(kCopiesRecord);
        const std::string copiesPath = path(copiesName, directory);
        const auto old = platform::files::read(copiesPath);
        auto decoded = old ? mv::json::decode(*old) : std::nullopt;
        const mv::TablePtr copies = decoded && decoded->isTable() ? decoded->table() : mv::table();
        const double now = now_ ? now_() : static_cast<double>(std::time(nullptr));
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const auto before = platform::files::read(files[i]);
            copies->set(documents[i].fileName,
                        mv::Value(mv::record({{"text", texts[i]},
                                              {"before", before ? fingerprint(*before) : std::string()},
                                              {"time", now}})));
        }
        texts.push_back(mv::json::encode(mv::Value(copies)));
        files.push_back(copiesPath);
        names->append(copiesName);
    }
    const std::string suffix(kJointSuffix);
    auto dropSides = [&](std::size_t upTo) {
        for (std::size_t j = 0; j < upTo; ++j)
            platform::files::remove(files[j] + suffix);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string sideName =
            (i < documents.size() ? documents[i].fileName : std::string(kCopiesRecord)) + suffix;
        if (!writeSide(texts[i], files[i] + suffix, sideName, directory)) {
            dropSides(i);
            return false;
        }
    }
    // The commit point: once the record is in place, the change is made, whatever happens next.
    const std::string record = path(std::string(kJointRecord), directory);
    const std::string recordName(kJointRecord);
    if (!writeSide(mv::json::encode(mv::Value(names)), record + suffix, recordName + suffix, directory)) {
        dropSides(files.size());
        return false;
    }
    platform::IoStatus s = platform::files::rename(record + suffix, record, true);
    if (!s.ok()) {
        fail("Failed to rename '%s'", recordName + suffix, s);
        platform::files::remove(record + suffix);
        dropSides(files.size());
        return false;
    }
    completeJointWrite(directory);
    return true;
}

bool MVTableToFile::completeJointWrite(platform::Folder directory) {
    if (directory == platform::Folder::Resource) return true;
    const std::string recordName(kJointRecord);
    const std::string record = path(recordName, directory);
    const auto text = platform::files::read(record);
    if (!text) return true;
    const std::string suffix(kJointSuffix);
    const auto names = mv::json::decode(*text);
    if (!names || !names->isTable()) {
        // Only damage from outside can leave it so: the record is put in place in one step.
        fail("File '" + recordName + "' is not a JSON file.");
        keepAside(record, recordName);
        return true;
    }
    bool done = true;
    for (const mv::Value& name : names->table()->items()) {
        if (!name.isString()) continue;
        std::string file;
        try {
            file = path(name.string(), directory);
        } catch (const mv::Error& e) {
            fail("File '" + recordName + "' names '" + name.string() + "': " + e.what());
            continue;
        }
        // A side file already renamed by an earlier, interrupted completion is gone: nothing to do.
        if (!platform::files::exists(file + suffix)) continue;
        if (name.string() != kCopiesRecord) keepGoodCopy(file, name.string());
        const platform::IoStatus s = platform::files::rename(file + suffix, file, false);
        if (!s.ok()) {
            fail("Failed to rename '%s'", name.string() + suffix, s);
            done = false;
        }
    }
    if (done) {
        platform::IoStatus s = platform::files::syncFolder(platform::files::parent(record));
        if (s.ok()) s = platform::files::remove(record);
        if (s.ok()) s = platform::files::syncFolder(platform::files::parent(record));
        if (!s.ok()) {
            fail("Failed to finish the joint write of '%s'", recordName, s);
            done = false;
        }
    }
    return done;
}

std::shared_ptr<MVTableToFile> MVTableToFile::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTableToFile").as<MVTableToFile>();
}

mv::Value buildSettingsInfo(platform::Engine& engine) {
    const auto store = MVTableToFile::of(engine);
    if (!store) return {};
    mv::Value info = store->read(std::string(kBuildSettingsFile), platform::Folder::Resource);
    return info.isTable() ? info : mv::Value();
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVTableToFile", [](platform::Engine& engine) {
    // Loading the store brings the analytics facade up; its error hits are used when it is there.
    const std::shared_ptr<ErrorHitSender> analytics =
        requireLibrary(engine, "MVAnalytics").as<ErrorHitSender>();
    // Copies are stamped by the engine's wall clock, so a run with a set clock writes the same files.
    auto store = std::make_shared<MVTableToFile>(
        engine.folders(),
        [&engine, analytics](const std::string& text) {
            platform::print(engine, text);
            if (analytics) analytics->sendErrorHit(text);
        },
        [&engine] { return std::floor(engine.wallClock().now()); });
    // A joint write cut off after its commit is finished before anyone reads a document; what killed
    // writes left unfinished goes.
    if (store->completeJointWrite(platform::Folder::Documents)) store->cleanUp(platform::Folder::Documents);
    engine.globals().set("MVTableToFile", mv::Value(store));
    return mv::Value(store);
});

const platform::RegisterModule buildSettings("mvlibrary.MVBuildSettingsInfo", [](platform::Engine& engine) {
    return buildSettingsInfo(engine);
});

}  // namespace

}  // namespace mvlibrary
