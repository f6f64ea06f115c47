#include "mvlibrary/store/MVTableToFile.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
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

// A jointly written version carries, in the document itself, which joint write it belongs to: its
// generation (above that of every version its members had before) and the other members. A document
// without one is older than any joint write. Nothing of the moment goes in, so that runs of one script
// write the same files.
constexpr std::string_view kTagKey = "~joint";

struct Tag {
    double generation = 0;
    std::vector<std::string> with;
    // The joint write made the document: before this generation there was none, and a member brought
    // back to before it holds nothing.
    bool made = false;
    // A record that only grows: never brought back to match the others.
    bool keep = false;
};

bool isList(const mv::TablePtr& t) {
    return t->length() > 0 && t->length() == t->count();
}

// Takes the tag out of a decoded document, leaving what its owner reads.
std::optional<Tag> takeTag(mv::Value& document) {
    if (!document.isTable()) return std::nullopt;
    const mv::TablePtr& t = document.table();
    mv::TablePtr tag;
    if (isList(t)) {
        const mv::TablePtr last = t->table(static_cast<double>(t->length()));
        if (!last || last->count() != 1 || !last->table(std::string(kTagKey))) return std::nullopt;
        tag = last->table(std::string(kTagKey));
        t->removeLast();
    } else {
        tag = t->table(std::string(kTagKey));
        if (!tag) return std::nullopt;
        t->set(std::string(kTagKey), mv::Value());
    }
    Tag out{tag->number("generation", 0), {}, tag->boolean("made"), tag->boolean("keep")};
    if (const mv::TablePtr with = tag->table("with"))
        for (const mv::Value& name : with->items())
            if (name.isString()) out.with.push_back(name.string());
    return out;
}

// The document's text with its tag: a record holds it as one more field, a list as its last item.
std::string taggedText(const mv::Value& record, const Tag& tag) {
    const mv::TablePtr with = mv::table();
    for (const std::string& name : tag.with)
        with->append(name);
    const mv::TablePtr value = mv::record({{"generation", tag.generation}, {"with", mv::Value(with)}});
    if (tag.made) value->set("made", true);
    if (tag.keep) value->set("keep", true);
    const mv::TablePtr source = record.tableOr(nullptr);
    if (!source) return mv::json::encode(record);
    const mv::TablePtr copy = mv::table();
    source->forEach([&](const mv::Value& k, const mv::Value& v) { copy->set(k, v); });
    if (isList(source)) {
        copy->append(mv::Value(mv::record({{std::string(kTagKey), mv::Value(value)}})));
    } else {
        copy->set(std::string(kTagKey), mv::Value(value));
    }
    return mv::json::encode(mv::Value(copy));
}

// A document's text decoded, without its tag.
std::optional<mv::Value> decodeDocument(std::string_view text, std::optional<Tag>* tag = nullptr) {
    auto value = mv::json::decode(text);
    if (!value) return std::nullopt;
    auto taken = takeTag(*value);
    if (tag) *tag = std::move(taken);
    return value;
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
    auto value = decodeDocument(*text);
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
    return readAs(fileName, directory, defaultFile, false, nullptr, Empty::Allowed);
}

mv::Value MVTableToFile::readRecord(const std::string& fileName, platform::Folder directory,
                                    const std::optional<DefaultFile>& defaultFile, const Usable& usable,
                                    Empty empty) {
    return readAs(fileName, directory, defaultFile, true, usable, empty);
}

double MVTableToFile::clockNow() const {
    return now_ ? now_() : static_cast<double>(std::time(nullptr));
}

