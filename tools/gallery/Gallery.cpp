#include "tools/gallery/Gallery.h"

#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"

#include <cctype>
#include <string>

namespace gallery {

const std::vector<Page>& pages() {
    static const std::vector<Page> all = {
        {1, "index", buildIndexPage},
        {2, "texts and images", buildTextsPage},
        {5, "lists and bars", buildListsPage},
    };
    return all;
}

std::optional<int> findPage(std::string_view numberOrName) {
    for (const Page& p : pages()) {
        if (numberOrName == p.name || numberOrName == std::to_string(p.number)) return p.number;
    }
    return std::nullopt;
}

Gallery::Gallery(platform::Engine& engine, int first) : engine_(engine) {
    show(first);
    engine.runtime().addEventListener("key", mv::Value([this](mv::Args a) -> mv::Value {
                                          const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                          if (!event || event->string("phase") != "down") return false;
                                          const std::string key = event->string("keyName");
                                          if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
                                              if (const auto number = findPage(key)) {
                                                  show(*number);
                                                  return true;
                                              }
                                          }
                                          return false;
                                      }));
}

void Gallery::show(int number) {
    if (auto old = page_.lock()) old->removeSelf();
    const auto page = engine_.display().newGroup();
    page_ = page;
    current_ = number;
    for (const Page& p : pages()) {
        if (p.number != number) continue;
        p.build(engine_, *page);
        // The page's number and name, in the corner, on every page.
        const auto style = mvlibrary::MVStyle::of(engine_);
        auto footer = style->newText(mv::record(
            {{"style",
              mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({0.6, 0.65, 0.75, 1})}})},
             {"label", std::to_string(p.number) + "  " + p.name},
             {"referencePoint", "bottomLeft"},
             {"x", engine_.globals().number("screenLeft", 0) + 6},
             {"y", engine_.globals().number("screenBottom", 320) - 4}}));
        page->insert(footer);
    }
}

}  // namespace gallery
