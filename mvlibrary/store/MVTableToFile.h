#pragma once
// The JSON file store: one record kept as one JSON document in a file of one of the program's folders.
//
// A write never leaves a half-written document behind: the text goes to a side file (the name
// followed by "-new"), which is flushed to the disk, read back and compared, and only then renamed
// over the document in one step, with the folder flushed after it; up to three attempts. A read never
// loses what it cannot use: a document that exists but cannot be read or decoded (or, read as a
// record, holds something else than a JSON object) is kept beside the document under a new name
// before anything else happens, and a complete side file stands in for a document that is missing or
// damaged (a write that was cut off before its rename). While a damaged document could not be kept
// aside, nothing is written over it: writes of that document fail, said once, until it is gone.
//
// A write that cannot make its side file because the folder itself cannot be used also says which
// folder and why, once for each folder and reason.
//
// A change that spans documents is written as one: every document's text goes to a side file of its
// own (the name followed by "-joint", which no single-document read takes), each flushed and read
// back; then a small commit record naming them is put in place in one step; then the side files are
// renamed over the documents and the record removed. A store that loads and finds a commit record
// completes those renames before anything is read, so after a crash either every document holds the
// change or none does.
//
// Every write keeps the document's previous version, when it decoded, beside it as its last good
// copy (the name followed by "-good"), put in place before the new text is renamed over the document
// and never the file being written. A joint write also keeps, in one record of its own written with
// it, the text it gave each of its documents: a document damaged before anything wrote it again comes
// back as that write left it, so documents written together (a payment and what it paid for) are
// never restored to different moments. A read that finds a document damaged (or missing while a last
// good copy lies beside it) keeps the damaged one aside, takes the newest copy that is usable, and
// notes what it restored, and from when, or that nothing could be restored (restorations()).
//
// Every failure is described in one text beginning "MVTableToFile: ", printed, and sent as an error
// hit through the analytics facade when that is loaded; nothing is raised except for programming
// errors (writing no record).

#include "platform/core/Value.h"
#include "platform/io/Files.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What the store needs of the analytics facade. The facade's module object implements it; the store
// finds it among the loaded modules by this interface.
class ErrorHitSender {
public:
    virtual ~ErrorHitSender() = default;
    virtual void sendErrorHit(const std::string& description) = 0;
};

// The file a read falls back to when its document cannot be used; its text is copied into place.
struct DefaultFile {
    std::string fileName = "data.txt";
    platform::Folder directory = platform::Folder::Resource;
};

class MVTableToFile final : public mv::Object {
public:
    static constexpr std::string_view kDefaultFileName = "data.txt";
    static constexpr std::string_view kSideSuffix = "-new";
    // A kept damaged document is named after the document, this suffix and the first free number.
    static constexpr std::string_view kDamagedSuffix = "-damaged-";

    // Beside the documents of a joint write until their renames are done.
    static constexpr std::string_view kJointSuffix = "-joint";
    static constexpr std::string_view kJointRecord = "MVTableToFile-commit.json";
    // The last good copy of a document.
    static constexpr std::string_view kGoodSuffix = "-good";
    // What the last joint write of each document gave it: {name = {text, before, time}}, `before` the
    // fingerprint of the version it replaced ("" for none), `time` when it was written. Its own last
    // good copy holds the joint writes before, so a member damaged along with it can still come back
    // from the moment a later joint write of other documents needs.
    static constexpr std::string_view kCopiesRecord = "MVTableToFile-copies.json";

    // A document found damaged at a read: restored from a copy made at `copyTime` (seconds since the
    // epoch), or, with `restored` false, started again from its default or nothing.
    struct Restoration {
        std::string fileName;
        bool restored = false;
        double copyTime = 0;
    };
    // Whether a decoded record holds values its owner can use; one that does not counts as damaged.
    using Usable = std::function<bool(const mv::Value& record)>;
    // What an empty record ({} or []) is to its owner: something it writes itself, damage (its owner
    // writes entries from the first save on), or damage while a copy beside it holds entries (its
    // owner writes it empty until the first entry, and never empties it again).
    enum class Empty { Allowed, Damage, DamageAfterEntries };

    using Report = std::function<void(const std::string& description)>;

    struct Document {
        mv::Value record;
        std::string fileName;
        // A record that only grows (what was granted, for good): when the documents come back to an
        // older moment it keeps its newest version, and the others follow it as always.
        bool keep = false;
    };