void MVTableToFile::keepJointWritesInStep(platform::Folder directory) {
    if (directory == platform::Folder::Resource) return;
    struct Version {
        std::string text;
        Tag tag;
        bool current = false;
        double time = 0;    // when it was written, in the store's clock
        bool none = false;  // the moment before the joint write that made the document
    };
    // Each document's versions that decode, newest joint write first (the current one first of equals).
    std::map<std::string, std::vector<Version>> documents;
    std::set<std::string> joint;  // documents written together with others
    // The record of copies and its version before the last joint write: together they give each
    // member the texts of its last two joint writes, so a member damaged along with the record still
    // comes back as a later joint write of other documents left it.
    struct Copies {
        std::string name, path;
        mv::TablePtr record;
        bool changed = false;
    };
    const std::string copiesPath = path(std::string(kCopiesRecord), directory);
    std::vector<Copies> copiesRecords;
    for (const std::string_view suffix : {std::string_view(), kGoodSuffix}) {
        const std::string file = copiesPath + std::string(suffix);
        const auto text = platform::files::read(file);
        const auto decoded = text ? mv::json::decode(*text) : std::nullopt;
        copiesRecords.push_back({std::string(kCopiesRecord) + std::string(suffix), file,
                                 decoded && decoded->isTable() ? decoded->table() : nullptr});
    }
    std::function<void(const std::string&)> gather = [&](const std::string& name) {
        if (documents.count(name)) return;
        std::vector<Version>& versions = documents[name];
        std::string file;
        try {
            file = path(name, directory);
        } catch (const mv::Error&) {
            return;  // a name no document of the folder can have
        }
        auto add = [&](const std::optional<std::string>& text, bool current, double time) {
            std::optional<Tag> tag;
            if (!text || !decodeDocument(*text, &tag)) return;
            for (const Version& v : versions)
                if (v.text == *text) return;
            versions.push_back({*text, tag.value_or(Tag{}), current, time});
        };
        const std::string side = file + std::string(kSideSuffix), good = file + std::string(kGoodSuffix);
        add(platform::files::read(file), true, inClockTime(platform::files::modifiedTime(file)));
        // A single write cut off before its rename is the newest version of a document lost meanwhile.
        if (versions.empty())
            add(platform::files::read(side), false, inClockTime(platform::files::modifiedTime(side)));
        // Of one joint write's versions the last good copy is the later: the joint write's own text, or
        // a change made alone after it.
        add(platform::files::read(good), false, inClockTime(platform::files::modifiedTime(good)));
        for (const Copies& c : copiesRecords)
            if (const mv::TablePtr entry = c.record ? c.record->table(name) : nullptr;
                entry && entry->get("text").isString())
                add(entry->string("text"), false, entry->number("time", 0));
        std::stable_sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
            return a.tag.generation > b.tag.generation;
        });
        if (!versions.empty() && versions.back().tag.made)
            versions.push_back({{}, Tag{}, false, versions.back().time, true});
        for (const Version& v : versions) {
            if (v.tag.generation > 0) joint.insert(name);
            for (const std::string& other : v.tag.with) {
                joint.insert(other);
                gather(other);
            }
        }
    };
    const std::string folder = platform::files::parent(copiesPath);
    const std::string json = ".json";
    for (const std::string& name : platform::files::list(folder)) {
        if (name.size() <= json.size() || name.compare(name.size() - json.size(), json.size(), json) != 0 ||
            name == kCopiesRecord || name == kJointRecord || name == kNoticeRecord)
            continue;
        gather(name);
    }

    // The newest versions every member can give: a version whose joint write a member cannot give
    // (damaged with the record of copies, or put back from an older moment) gives way to an older one.
    std::map<std::string, std::size_t> chosen;
    auto generationOf = [&](const std::string& name) {
        const std::vector<Version>& versions = documents[name];
        return versions.empty() ? 0.0 : versions[chosen[name]].tag.generation;
    };
    for (bool moved = true; moved;) {
        moved = false;
        for (const std::string& name : joint) {
            const std::vector<Version>& versions = documents[name];
            std::size_t& c = chosen[name];
            if (c >= versions.size()) continue;
            const Tag& tag = versions[c].tag;
            if (tag.keep) continue;
            const bool inStep = std::all_of(tag.with.begin(), tag.with.end(), [&](const std::string& other) {
                return generationOf(other) >= tag.generation;
            });
            if (inStep) continue;
            // Versions of the same joint write are no better; without an older one the document keeps
            // what it has.
            std::size_t older = c + 1;
            while (older < versions.size() && versions[older].tag.generation >= tag.generation)
                ++older;
            if (older < versions.size()) {
                c = older;
                moved = true;
            }
        }
    }

    for (const std::string& name : joint) {
        const std::vector<Version>& versions = documents[name];
        if (!versions.empty())
            loadedGenerations_[path(name, directory)] = versions[chosen[name]].tag.generation;
        if (versions.empty() || versions[chosen[name]].current) continue;
        const Version& version = versions[chosen[name]];
        const std::string file = path(name, directory);
        if (platform::files::exists(file) && !keepAside(file, name)) continue;
        // Noted first: once the version is in place nothing else would tell of the damage.
        remember({name, true, version.time});
        if (version.none) {
            // Nothing may bring the later versions back: the copy and a side file go aside too.
            for (const std::string_view suffix : {kGoodSuffix, kSideSuffix}) {
                const std::string other = file + std::string(suffix);
                if (platform::files::exists(other)) (void)keepAside(other, name + std::string(suffix));
            }
            fail("Removed '" + name + "': the documents written with it are back from before it was made.");
        } else if (attemptWrite(version.text, file, name, directory) == Attempt::Done) {
            fail("Restored '" + name + "' in step with the documents written with it.");
        }
        // A joint write given up must not come back through its copy.
        for (Copies& c : copiesRecords) {
            const mv::TablePtr entry = c.record ? c.record->table(name) : nullptr;
            std::optional<Tag> entryTag;
            if (entry && entry->get("text").isString() && decodeDocument(entry->string("text"), &entryTag) &&
                entryTag && entryTag->generation > version.tag.generation) {
                c.record->set(name, mv::Value());
                c.changed = true;
            }
        }
    }
    for (const Copies& c : copiesRecords) {
        if (!c.changed) continue;
        const platform::IoStatus s =
            platform::files::writeAtomically(c.path, mv::json::encode(mv::Value(c.record)));
        if (!s.ok()) fail("Failed to write '%s'", c.name, s);
    }
}

