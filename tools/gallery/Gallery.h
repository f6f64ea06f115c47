#pragma once
// The gallery: pages that each show some controls of the toolkit the way the game's screens build
// them, one page at a time. Number keys 1 to 9 (from the window or an input script) open the first
// nine pages.

#include "platform/app/Engine.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gallery {

struct Page {
    int number;
    std::string name;
    // Builds the page's contents into `page`, which is removed when another page opens.
    std::function<void(platform::Engine& engine, platform::Group& page)> build;
};

// Every page, in number order.
const std::vector<Page>& pages();
// A page by its number ("2") or its name ("texts and images"); nothing when there is none.
std::optional<int> findPage(std::string_view numberOrName);

// The pages' builders.
void buildIndexPage(platform::Engine& engine, platform::Group& page);
void buildTextsPage(platform::Engine& engine, platform::Group& page);
void buildListsPage(platform::Engine& engine, platform::Group& page);

class Gallery {
public:
    // Shows page `first` and follows the number keys from now on.
    Gallery(platform::Engine& engine, int first);
    void show(int number);
    int current() const { return current_; }

private:
    platform::Engine& engine_;
    std::weak_ptr<platform::Group> page_;  // the stage owns it
    int current_ = 0;
};

}  // namespace gallery
