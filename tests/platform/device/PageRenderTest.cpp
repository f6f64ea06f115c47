/*
 * Checks that HTML pages are bounded at three points: markup is measured before it is parsed,
 * layout runs in a separate renderer process with a time and a memory limit, and pictures share a
 * pixel budget. The limit tests lift the other bounds, so that the one under test has to act.
 * renderPage() draws directly in the calling process, while PageRenderer does the work apart and
 * is asked for its result through poll(). The last test checks the encoding that carries requests
 * and results between the two.
 */
#include "platform/device/PageRender.h"

#include "platform/device/PageLimits.h"
#include "support/Picture.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// A count of zero or less gives an empty string when `s` is empty or `n` is 0; a negative `n` must
// not be passed, since the cast would turn it into a huge reserve.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// `depth` elements of that kind, each inside the one before.
std::string nested(const std::string& open, const std::string& close, int depth,
                   const std::string& core = "x") {
    return "<body>" + repeat(open, depth) + core + repeat(close, depth) + "</body>";
}

// Limits that let any markup through to the layout engine, so that only the renderer process
// stands between it and the program.
PageLimits unbounded() {
    PageLimits l;
    // 1 << 30 still fits a 32-bit int. The shifts by 40 need the wider operand types, because the
    // shift is computed in the type of its left side before it is assigned.
    l.maxDepth = l.maxTableDepth = 1 << 30;
    l.maxElements = std::size_t{1} << 40;
    l.maxSpan = 1L << 40;
    return l;
}

PageResult renderedApart(const std::string& html, const PageLimits& limits,
                         PageRequest::Kind kind = PageRequest::Kind::Draw) {
    PageRequest request;
    request.kind = kind;
    request.html = html;
    request.width = 200;
    request.height = 100;
    request.limits = limits;
    PageRenderer renderer(request);
    // Waits longer than the renderer's own time limit, so a page that is too slow comes back with
    // the renderer's error and not with the "no answer" made up here.
    auto result = renderer.poll(limits.timeMs + 5000);
    return result ? *result : PageResult{.error = "no answer"};
}

TEST(PageLimits, MarkupBeyondALimitIsRefusedBeforeAnyParserSeesIt) {
    struct Case {
        std::string name, html, reason;
        // A captureless lambda converts to this function pointer, so each case can name the single
        // limit it tests.
        void (*bound)(PageLimits&);  // puts this one limit back as it is by default
    };
    const PageLimits defaults;
    const Case cases[] = {
        {"tables nested deep", nested("<table><tr><td>", "</td></tr></table>", 500), "tables nested",
         [](PageLimits& l) { l.maxTableDepth = PageLimits{}.maxTableDepth; }},
        {"a few tables nested", nested("<table><tr><td>", "", 16), "tables nested",
         [](PageLimits& l) { l.maxTableDepth = PageLimits{}.maxTableDepth; }},
        {"spans nested", nested("<span>", "</span>", 2000), "nested deeper",
         [](PageLimits& l) { l.maxDepth = PageLimits{}.maxDepth; }},
        {"lists nested", nested("<ul><li>", "", 1000), "nested deeper",
         [](PageLimits& l) { l.maxDepth = PageLimits{}.maxDepth; }},
        {"many paragraphs", "<body>" + repeat("<p>a", 20000) + "</body>", "elements",
         [](PageLimits& l) { l.maxElements = PageLimits{}.maxElements; }},
        {"a wide cell", "<table><tr><td colspan=\"1000000000\">a</td></tr></table>", "colspan",
         [](PageLimits& l) { l.maxSpan = PageLimits{}.maxSpan; }},
        {"a tall cell", "<table><tr><TD ROWSPAN=1000000000>a</td></tr></table>", "rowspan",
         [](PageLimits& l) { l.maxSpan = PageLimits{}.maxSpan; }},
    };
    for (const Case& c : cases) {
        PageLimits limits = unbounded();
        // With no bound in force the markup passes. Once bound() restores one limit, the same
        // markup is refused, so the refusal can come from no other limit.
        EXPECT_EQ(markupOverLimits(c.html, limits), "") << c.name << ": refused for its own limit only";
        c.bound(limits);
        EXPECT_NE(markupOverLimits(c.html, limits).find(c.reason), std::string::npos) << c.name;
        // The page is also built under the default limits, to show that the constructor applies
        // the check itself and leaves an error behind.
        HtmlPage page(c.html, "", 100, 100, {}, defaults);
        EXPECT_FALSE(page.error().empty()) << c.name << ": not laid out";
    }
    // What ordinary pages hold stays within them: closed and self-closing elements, runs of items,
    // rows and cells that close each other, markup inside scripts and comments.
    const std::string ordinary = "<html><head><script>if (a<b) document.write('<div><div>')</script>"
                                 "<!-- <table><table> --></head><body>" +
                                 repeat("<div><p>a<br><img src=x.png/></p></div>", 500) + "<ul>" +
                                 repeat("<li>item", 300) + "</ul><table>" + repeat("<tr><td>a<td>b", 300) +
                                 "</table>" + nested("<div>", "</div>", 60) + "</body></html>";
    EXPECT_EQ(markupOverLimits(ordinary, PageLimits{}), "");
}