double MVTableToFile::generationAtLoad(const std::string& fileName, platform::Folder directory) {
    const auto it = loadedGenerations_.find(path(fileName, directory));
    return it != loadedGenerations_.end() ? it->second : generation(fileName, directory);
}

double MVTableToFile::generation(const std::string& fileName, platform::Folder directory) {
    const auto text = platform::files::read(path(fileName, directory));
    std::optional<Tag> tag;
    if (!text || !decodeDocument(*text, &tag) || !tag) return 0;
    return tag->generation;
}

double MVTableToFile::inClockTime(std::optional<double> fileTime) const {
    if (!fileTime) return 0;
    // A file's time is real time; the joint writes' copies carry the store's clock, which a set clock
    // moves away from it.
    return now_ ? *fileTime + (now_() - static_cast<double>(std::time(nullptr))) : *fileTime;
}

void MVTableToFile::noteRestoration(Restoration restoration) {
    if (restoration.restored) restoration.copyTime = inClockTime(restoration.copyTime);
    remember(std::move(restoration));
}

void MVTableToFile::remember(Restoration restoration, bool carried) {
    restorations_.push_back(std::move(restoration));
    if (keepNotice_ && carried) writeNotice();
}

void MVTableToFile::writeNotice() {
    const std::string notice = path(std::string(kNoticeRecord), platform::Folder::Documents);
    if (seen_ >= restorations_.size()) {
        const platform::IoStatus s = platform::files::remove(notice);
        if (!s.ok() && platform::files::exists(notice))
            fail("Failed to remove '%s'", std::string(kNoticeRecord), s);
        return;
    }
    const mv::TablePtr list = mv::table();
    for (std::size_t i = seen_; i < restorations_.size(); ++i) {
        const Restoration& r = restorations_[i];
        list->append(mv::Value(
            mv::record({{"fileName", r.fileName}, {"restored", r.restored}, {"copyTime", r.copyTime}})));
    }
    const platform::IoStatus s = platform::files::writeAtomically(notice, mv::json::encode(mv::Value(list)));
    if (!s.ok()) fail("Failed to write '%s'", std::string(kNoticeRecord), s);
}

void MVTableToFile::keepNotice() {
    keepNotice_ = true;
    const std::string notice = path(std::string(kNoticeRecord), platform::Folder::Documents);
    const auto text = platform::files::read(notice);
    const auto list = text ? mv::json::decode(*text) : std::nullopt;
    std::vector<Restoration> earlier;
    if (list && list->isTable()) {
        for (const mv::Value& item : list->table()->items()) {
            const mv::TablePtr r = item.tableOr(nullptr);
            if (r && r->get("fileName").isString())
                earlier.push_back({r->string("fileName"), r->boolean("restored"), r->number("copyTime", 0)});
        }
    } else if (text) {
        fail("File '" + std::string(kNoticeRecord) + "' is not a JSON file.");
    }
    restorations_.insert(restorations_.begin(), earlier.begin(), earlier.end());
}

