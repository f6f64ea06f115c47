#pragma once
// One HTML page laid out and drawn by litehtml through cairo, for the web panels: text in the DejaVu
// faces, backgrounds, borders, list markers and the page's images (PNG or JPEG, decoded beforehand by
// whoever fetched them). Nothing of the page runs: scripts are kept as inert text, style sheets the
// page links are not fetched, and only the images handed in are drawn.
//
// Units: the page is laid out in CSS pixels, one per content unit of the panel; it is drawn at
// `scale` picture pixels per CSS pixel so the panel is as sharp as the rest of the window.

#include "platform/device/PageLimits.h"

#include <SDL.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class HtmlPage {
public:
    // Decoded images by their resolved address.
    using Images = std::map<std::string, std::shared_ptr<SDL_Surface>>;

    // The most images a page may ask for; further ones are not drawn.
    static constexpr std::size_t kMaxImages = 32;
    // The largest page drawn, in picture pixels along each side.
    static constexpr int kMaxPixels = 4096;

    // Lays the page out `width` CSS pixels wide for a viewport `height` high. `baseUrl` is the address
    // the page came from ("file:///…/page.html" or "http://host/path"); relative addresses of its
    // links and images are resolved against it.
    // Markup beyond `limits` is not laid out: the page is empty and error() says why.
    HtmlPage(const std::string& html, std::string baseUrl, int width, int height, Images images = {},
             const PageLimits& limits = {});
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    // The images the page asks for, resolved, in the order it asks (at most kMaxImages).
    const std::vector<std::string>& imageAddresses() const;
    int width() const { return width_; }
    int height() const { return height_; }
    // The height the laid-out page takes.
    int contentHeight() const;

    // The viewport drawn into a new surface (ARGB8888, straight alpha) of width × height × scale
    // pixels; without `background` what the page leaves unpainted is transparent, with it white.
    // Null when the size is out of bounds.
    SDL_Surface* draw(double scale, bool background) const;

    // Why the page was not laid out; empty when it was.
    const std::string& error() const { return error_; }

    // A link's area in CSS pixels and its address, resolved.
    struct Link {
        int x = 0, y = 0, width = 0, height = 0;
        std::string url;
    };
    // The areas of the page's links, in document order (a later one lies above an earlier one).
    std::vector<Link> links() const;

    // The address of the link at (x, y) in CSS pixels, resolved; empty when there is none.
    std::string linkAt(int x, int y);

    // A page's address resolved against a base address: an address with a scheme stays as it is, one
    // beginning with "/" keeps the base's origin, anything else replaces the base's last path step.
    // The query and fragment of the base are dropped.
    static std::string resolve(const std::string& href, const std::string& base);
    // A PNG or JPEG picture decoded for a page; null when it is neither or is larger than kMaxPixels.
    static std::shared_ptr<SDL_Surface> decodeImage(const std::string& bytes);

private:
    class Container;
    std::unique_ptr<Container> container_;
    int width_, height_;
    std::string error_;
};

}  // namespace platform
