// zavru-screens: plays the catalogue of screens (docs/screens/catalogue.json) headless and writes one
// picture of every screen and a contact sheet of them all; compares them with the committed
// references (--check) or writes new references (--update).
//
//   zavru-screens [--catalogue FILE] [--out DIR] [--only RUN,...] [--no-run] [--check DIR | --update DIR]
//
// Exit codes: 0 done (and every screen like its reference), 1 a run failed, a picture is missing or a
// screen differs from its reference, 2 a bad command line or catalogue. A screen is like its reference
// when every pixel outside its ignored boxes is the same.

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "tools/screens/Catalogue.h"
#include "tools/screens/Pictures.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: zavru-screens [--catalogue FILE] [--out DIR] [--only RUN,...] [--no-run] [--check DIR | --update "
    "DIR]\n"
    "  --catalogue FILE  the table of runs and screens (default docs/screens/catalogue.json)\n"
    "  --out DIR         where the pictures and contact-sheet.png go (default build/screens)\n"
    "  --only RUN,...    play and look at only these runs of the catalogue\n"
    "  --no-run          take the pictures already in --out instead of playing\n"
    "  --check DIR       compare every screen with DIR/<screen>.png, pixel for pixel outside its ignored\n"
    "                    boxes; differences go to --out/diff/\n"
    "  --update DIR      write every screen that differs from DIR/<screen>.png as its new reference\n";

// An empty `only` means every run, and an empty `check` or `update` means that mode is off.
struct Options {
    std::string catalogue = ZAVRU_SOURCE_DIR "/docs/screens/catalogue.json";
    std::string out = "build/screens";
    std::set<std::string> only;
    bool run = true;
    std::string check, update;
};

// Returns the exit code for a bad command line or catalogue, so that main can print and leave in
// one statement.
int usage(const std::string& error) {
    std::fprintf(stderr, "zavru-screens: %s\n%s", error.c_str(), kUsage);
    return 2;
}

// Takes the "default" entry of the fonts table as the path. An unreadable file or one that is no
// table gives an empty string without a message here; the trouble is reported when contactSheet
// cannot open the font.
std::string labelFont() {
    const auto text = platform::files::read(ZAVRU_RESOURCE_DIR "/assets/Fonts/fonts.json");
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    return doc && doc->isTable() ? doc->table()->string("default") : std::string();
}

}  // namespace

