/*
 * Checks an HTML renderer that lays out a page in a given width and height and draws it to an SDL
 * surface. The tests hand over page text and a base address, then look at single pixels, at links
 * by position, or at the images the page asks for. Images come from the caller, who reads
 * imageAddresses(), decodes the pictures and passes them to a new page under those same addresses.
 * Layout and link positions are in CSS pixels, and draw() takes the scale and whether to paint a
 * background.
 */
#include "platform/device/HtmlPage.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace platform;

namespace {

// 0xAARRGGBB of a pixel of a drawn page.
Uint32 at(SDL_Surface* s, int x, int y) {
    // The pitch is the length of a row in bytes and may include padding, so rows are pitch / 4
    // pixels apart, not the width. This holds for surfaces of 4 bytes per pixel, and x and y must
    // lie inside.
    return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
}

// Owns the surface and frees it at the end of the scope, also when an ASSERT leaves the test
// early. Do not copy it, or both copies would free the same surface.
struct Surface {
    explicit Surface(SDL_Surface* s) : s(s) {}
    ~Surface() { SDL_FreeSurface(s); }
    SDL_Surface* s;
};

// A PNG file of one colour.
std::string png(int w, int h, Uint32 argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    // SDL_TRUE makes closing the stream close the temporary file as well, and a file from
    // tmpfile() is deleted when it is closed.
    SDL_RWops* out = SDL_RWFromFP(tmpfile(), SDL_TRUE);
    // The 0 keeps the stream open after saving. Its position then marks the end of the data and
    // gives the size, so it has to be read before seeking back to the start.
    IMG_SavePNG_RW(s, out, 0);
    const Sint64 size = SDL_RWtell(out);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    SDL_RWseek(out, 0, RW_SEEK_SET);
    SDL_RWread(out, bytes.data(), 1, bytes.size());
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    return bytes;
}

TEST(HtmlPage, DrawsThePagesBlocksAtThePicturesScale) {
    HtmlPage page(R"(<html><body style="margin:0">
        <div style="background-color:#ff0000; width:100px; height:50px"></div>
        <div style="background:rgb(0,0,255); margin-left:20px; width:30px; height:10px; border:2px solid #00ff00"></div>
        </body></html>)",
                  "file:///tmp/p/page.html", 200, 100);
    Surface out(page.draw(2, true));
    ASSERT_NE(out.s, nullptr);
    EXPECT_EQ(out.s->w, 400);
    EXPECT_EQ(out.s->h, 200);
    EXPECT_EQ(at(out.s, 20, 20), 0xFFFF0000u) << "the red block, two pixels per CSS pixel";
    // Pixel (198, 98) is CSS (99, 49), just inside the 100 x 50 block.
    EXPECT_EQ(at(out.s, 198, 98), 0xFFFF0000u);
    EXPECT_EQ(at(out.s, 202, 20), 0xFFFFFFFFu) << "beside it the page's white";
    // The second block begins at CSS x 20 and y 50 with a border 2 wide, so its content spans x 22
    // to 52 and y 52 to 62. At y 57, x 21.5 falls on the border and x 30 on the content.
    EXPECT_EQ(at(out.s, 2 * 21 + 1, 2 * 57), 0xFF00FF00u) << "the border";
    EXPECT_EQ(at(out.s, 2 * 30, 2 * 57), 0xFF0000FFu) << "the blue block inside its border";

    Surface clear(page.draw(1, false));
    ASSERT_NE(clear.s, nullptr);
    EXPECT_EQ(at(clear.s, 150, 20) >> 24, 0u)
        << "without a background the page is transparent where unpainted";
    EXPECT_EQ(at(clear.s, 10, 10), 0xFFFF0000u);
}

TEST(HtmlPage, DrawsTextInTheColourOfItsStyle) {
    HtmlPage page(R"(<body style="margin:0; font-size:40px; color:#000080"><b>HHHH</b></body>)", "", 300, 60);
    Surface out(page.draw(1, true));
    ASSERT_NE(out.s, nullptr);
    // Smoothed letter edges blend into the white, so just the pixels of pure navy count, and the
    // low bound of 200 leaves room for different fonts.
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x)
            if (at(out.s, x, y) == 0xFF000080u) ++ink;
    EXPECT_GT(ink, 200) << "the letters are drawn in navy";
    EXPECT_EQ(at(out.s, 290, 55), 0xFFFFFFFFu);
}