void MVTableToFile::seen(std::size_t count) {
    seen_ = std::max(seen_, std::min(count, restorations_.size()));
    if (keepNotice_) writeNotice();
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
    if (goodText) fromGood = Copy{mv::Value(), *goodText, inClockTime(platform::files::modifiedTime(good))};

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
        auto value = decodeDocument((*candidate)->text);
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
                                const Usable& given, Empty empty) {
    // The resource folder is never written: nothing there is moved, recovered or copied in.
    const bool writable = directory != platform::Folder::Resource;
    const std::string file = path(fileName, directory);
    if (writable) completeJointWrite(directory);

    // A copy stands in for a document only if it holds what the document must.
    const Usable usable = empty == Empty::Allowed ? given : [&given](const mv::Value& v) {
        return (!v.isTable() || !v.table()->empty()) && (!given || given(v));
    };
    bool damaged = false;
    auto found = readDecoded(file, fileName, recordOnly, damaged);
    if (found && given && !given(*found)) {
        damaged = true;
        fail("File '" + fileName + "' holds values that cannot be used.");
        found.reset();
    } else if (found && empty != Empty::Allowed && found->isTable() && found->table()->empty() &&
               (empty == Empty::Damage ||
                (writable && lastGoodCopy(fileName, directory, recordOnly, usable)))) {
        // Emptied from outside: what it held is in a copy, or nowhere.
        damaged = true;
        fail("File '" + fileName + "' is empty.");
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
            auto value = decodeDocument(*text);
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
            // Noted first: once the copy is in place nothing else would tell of the damage.
            remember({fileName, true, copy->time});
            if (mayReplace) attemptWrite(copy->text, file, fileName, directory);
            fail("Restored '" + fileName + "' from its last good copy.");
            return std::move(copy->value);
        }
        // A damaged document left in place is found again by the next start: nothing to carry.
        if (damaged) remember({fileName, false, 0}, mayReplace);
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

namespace {

// Whether the document already holds what `text` says (its tag aside): writing it again would only
// cost its flushes and make its last good copy the same, losing the older one. `tag` answers the tag
// the document carries, `present` whether there is one.
bool holds(const std::string& file, const std::string& text, std::optional<Tag>& tag,
           bool* present = nullptr) {
    tag.reset();
    const auto current = platform::files::read(file);
    if (present) *present = current.has_value();
    if (!current) return false;
    if (*current == text) return true;
    // A text of its own (an older writer's, a hand's) is written over in the store's form.
    const auto value = decodeDocument(*current, &tag);
    return value && tag && mv::json::encode(*value) == text;
}

}  // namespace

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
    std::optional<Tag> tag;
    if (holds(file, text, tag)) return true;
    // Still the joint write's version, changed since: it stays in step with the other members.
    if (tag) text = taggedText(record, *tag);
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
    bool unchanged = true;
    double generation = 1;
    std::vector<bool> made;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::optional<Tag> tag;
        bool present = false;
        unchanged = holds(files[i], texts[i], tag, &present) && unchanged;
        if (tag) generation = std::max(generation, tag->generation + 1);
        made.push_back(!present);
    }
    if (unchanged) return true;
    const double now = clockNow();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each member names the others: any one of them tells which versions belong together.
        Tag tag{generation, {}, made[i], documents[i].keep};
        for (const Document& other : documents)
            if (other.fileName != documents[i].fileName) tag.with.push_back(other.fileName);
        texts[i] = taggedText(documents[i].record, tag);
    }
    {
        // What this write gives each document goes with it, so that a member damaged later comes back
        // as this write left it, in step with the others.
        const std::string copiesName(kCopiesRecord);
        const std::string copiesPath = path(copiesName, directory);
        const auto old = platform::files::read(copiesPath);
        auto decoded = old ? mv::json::decode(*old) : std::nullopt;
        const mv::TablePtr copies = decoded && decoded->isTable() ? decoded->table() : mv::table();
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
        keepGoodCopy(file, name.string());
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
    // Damage found at this start is told, at this start or, cut off before, at the next.
    store->keepNotice();
    // Documents written together are brought back from one moment before anyone reads one of them.
    store->keepJointWritesInStep(platform::Folder::Documents);
    engine.globals().set("MVTableToFile", mv::Value(store));
    return mv::Value(store);
});

const platform::RegisterModule buildSettings("mvlibrary.MVBuildSettingsInfo", [](platform::Engine& engine) {
    return buildSettingsInfo(engine);
});

}  // namespace

}  // namespace mvlibrary