TEST(PageRenderer, APageThatCrashesTheLayoutEngineEndsTheRendererNotTheProgram) {
    // Deep enough to exhaust the layout engine's stack.
    const PageResult result =
        renderedApart(nested("<table><tr><td>", "</td></tr></table>", 10000), unbounded());
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(result.picture);
    // The next page draws as ever.
    const PageResult next =
        renderedApart(R"(<body style="margin:0;background:#ff0000"></body>)", PageLimits{});
    // The crash must not carry over: a fresh renderer draws a plain red page. 0xFFFF0000 is opaque
    // red with the alpha in the top byte.
    ASSERT_TRUE(next.error.empty()) << next.error;
    ASSERT_TRUE(next.picture);
    EXPECT_EQ(next.picture->w, 200);
    EXPECT_EQ(static_cast<const Uint32*>(next.picture->pixels)[0], 0xFFFF0000u);
}

TEST(PageRenderer, APageThatStallsTheLayoutIsKilledAtItsDeadlineWithoutHoldingTheCaller) {
    // A long descendant selector over deep elements: matching it takes exponential time.
    const std::string html = "<style>" + repeat("div ", 40) + "{color:red}</style><body>" +
                             nested("<div>", "</div>", 50) + "</body>";
    PageLimits limits;
    // A short limit keeps the test quick; the 10000 given to the second poll() is only an upper
    // bound on the wait.
    limits.timeMs = 300;
    PageRequest request;
    request.html = html;
    request.limits = limits;
    PageRenderer renderer(request);
    // A wait of 0 returns an empty result at once, which means "not finished yet" and is different
    // from a result holding an error.
    EXPECT_FALSE(renderer.poll(0)) << "the caller does not wait for the layout";
    const auto result = renderer.poll(10000);
    ASSERT_TRUE(result);
    EXPECT_NE(result->error.find("too long"), std::string::npos) << result->error;
}

TEST(PageRenderer, APageThatFillsTheMemoryFailsWithinTheRenderersLimit) {
    // The colspan would otherwise be refused by the markup check, and the memory limit would never
    // be reached. 256 << 20 is 256 MiB.
    PageLimits limits = unbounded();
    limits.memoryBytes = std::size_t{256} << 20;
    // The layout engine would take some gigabytes for this cell.
    const PageResult result =
        renderedApart(R"(<table><tr><td colspan="1000000000">a</td></tr></table>)", limits);
    EXPECT_NE(result.error.find("more memory"), std::string::npos) << result.error;
}

TEST(PageRender, ThePicturesOfAPageShareOnePixelBudget) {
    PageRequest request;
    request.kind = PageRequest::Kind::Draw;
    request.width = 100;
    request.height = 40;
    // Room for exactly two pictures of 64 by 64: 8192 pixels. A third would bring the total to
    // 12288.
    request.limits.maxPicturePixels = 64 * 64 * 2;
    const std::string picture = testing_support::pngOf(64, 64);
    // The same three pictures are used once as img elements and once as backgrounds, since both
    // kinds must count towards the budget.
    for (const char* html :
         {R"(<img src="a.png"><img src="b.png"><img src="c.png">)",
          R"html(<div style="background-image:url(a.png)"></div><div style="background:url(b.png)">
                                </div><div style="background-image:url(c.png)"></div>)html"}) {
        request.html = html;
        // The page also names c.png, but it is not supplied yet. A missing picture is no error and
        // costs nothing, so two are drawn.
        request.pictures = {{"a.png", picture}, {"b.png", picture}};
        PageResult result = renderPage(request);
        EXPECT_EQ(result.error, "") << "two pictures fit";
        EXPECT_EQ(result.drawn.size(), 2u);
        request.pictures.emplace_back("c.png", picture);
        result = renderPage(request);
        EXPECT_NE(result.error.find("pictures beyond"), std::string::npos) << html;
        EXPECT_FALSE(result.picture);
    }
    // A small file that only claims a huge picture counts what it claims.
    std::string claims = testing_support::pngOf(2, 2);
    const unsigned char big[8] = {0, 0, 0x0F, 0xA0, 0, 0, 0x0F, 0xA0};  // 4000 x 4000
    // A PNG file starts with an 8-byte signature, then 4 bytes of length and 4 of chunk type, so
    // width and height stand at offset 16 as big-endian numbers. 0x0FA0 is 4000, which makes 16
    // million pixels against a budget of 8192. The picture data stays that of a 2 by 2 image.
    claims.replace(16, 8, reinterpret_cast<const char*>(big), 8);
    request.pictures = {{"a.png", claims}};
    EXPECT_NE(renderPage(request).error.find("pictures beyond"), std::string::npos);
}

TEST(PageRender, AResultCrossesTheProcessesWhole) {
    PageRequest request;
    request.kind = PageRequest::Kind::Draw;
    request.html = R"(<body style="margin:0"><a href="next.html" style="display:block;width:50px;height:20px;
        background:#00ff00"></a>text <a href="/far">far</a><img src="p.png"></body>)";
    request.baseUrl = "http://127.0.0.1:9/pages/index.html";
    request.width = 120;
    request.height = 60;
    request.scale = 2;
    // Pictures are keyed by their full address. The page writes "p.png", which becomes this key
    // once resolved against `baseUrl`.
    request.pictures = {{"http://127.0.0.1:9/pages/p.png", testing_support::pngOf(3, 3)}};
    const PageResult direct = renderPage(request);
    ASSERT_TRUE(direct.picture);
    const auto bytes = encodePageResult(direct);
    const auto back = decodePageResult(bytes);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->picture);
    // The scale of 2 enlarges the picture from 120 by 60 to 240 by 120 pixels, while link areas
    // stay in page units: the first link is still 50 wide.
    EXPECT_EQ(back->picture->w, 240);
    EXPECT_EQ(back->picture->h, 120);
    EXPECT_EQ(static_cast<const Uint32*>(back->picture->pixels)[0], 0xFF00FF00u);
    EXPECT_EQ(back->drawn, std::vector<std::string>{"http://127.0.0.1:9/pages/p.png"});
    ASSERT_EQ(back->links.size(), 2u);
    EXPECT_EQ(back->links[0].url, "http://127.0.0.1:9/pages/next.html");
    EXPECT_EQ(back->links[0].width, 50);
    EXPECT_EQ(back->links[1].url, "http://127.0.0.1:9/far");
    // Each area is where the layout engine itself finds its link.
    HtmlPage page(request.html, request.baseUrl, request.width, request.height);
    // The middle of each area is looked up, which avoids any doubt about which side an edge
    // belongs to.
    for (const auto& link : back->links)
        EXPECT_EQ(page.linkAt(link.x + link.width / 2, link.y + link.height / 2), link.url) << link.url;
    EXPECT_GT(back->links[1].y, 0);
    // A message cut short or run on is no message.
    EXPECT_FALSE(decodePageResult(std::string_view(bytes).substr(0, bytes.size() - 1)));
    EXPECT_FALSE(decodePageResult(bytes + "x"));
    const auto request2 = decodePageRequest(encodePageRequest(request));
    ASSERT_TRUE(request2);
    EXPECT_EQ(request2->html, request.html);
    EXPECT_EQ(request2->pictures, request.pictures);
}

}  // namespace