TEST(HtmlPage, AsksForItsImagesAndDrawsThoseHandedIn) {
    // Two raw literals are joined here. The second needs its own delimiter because url(tile.png)
    // is followed by a quote, and a closing bracket with a quote would end a plain one.
    const std::string html =
        R"(<body style="margin:0"><img src="pics/a.png" width="40" height="20"><img src="/abs.jpg">)"
        R"html(<div style="width:10px;height:10px;background-image:url(tile.png)"></div></body>)html";
    const std::string base = "http://127.0.0.1:8080/more/index.html?from=zavru";
    HtmlPage first(html, base, 200, 100);
    // A relative source resolves against the page's folder without the query, a leading slash
    // against the host, and a CSS background counts as an image too.
    EXPECT_EQ(first.imageAddresses(), (std::vector<std::string>{"http://127.0.0.1:8080/more/pics/a.png",
                                                                "http://127.0.0.1:8080/abs.jpg",
                                                                "http://127.0.0.1:8080/more/tile.png"}));

    HtmlPage::Images images;
    // One of the three images is handed in; the page must still draw without the other two.
    images["http://127.0.0.1:8080/more/pics/a.png"] = HtmlPage::decodeImage(png(4, 2, 0xFF00C000));
    ASSERT_TRUE(images.begin()->second);
    HtmlPage page(html, base, 200, 100, images);
    Surface out(page.draw(1, true));
    ASSERT_NE(out.s, nullptr);
    EXPECT_EQ(at(out.s, 5, 5), 0xFF00C000u) << "the picture stretched to its 40 x 20";
    EXPECT_EQ(at(out.s, 38, 18), 0xFF00C000u);
}

TEST(HtmlPage, ALinkIsFoundWhereItIsDrawnAndResolvedAgainstThePage) {
    HtmlPage page(R"(<body style="margin:0"><a href="next.html" style="display:block;width:100px;height:40px">
        <span>go</span></a><p><a href="https://example.org/x">far</a></p></body>)",
                  "file:///tmp/p/page.html", 300, 200);
    EXPECT_EQ(page.linkAt(50, 20), "file:///tmp/p/next.html");
    EXPECT_EQ(page.linkAt(5, 5), "file:///tmp/p/next.html") << "the whole block is the link";
    // This point is level with the block but to the right of its 100 pixels, so there is no link.
    EXPECT_EQ(page.linkAt(200, 20), "");
    EXPECT_EQ(page.linkAt(250, 190), "");
}

TEST(HtmlPage, AddressesResolveAgainstTheirBase) {
    // The rows cover one rule or more each: ".." cannot climb above the root, the base loses its
    // query, an address with its own scheme stays as it is, a leading "//" takes just the scheme
    // of the base, surrounding spaces are trimmed, and an empty base changes nothing.
    const struct {
        const char *href, *base, *resolved;
    } cases[] = {
        {"next.html", "file:///tmp/a/page.html", "file:///tmp/a/next.html"},
        {"../up.png", "file:///tmp/a/b/page.html?1700000000", "file:///tmp/a/up.png"},
        {"../../../../etc", "http://h:1/a/p.html", "http://h:1/etc"},
        {"/root.png", "http://h:1/a/b/p.html", "http://h:1/root.png"},
        {"https://other.example/x", "http://h:1/a/", "https://other.example/x"},
        {"vexa:close", "http://h:1/a/", "vexa:close"},
        {"  spaced.html ", "http://h:1/a/", "http://h:1/a/spaced.html"},
        {"pic.png?v=2", "http://h:1/more/?from=zavru", "http://h:1/more/pic.png?v=2"},
        {"//cdn.example/p.png", "https://h/a", "https://cdn.example/p.png"},
        {"x.html", "", "x.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPage::resolve(c.href, c.base), c.resolved) << c.href << " on " << c.base;
}

TEST(HtmlPage, OnlyPicturesOfABoundedSizeAreDecoded) {
    EXPECT_TRUE(HtmlPage::decodeImage(png(3, 3, 0xFF112233)));
    EXPECT_FALSE(HtmlPage::decodeImage("not a picture"));
    EXPECT_FALSE(HtmlPage::decodeImage(""));
    // A small file that claims a picture far beyond the bound is refused before it is decoded.
    std::string huge = png(3, 3, 0xFF112233);
    const unsigned char big[8] = {0, 1, 0, 0, 0, 1, 0, 0};  // 65536 x 65536
    // In a PNG the width and height fill bytes 16 to 23, after the 8-byte signature and the length
    // and type of the first chunk. Each is four bytes, highest first, so 0, 1, 0, 0 is 65536.
    huge.replace(16, 8, reinterpret_cast<const char*>(big), 8);
    EXPECT_FALSE(HtmlPage::decodeImage(huge));
}

TEST(HtmlPage, AScriptOfThePageIsNotShown) {
    // The style would paint text red, so a pixel that is not white means that the script's source
    // or its output was drawn.
    HtmlPage page(
        R"(<body style="margin:0;font-size:30px;color:#ff0000"><script>document.write('X')</script></body>)",
        "", 100, 40);
    Surface out(page.draw(1, true));
    ASSERT_NE(out.s, nullptr);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(at(out.s, x, y), 0xFFFFFFFFu) << x << "," << y;
}

}  // namespace