    // Files in `folders`; every failure's description goes to `report`. `now` answers the time a joint
    // write records (seconds since 1970; the real time when none is given).
    MVTableToFile(platform::Folders folders, Report report, std::function<double()> now = {});
    std::string_view typeName() const override { return "MVTableToFile"; }

    // The store of an engine: the module value (documents and resource folders of the engine; failures
    // printed and, when the analytics facade is loaded, sent as error hits).
    static std::shared_ptr<MVTableToFile> of(platform::Engine& engine);

    // The decoded document; when it cannot be used, the decoded default (nil when the default's text
    // does not decode) provided the default file can be read; otherwise false.
    mv::Value read(const std::string& fileName = std::string(kDefaultFileName),
                   platform::Folder directory = platform::Folder::Documents,
                   const std::optional<DefaultFile>& defaultFile = std::nullopt);
    // As read, for a document that holds a record: a document (or side file, or default) that
    // decodes to anything but a JSON object counts as damaged. Answers a table, nil or false.
    mv::Value readRecord(const std::string& fileName = std::string(kDefaultFileName),
                         platform::Folder directory = platform::Folder::Documents,
                         const std::optional<DefaultFile>& defaultFile = std::nullopt,
                         const Usable& usable = nullptr, Empty empty = Empty::Allowed);

    // Saves the record safely. Answers whether the document now holds it; on false the previous
    // document is untouched. Writing nil stops with an assertion.
    [[nodiscard]] bool write(const mv::Value& record,
                             const std::string& fileName = std::string(kDefaultFileName),
                             platform::Folder directory = platform::Folder::Documents);

    // Saves every document as one change (see above). Answers true when every document now holds its
    // record, or will when the store next loads (a rename that failed after the commit); on false
    // nothing changed on the disk. Writing nil stops with an assertion.
    [[nodiscard]] bool writeJoint(const std::vector<Document>& documents,
                                  platform::Folder directory = platform::Folder::Documents);
    // Finishes a joint write whose commit record lies in the folder. Answers false while one is left
    // unfinished (its documents are then not written: writes of the folder fail).
    bool completeJointWrite(platform::Folder directory = platform::Folder::Documents);
    // Keeps a copy of the document as it is under the first free "-damaged-N" name beside it, for a
    // document that decoded but held values no one can use. Answers whether the copy was made.
    bool keepCopyAside(const std::string& fileName, platform::Folder directory = platform::Folder::Documents);

    // Brings documents written together back to one moment: each version of a member of a joint write
    // carries its generation and the other members, and where a member cannot give a version's
    // generation (damaged along with the record of copies, or put back from an older moment), that
    // version gives way to its last good copy, and so on until every member can give what the others
    // need. Documents not written in step are kept aside and noted as restored. Runs before anyone
    // reads a document.
    void keepJointWritesInStep(platform::Folder directory = platform::Folder::Documents);
    // The generation of the joint write whose version the document holds now (0 for a document no joint
    // write gave, or none). A change written in a joint write is in a version of one of its members
    // exactly while that member's generation is above the one it had before the write: what lies outside
    // the documents (a store's charge, a saved game) can tell from it whether a restore took it back.
    double generation(const std::string& fileName, platform::Folder directory = platform::Folder::Documents);
    // As generation(), for the version the document held when the store loaded and brought the documents
    // in step: what checks at start whether a restore took its payment back asks this, so that a joint
    // write made earlier in the same start (another payment given again) cannot hide it.
    double generationAtLoad(const std::string& fileName,
                            platform::Folder directory = platform::Folder::Documents);

    // Removes what killed writes left in the folder once they are known dead: side files of joint
    // writes with no commit record, unfinished copies.
    void cleanUp(platform::Folder directory = platform::Folder::Documents);

    // The documents restored (or not) since the store was made, in the order they were found, with
    // those other stores noted (the database, the platform store's record), after those of earlier
    // starts the player has not seen (see keepNotice()).
    const std::vector<Restoration>& restorations() const { return restorations_; }
    // Notes a restoration of another store; `copyTime` is the copy file's modification time, kept in
    // the time of the store's clock like every other.
    void noteRestoration(Restoration restoration);