// Works in stages: read the options and catalogue, play the chosen runs, load their pictures from
// disk, make the contact sheet, then compare or update. The stages after playing see only the
// files in --out, which is why --no-run can skip playing. Errors before the first stage that
// touches files return 2 at once; later ones are noted in `failed` or `differing`, and the work
// goes on so that one call reports as much as it can.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it as
        // an option. An empty value is refused, because an empty `check` or `update` would pass
        // for the option not being given.
        const auto value = [&](std::string& to) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
            to = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--catalogue") {
            if (!value(o.catalogue)) return usage("--catalogue needs a file");
        } else if (arg == "--out") {
            if (!value(o.out)) return usage("--out needs a folder");
        } else if (arg == "--only") {
            if (!value(v)) return usage("--only needs run names");
            // Splits at commas and drops empty pieces, so "loop,,gallery" gives two names; a name
            // given twice is kept once in the set.
            std::stringstream names(v);
            for (std::string name; std::getline(names, name, ',');)
                if (!name.empty()) o.only.insert(name);
        } else if (arg == "--no-run") {
            o.run = false;
        } else if (arg == "--check") {
            if (!value(o.check)) return usage("--check needs the references' folder");
        } else if (arg == "--update") {
            if (!value(o.update)) return usage("--update needs the references' folder");
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (!o.check.empty() && !o.update.empty()) return usage("--check and --update exclude each other");

    // Local time rules (the daily reward's midnights) read the time zone: the same one everywhere.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ now, before any run is played.
    tzset();

    const auto text = platform::files::read(o.catalogue);
    if (!text) return usage("cannot read " + o.catalogue);
    std::string error;
    const auto catalogue = screens::parseCatalogue(*text, ZAVRU_SOURCE_DIR, error);
    if (!catalogue) return usage(o.catalogue + ": " + error);
    // These point into `catalogue`, which stays unchanged until main ends. Runs keep the
    // catalogue's order, whatever the order of names in --only.
    std::vector<const screens::Run*> runs;
    for (const auto& r : catalogue->runs)
        if (o.only.empty() || o.only.count(r.name)) runs.push_back(&r);
    // A misspelt name would otherwise just select nothing. This comes before the first folder is
    // made or file removed, so a bad command line leaves the disk as it was.
    for (const auto& name : o.only) {
        bool known = false;
        for (const auto& r : catalogue->runs)
            known |= r.name == name;
        if (!known) return usage("the catalogue has no run " + name);
    }

    // Passing ec keeps these file operations from throwing. A folder that could not be made shows
    // later, when pictures are missing or the contact sheet cannot be written.
    std::error_code ec;
    fs::create_directories(o.out, ec);
    // Difference pictures of an earlier call go even with --no-run, so that whatever is in diff
    // afterwards belongs to this comparison.
    fs::remove_all(fs::path(o.out) / "diff", ec);
    bool failed = false;
    if (o.run) {
        for (const screens::Run* r : runs) {
            // The old pictures go before the run is played: if it fails halfway, a picture left
            // from last time would be taken for a new one and could even pass the check.
            for (const auto& s : r->screens)
                fs::remove(fs::path(o.out) / (s.name + ".png"), ec);
            // A failed run does not stop the others. The screens it did not reach are reported
            // again below, one by one, as having no picture.
            if (!screens::play(*catalogue, *r, ZAVRU_SOURCE_DIR, ZAVRU_RESOURCE_DIR, o.out,
                               (fs::path(o.out) / "documents").string(), error)) {
                std::fprintf(stderr, "zavru-screens: %s\n", error.c_str());
                failed = true;
            }
        }
    }

    // Every screen's picture, checked for its size.
    struct Shot {
        // The screen is borrowed from the catalogue and the picture is owned. A null picture
        // stands for one that is missing or of the wrong size; the shot is kept all the same, for
        // the contact sheet, the totals and the clearing of old references.
        const screens::Screen* screen;
        screens::Surface picture;
    };
    std::vector<Shot> shots;
    for (const screens::Run* r : runs)
        for (const auto& s : r->screens) {
            const std::string path = (fs::path(o.out) / (s.name + ".png")).string();
            screens::Surface p = screens::load(path);
            if (!p) {
                std::fprintf(stderr, "zavru-screens: screen %s: no picture %s (run %s, frame %llu)\n",
                             s.name.c_str(), path.c_str(), r->name.c_str(), s.frame);
                failed = true;
            } else if (p->w != catalogue->width || p->h != catalogue->height) {
                std::fprintf(stderr, "zavru-screens: screen %s: the picture is %d x %d, not %d x %d\n",
                             s.name.c_str(), p->w, p->h, catalogue->width, catalogue->height);
                failed = true;
                // Dropped only after the message has used its size. From here on the screen counts
                // as missing, so a picture of the wrong size is neither compared nor written as a
                // reference.
                p.reset();
            }
            shots.push_back({&s, std::move(p)});
        }

    // Thumbnails only borrow the pictures, so `shots` has to outlive them.
    std::vector<screens::Thumbnail> thumbnails;
    for (const Shot& s : shots)
        thumbnails.push_back({s.screen->name, s.picture.get()});
    const std::string sheetPath = (fs::path(o.out) / "contact-sheet.png").string();
    // Six thumbnails to a row, each a quarter of the catalogue's size: 960 x 640 becomes 240 x
    // 160, averaged from blocks of 4 x 4 pixels.
    const screens::Surface sheet =
        screens::contactSheet(thumbnails, 6, catalogue->width / 4, catalogue->height / 4, labelFont(), error);
    // When there is no sheet, contactSheet has set `error`, and save is not called. Comparing or
    // updating still follows.
    if (!sheet || !screens::save(*sheet, sheetPath, error)) {
        std::fprintf(stderr, "zavru-screens: %s\n", error.c_str());
        failed = true;
    }

    int differing = 0, updated = 0, unchanged = 0;
    for (const Shot& s : shots) {
        // Already reported and counted as failed while loading; with --update its old reference
        // stays untouched.
        if (!s.picture) continue;
        const screens::Mask mask{s.screen->ignore};
        if (!o.update.empty()) {
            // A reference that the picture matches stays as it is, masked parts and all, so that an
            // update after no change changes no file.
            const std::string refPath = (fs::path(o.update) / (s.screen->name + ".png")).string();
            const screens::Surface old = screens::load(refPath);
            // A reference that is missing, unreadable or of another size is not the same either,
            // so it is written anew.
            if (old && screens::compare(*s.picture, *old, mask).same()) {
                ++unchanged;
            } else {
                fs::create_directories(o.update, ec);
                if (!screens::save(*s.picture, refPath, error)) {
                    std::fprintf(stderr, "zavru-screens: %s\n", error.c_str());
                    failed = true;
                }
                ++updated;
            }
        }
        // --check and --update exclude each other, so an update ends here for each screen, and so
        // does a call with neither.
        if (o.check.empty()) continue;
        const std::string refPath = (fs::path(o.check) / (s.screen->name + ".png")).string();
        const screens::Surface reference = screens::load(refPath);
        if (!reference) {
            std::fprintf(stderr, "zavru-screens: screen %s has no reference %s\n", s.screen->name.c_str(),
                         refPath.c_str());
            // A screen without a reference counts as differing, so a newly listed screen makes the
            // check exit with 1 until its reference has been written.
            ++differing;
            continue;
        }
        const auto c = screens::compare(*s.picture, *reference, mask);
        if (c.same()) continue;
        ++differing;
        // Made only once a screen differs, so a check without such differences leaves no diff
        // folder.
        fs::create_directories(fs::path(o.out) / "diff", ec);
        std::string diffPath = (fs::path(o.out) / "diff" / (s.screen->name + ".png")).string();
        const auto diff = screens::differencePicture(*s.picture, *reference, mask);
        if (!diff || !screens::save(*diff, diffPath, error))
            diffPath = "no difference picture (" + error + ")";
        // compare stops before counting when the sizes differ, so the pixel counts would both read
        // 0; the sizes are given instead.
        if (!c.sameSize)
            std::fprintf(
                stderr,
                "zavru-screens: screen %s differs from its reference: %d x %d against %d x %d; see %s\n",
                s.screen->name.c_str(), s.picture->w, s.picture->h, reference->w, reference->h,
                diffPath.c_str());
        else
            std::fprintf(stderr,
                         "zavru-screens: screen %s differs from its reference: %ld of %ld pixels; see %s\n",
                         s.screen->name.c_str(), c.differing, c.pixels, diffPath.c_str());
    }
    // A reference of a screen the catalogue no longer lists would never be looked at again.
    if (!o.update.empty() && o.only.empty())
        for (const auto& entry : fs::directory_iterator(o.update, ec)) {
            // Screens whose picture is missing are still in `shots`, so a failed run does not cost
            // them their references. With --only, `shots` holds just some of the catalogue and the
            // other runs' references would look unlisted, which is why that case is left out
            // above. Files that are not .png are kept.
            bool listed = false;
            for (const Shot& s : shots)
                listed |= entry.path().filename() == s.screen->name + ".png";
            if (!listed && entry.path().extension() == ".png") fs::remove(entry.path(), ec);
        }

    std::printf("zavru-screens: %zu screens in %s, contact sheet %s\n", shots.size(), o.out.c_str(),
                sheetPath.c_str());
    if (!o.update.empty())
        std::printf("zavru-screens: %d references written to %s, %d unchanged\n", updated, o.update.c_str(),
                    unchanged);
    if (!o.check.empty())
        std::printf("zavru-screens: %d of %zu screens differ from their references in %s\n", differing,
                    shots.size(), o.check.c_str());
    SDL_Quit();
    // Pictures rewritten by --update do not count as differing, so an update that changes
    // references still exits with 0 unless something failed.
    return failed || differing > 0 ? 1 : 0;
}