    // Holds the restorations the player has not seen yet, so that a start cut off before telling them
    // tells them at the next start.
    static constexpr std::string_view kNoticeRecord = "MVTableToFile-restored.json";
    // From now on every restoration is on the disk before the document it restores is written, until
    // seen(); the restorations of earlier starts that were never seen are taken in first.
    void keepNotice();
    // The player has seen the first `count` restorations: they are no longer carried.
    void seen(std::size_t count);

    // A short fingerprint of a text, as the copies record keeps it.
    static std::string fingerprint(std::string_view text);

    // Where a file of a folder lives (the folder is created when it is a writable one).
    std::string path(const std::string& fileName, platform::Folder directory);

private:
    mv::Value readAs(const std::string& fileName, platform::Folder directory,
                     const std::optional<DefaultFile>& defaultFile, bool recordOnly, const Usable& usable,
                     Empty empty);
    struct Copy {
        mv::Value value;
        std::string text;
        double time = 0;
    };
    // The newest usable copy of a damaged or missing document: its joint write's text while nothing
    // wrote it since, else its last good copy (else the older of the two).
    std::optional<Copy> lastGoodCopy(const std::string& fileName, platform::Folder directory, bool recordOnly,
                                     const Usable& usable);
    // Keeps the document as it is as its last good copy, when it decodes.
    void keepGoodCopy(const std::string& path, const std::string& name);
    // The file's text; nothing when it is missing (not reported) or cannot be read (reported).
    // `unreadable` tells the two apart.
    std::optional<std::string> readText(const std::string& path, const std::string& name, bool& unreadable);
    // The decoded text of a file, reporting "not a JSON file" under `name` when it does not decode
    // (and, with `recordOnly`, that it holds no JSON object when it decodes to something else).
    std::optional<mv::Value> readDecoded(const std::string& path, const std::string& name, bool recordOnly,
                                         bool& damaged);
    // Moves an unusable document to the first free "-damaged-N" name beside it; false when it is
    // still in the way (it is then held: see held()).
    bool keepAside(const std::string& path, const std::string& name);
    // Whether writes of the document at `path` are refused because a damaged document that could not
    // be kept aside is still there; the first refusal is reported.
    bool held(const std::string& path, const std::string& name);
    // Reports, once for each folder and reason, why files cannot be made in the folder.
    void reportUnusableFolder(platform::Folder directory);
    // One attempt of a write: side file written, flushed, read back, renamed over the document.
    enum class Attempt { Done, Retry, Stop };
    // Writes `text` to `side`, flushed, closed and read back; false (reported, side removed) otherwise.
    bool writeSide(const std::string& text, const std::string& side, const std::string& sideName,
                   platform::Folder directory);
    // The first free "-damaged-N" suffix of a path.
    static std::string freeDamagedSuffix(const std::string& path);
    Attempt attemptWrite(const std::string& text, const std::string& path, const std::string& name,
                         platform::Folder directory);
    void fail(const std::string& description) const;
    void fail(std::string_view what, const std::string& name, const platform::IoStatus& status) const;

    platform::Folders folders_;
    Report report_;
    std::function<double()> now_;
    std::set<std::string> held_;         // paths of damaged documents that could not be kept aside
    std::set<std::string> toldHeld_;     // of those, the ones whose refused write was reported
    std::set<std::string> toldFolders_;  // folder and reason of each unusable folder reported
    // Adds a restoration, on the disk first when the notice is kept and it is `carried`.
    void remember(Restoration restoration, bool carried = true);
    void writeNotice();
    double clockNow() const;
    // A file's modification time (real time) in the time of the store's clock; 0 for none.
    double inClockTime(std::optional<double> fileTime) const;

    std::vector<Restoration> restorations_;
    std::map<std::string, double> loadedGenerations_;  // path -> generation, as keepJointWritesInStep left it
    bool keepNotice_ = false;
    std::size_t seen_ = 0;  // restorations the player has seen
};

using MVTableToFilePtr = std::shared_ptr<MVTableToFile>;

// Where the build settings lie in the resource folder: beside the assets, so that wherever the
// program finds its assets (build tree or installed) it finds them too.
inline constexpr std::string_view kBuildSettingsFile = "assets/MVBuildSettings.json";
// The build-settings record of kBuildSettingsFile ({appName, version, versionCode}), read once when
// the module "MVBuildSettingsInfo" loads; nil without the file.
mv::Value buildSettingsInfo(platform::Engine& engine);

}  // namespace mvlibrary
