/*
 * Lays out an HTML page with litehtml and paints it with cairo into an SDL surface. The page's
 * Container is what litehtml calls back for fonts, text, pictures, borders and clicks; it holds
 * the document and the state these callbacks share. Pictures are not fetched here: layout collects
 * their addresses, and a page built with the decoded pictures finds them under the same resolved
 * addresses. Layout happens once, in the constructor, at the page's own width, and drawing only
 * scales the result. Markup over the limits leaves no document, and the other methods then answer
 * with nothing or an empty page.
 */
#include "platform/device/HtmlPage.h"

#include "platform/device/PageLimits.h"

#include <SDL_image.h>
#include <algorithm>
#include <cairo-ft.h>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <litehtml.h>
#include <numbers>

namespace platform {
namespace {

// The defaults every page starts from (what a browser's own style sheet gives each element).
constexpr const char* kDefaultStyle = R"(
html { display: block; position: relative; }
head, meta, title, link, style, script, option, template { display: none; }
body { display: block; margin: 8px; }
p { display: block; margin-top: 1em; margin-bottom: 1em; }
b, strong { display: inline; font-weight: bold; }
i, em { display: inline; font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
center { text-align: center; display: block; }
a:link { text-decoration: underline; color: #00f; cursor: pointer; }
h1, h2, h3, h4, h5, h6, div, article, aside, footer, header, nav, section, main, figure, form { display: block; }
h1 { font-weight: bold; margin-top: 0.67em; margin-bottom: 0.67em; font-size: 2em; }
h2 { font-weight: bold; margin-top: 0.83em; margin-bottom: 0.83em; font-size: 1.5em; }
h3 { font-weight: bold; margin-top: 1em; margin-bottom: 1em; font-size: 1.17em; }
h4 { font-weight: bold; margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-weight: bold; margin-top: 1.67em; margin-bottom: 1.67em; font-size: .83em; }
h6 { font-weight: bold; margin-top: 2.33em; margin-bottom: 2.33em; font-size: .67em; }
br { display: inline-block; }
span, small, big, sub, sup, label, abbr, code, kbd, samp, tt { display: inline; }
small { font-size: smaller; }
big { font-size: larger; }
img { display: inline-block; }
img[align="right"] { float: right; }
img[align="left"] { float: left; }
hr { display: block; margin: 0.5em auto; border-style: inset; border-width: 1px; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-color: gray; }
tbody, tfoot, thead { display: table-row-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; border-color: inherit; }
td, th { display: table-cell; vertical-align: inherit; border-width: 1px; padding: 1px; }
th { font-weight: bold; }
table[border] { border-style: solid; }
table[border|=0] { border-style: none; }
table[border] td, table[border] th { border-style: solid; }
caption { display: table-caption; }
tt, code, kbd, samp, pre { font-family: monospace; }
pre { display: block; white-space: pre; margin: 1em 0; }
ul, menu, dir { display: block; list-style-type: disc; margin: 1em 0; padding-left: 40px; }
ol { display: block; list-style-type: decimal; margin: 1em 0; padding-left: 40px; }
li { display: list-item; }
ul ul, ol ul { list-style-type: circle; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
dd { display: block; margin-left: 40px; }
dl { display: block; margin: 1em 0; }
dt { display: block; }
blockquote { display: block; margin: 1em 40px; }
input, textarea, select, button { margin: 0; display: inline-block; }
input[type="hidden"] { display: none; }
)";

// The pixel size that the style sheet's em values start from: an h1 of 2em comes to 32 pixels.
constexpr int kDefaultFontSize = 16;

// The trailing slash is needed, as the face name is appended directly.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The DejaVu file standing for a CSS font family list (fonts-dejavu-core has upright faces only;
// italics are slanted from them).
std::string fontFileFor(std::string families, bool bold) {
    std::transform(families.begin(), families.end(), families.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string face = "DejaVuSans";
    // "sans-serif" also contains "serif", so this test has to keep such lists away from the serif
    // branch.
    const bool sans = families.find("sans") != std::string::npos ||
                      families.find("arial") != std::string::npos ||
                      families.find("helvetica") != std::string::npos;
    // Tested before the others because "DejaVu Sans Mono" holds both words and must come out as
    // the monospaced face.
    if (families.find("mono") != std::string::npos || families.find("courier") != std::string::npos) {
        face = "DejaVuSansMono";
    } else if (!sans &&
               (families.find("serif") != std::string::npos || families.find("times") != std::string::npos ||
                families.find("georgia") != std::string::npos)) {
        face = "DejaVuSerif";
    }
    return kFontFolder + face + (bold ? "-Bold" : "") + ".ttf";
}

// FreeType, shared by a page's faces and kept until cairo lets go of the last of them (cairo may keep
// a face cached after the page is gone).
using FreeType = std::shared_ptr<std::remove_pointer_t<FT_Library>>;
// Travels with a cairo face as its user data. The library is held beside the face because
// FT_Done_Face needs it alive.
struct FaceHolder {
    FT_Face face;
    FreeType library;
};
// Only its address matters: cairo tells user data entries apart by the key's pointer.
const cairo_user_data_key_t kFaceKey{};

// Gives the caller one reference to the cairo face, or null when FreeType did not start or the
// file does not open. The FreeType face belongs to the cairo face from then on.
cairo_font_face_t* openFace(const FreeType& library, const std::string& file) {
    if (!library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library.get(), file.c_str(), 0, &face) != 0) return nullptr;
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    auto* holder = new FaceHolder{face, library};
    // cairo runs this callback when it destroys the face, which may be later than the caller's own
    // release. The face is closed first, and deleting the holder then lets go of the library.
    if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, holder, [](void* p) {
            auto* h = static_cast<FaceHolder*>(p);
            FT_Done_Face(h->face);
            delete h;
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        delete holder;
        return nullptr;
    }
    return cairoFace;
}

// What litehtml holds as an opaque font handle. create_font allocates it and delete_font frees it,
// and the text methods cast the handle back to this type.
struct Font {
    cairo_scaled_font_t* scaled = nullptr;
    int size = kDefaultFontSize;
    int ascent = 0, descent = 0;
    bool underline = false, strikeout = false;
};

// Colours go in with straight alpha, from 0..255 to 0..1; cairo does its own premultiplying for a
// plain colour.
void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A surface the page's pictures are painted from: cairo wants premultiplied ARGB.
cairo_surface_t* cairoImage(SDL_Surface* image) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->w, image->h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) return out;
    cairo_surface_flush(out);
    auto* dst = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    SDL_LockSurface(image);
    for (int y = 0; y < image->h; ++y) {
        const auto* src =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch);
        auto* row = reinterpret_cast<Uint32*>(dst + y * stride);
        for (int x = 0; x < image->w; ++x) {
            const Uint32 p = src[x];
            const Uint32 a = p >> 24;
            // Adding 127 rounds to the nearest value: a channel of 200 at alpha 128 gives (25600 +
            // 127) / 255 = 100.
            const auto mul = [a](Uint32 c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
        }
    }
    SDL_UnlockSurface(image);
    cairo_surface_mark_dirty(out);
    return out;
}

// Tells an absolute address from a relative one. "mailto:x" has a scheme; "a/b:c" has none because
// a slash comes before the colon, and "1a:b" has none because a scheme starts with a letter.
bool hasScheme(const std::string& s) {
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return std::isalpha(static_cast<unsigned char>(s[0])) != 0;
}

}  // namespace

// The callbacks litehtml works through, together with the fonts, pictures and clips they share.
// Sizes and positions are in page pixels; the cairo context passed as `hdc` carries the scale of
// the drawing.
class HtmlPage::Container final : public litehtml::document_container {
public:
    Container(std::string base, int width, int height, Images images)
        : base_(std::move(base)), width_(width), height_(height), images_(std::move(images)) {
        FT_Library library = nullptr;
        // Without FreeType the pointer stays null, so each font request fails and the page is laid
        // out without text rather than refused.
        if (FT_Init_FreeType(&library) == 0) freeType_ = FreeType(library, FT_Done_FreeType);
        options_ = cairo_font_options_create();
        // Metrics without hinting, so a page lays out the same at every scale.
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options_, CAIRO_ANTIALIAS_GRAY);
        context_.load_master_stylesheet(kDefaultStyle);
    }
    ~Container() {
        // The document goes first because destroying it calls back into delete_font. Left to the
        // member order it would go last, after the maps and options it was laid out with.
        document_.reset();
        for (auto& [key, face] : faces_)
            if (face) cairo_font_face_destroy(face);
        cairo_font_options_destroy(options_);
        for (auto& [key, surface] : cairoImages_)
            cairo_surface_destroy(surface);
    }

    void load(const std::string& html) {
        // The document keeps a pointer to this container and to the context with the default
        // styles, so both must outlive it.
        document_ = litehtml::document::createFromString(html.c_str(), this, &context_);
        if (document_) document_->render(width_);
    }

    litehtml::document::ptr document_;
    // Resolved picture addresses in the order litehtml first asked for them, without repeats and
    // at most kMaxImages of them.
    std::vector<std::string> requested_;
    // The resolved address of the last anchor litehtml reported as clicked; linkAt empties it
    // before each try.
    std::string clicked_;
    std::string base_;
    // The viewport. The width is also the layout width, while the content may be taller than the
    // height.
    int width_, height_;

    // ---- Fonts and text
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        auto font = std::make_unique<Font>();
        // Keeps a style sheet's extreme sizes from giving cairo a zero or enormous font matrix.
        font->size = std::clamp(size, 1, 512);
        const std::string file = fontFileFor(faceName ? faceName : "", weight >= 600);
        auto found = faces_.find(file);
        // A face that failed to open is stored as null, so the file is tried only once for each
        // page.
        if (found == faces_.end()) found = faces_.emplace(file, openFace(freeType_, file)).first;
        cairo_font_face_t* face = found->second;
        // Handle 0 is the answer for a missing font. The text methods test for it: such text
        // measures 0 wide and is not drawn.
        if (!face) return 0;
        cairo_matrix_t fontMatrix, identity;
        cairo_matrix_init_scale(&fontMatrix, font->size, font->size);
        // An oblique slant of about 12 degrees for italics.
        if (italic == litehtml::fontStyleItalic) fontMatrix.xy = -0.21 * font->size;
        cairo_matrix_init_identity(&identity);
        font->scaled = cairo_scaled_font_create(face, &fontMatrix, &identity, options_);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(font->scaled, &extents);
        // Rounded up to whole pixels, because litehtml lays out in integers and a line box rounded
        // down would cut into the glyphs.
        font->ascent = static_cast<int>(std::ceil(extents.ascent));
        font->descent = static_cast<int>(std::ceil(extents.descent));
        font->underline = (decoration & litehtml::font_decoration_underline) != 0;
        font->strikeout = (decoration & litehtml::font_decoration_linethrough) != 0;
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = font->descent;
            fm->height = font->ascent + font->descent;
            cairo_text_extents_t x;
            cairo_scaled_font_text_extents(font->scaled, "x", &x);
            fm->x_height = static_cast<int>(std::round(x.height));
            // Spaces must be drawn as text when there is a line under or through them, or the line
            // would break between words.
            fm->draw_spaces = font->underline || font->strikeout;
        }
        // Ownership passes to litehtml here, which gives the handle back through delete_font.
        return reinterpret_cast<litehtml::uint_ptr>(font.release());
    }
    void delete_font(litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<Font*>(handle);
        if (!font) return;
        cairo_scaled_font_destroy(font->scaled);
        delete font;
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<Font*>(handle);
        if (!font || !text) return 0;
        cairo_text_extents_t e;
        cairo_scaled_font_text_extents(font->scaled, text, &e);
        // The advance, not the width of the ink, so that spaces count and the next word starts in
        // the right place.
        return static_cast<int>(std::round(e.x_advance));
    }
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                   litehtml::web_color color, const litehtml::position& pos) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        auto* font = reinterpret_cast<Font*>(handle);
        if (!cr || !font || !text) return;
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, color);
        cairo_set_scaled_font(cr, font->scaled);
        // `pos` is the text's box and cairo wants the baseline. With the bottom at 40 and a
        // descent of 4 the baseline is at 36, which matches the metrics given in create_font.
        const double baseline = pos.bottom() - font->descent;
        cairo_move_to(cr, pos.left(), baseline);
        cairo_show_text(cr, text);
        if (font->underline || font->strikeout) {
            const double w = text_width(text, handle);
            const double thickness = std::max(1.0, font->size / 16.0);
            cairo_set_line_width(cr, thickness);
            if (font->underline) {
                // The coordinate is the middle of the line. At thickness 1 it lies 1.5 below the
                // baseline, so the line covers exactly one row of pixels when the page is drawn at
                // scale 1.
                cairo_move_to(cr, pos.left(), baseline + thickness + 0.5);
                cairo_rel_line_to(cr, w, 0);
            }
            if (font->strikeout) {
                cairo_move_to(cr, pos.left(), baseline - font->ascent / 3.0);
                cairo_rel_line_to(cr, w, 0);
            }
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    // CSS takes 96 pixels and 72 points to the inch, so 12pt becomes 16 pixels.
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return kDefaultFontSize; }
    const litehtml::tchar_t* get_default_font_name() const override { return "DejaVu Sans"; }
    // Works byte by byte through the C library's case functions; a transform other than upper or
    // lower case leaves the text as it is.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (tt == litehtml::text_transform_uppercase)
            for (auto& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (tt == litehtml::text_transform_lowercase)
            for (auto& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    // ---- Images and backgrounds
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        if (!src || !*src) return;
        const std::string url = resolveFor(src, baseurl);
        if (std::find(requested_.begin(), requested_.end(), url) == requested_.end() &&
            requested_.size() < kMaxImages)
            requested_.push_back(url);
    }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override {
        // A picture that was not supplied measures 0 by 0. The layout therefore depends on the
        // pictures given to the constructor, and a page must be built again once they have
        // arrived.
        sz.width = sz.height = 0;
        if (SDL_Surface* image = imageFor(src, baseurl)) {
            sz.width = image->w;
            sz.height = image->h;
        }
    }
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!cr) return;
        cairo_save(cr);
        applyClip(cr);
        // Colour and picture are both confined to this box. The save and restore around them undo
        // the clip, which cairo can otherwise only make smaller.
        cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_clip(cr);
        if (bg.color.alpha) {
            setColor(cr, bg.color);
            cairo_paint(cr);
        }
        if (!bg.image.empty()) drawPicture(cr, bg);
        cairo_restore(cr);
    }
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos,
                      bool) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!cr) return;
        // A side counts only if its style comes after none and hidden in litehtml's enumeration.
        // Every visible style is filled as a solid band.
        const auto width = [](const litehtml::border& side) {
            return side.width > 0 && side.style > litehtml::border_style_hidden ? side.width : 0;
        };
        const double l = width(b.left), t = width(b.top), r = width(b.right), bo = width(b.bottom);
        const double x0 = pos.left(), y0 = pos.top(), x1 = pos.right(), y1 = pos.bottom();
        cairo_save(cr);
        applyClip(cr);
        // Each side a trapezoid, so corners meet on the diagonal.
        const auto side = [cr](const litehtml::web_color& c, std::initializer_list<double> xy) {
            setColor(cr, c);
            auto it = xy.begin();
            cairo_move_to(cr, it[0], it[1]);
            for (std::size_t i = 2; i < xy.size(); i += 2)
                cairo_line_to(cr, it[i], it[i + 1]);
            cairo_close_path(cr);
            cairo_fill(cr);
        };
        // Outer edge first, then the inner edge back. A box of 100 by 50 with a top of 4 and sides
        // of 2 gives (0,0), (100,0), (98,4), (2,4).
        if (t > 0) side(b.top.color, {x0, y0, x1, y0, x1 - r, y0 + t, x0 + l, y0 + t});
        if (r > 0) side(b.right.color, {x1, y0, x1, y1, x1 - r, y1 - bo, x1 - r, y0 + t});
        if (bo > 0) side(b.bottom.color, {x0, y1, x1, y1, x1 - r, y1 - bo, x0 + l, y1 - bo});
        if (l > 0) side(b.left.color, {x0, y0, x0, y1, x0 + l, y1 - bo, x0 + l, y0 + t});
        cairo_restore(cr);
    }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!cr) return;
        const auto& p = marker.pos;
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, marker.color);
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
        case litehtml::list_style_type_disc:
            // The smaller side of the marker's box sets the radius, so the dot stays round in a
            // box that is not square.
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, std::min(p.width, p.height) / 2.0, 0,
                      2 * std::numbers::pi);
            if (marker.marker_type == litehtml::list_style_type_disc) {
                cairo_fill(cr);
            } else {
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            }
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, p.x, p.y, p.width, p.height);
            cairo_fill(cr);
            break;
        default:
            break;
        }
        cairo_restore(cr);
    }

    // ---- Clipping
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        clips_.push_back(pos);
    }
    void del_clip() override {
        if (!clips_.empty()) clips_.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override { client = {0, 0, width_, height_}; }

    // ---- The page's own requests, which are not followed
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    // Only remembers the address. It is called while linkAt plays a click, and linkAt hands the
    // result to its caller.
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        if (url) clicked_ = HtmlPage::resolve(url, base_);
    }
    void set_cursor(const litehtml::tchar_t*) override {}
    void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override {
        // An imported style sheet is never fetched; empty text means it adds no rules.
        text.clear();
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null tells litehtml to make its own element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        // Viewport and device are given the same size, so width and device-width queries in a
        // page's styles agree.
        media.width = media.device_width = width_;
        media.height = media.device_height = height_;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        // The same 96 to the inch that pt_to_px counts with.
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture.clear();
    }

private:
    // An address may come with a base of its own, which can itself be relative to the page, so
    // that base is resolved first. Requests and lookups both go through here; otherwise a picture
    // would not be found under the address it was requested by.
    std::string resolveFor(const char* src, const char* baseurl) const {
        return HtmlPage::resolve(src, baseurl && *baseurl ? HtmlPage::resolve(baseurl, base_) : base_);
    }
    SDL_Surface* imageFor(const char* src, const char* baseurl) const {
        if (!src || !*src) return nullptr;
        auto it = images_.find(resolveFor(src, baseurl));
        return it == images_.end() ? nullptr : it->second.get();
    }
    // Each rectangle narrows the one before: 0..100 and then 50..150 leave 50..100. The caller
    // must have saved the cairo state, since only a restore widens the clip again.
    void applyClip(cairo_t* cr) const {
        for (const auto& c : clips_) {
            cairo_rectangle(cr, c.x, c.y, c.width, c.height);
            cairo_clip(cr);
        }
    }
    void drawPicture(cairo_t* cr, const litehtml::background_paint& bg) {
        const std::string url = resolveFor(bg.image.c_str(), bg.baseurl.c_str());
        auto found = images_.find(url);
        if (found == images_.end() || !found->second) return;
        // Converted on first use and kept until the container goes, so a picture repeated on the
        // page or drawn again is premultiplied once. A conversion that failed is kept too, and
        // then skipped by the status check.
        cairo_surface_t*& picture = cairoImages_[url];
        if (!picture) picture = cairoImage(found->second.get());
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) return;
        const int iw = found->second->w, ih = found->second->h;
        // A size that the style leaves open falls back to the picture's own.
        const double w = bg.image_size.width > 0 ? bg.image_size.width : iw;
        const double h = bg.image_size.height > 0 ? bg.image_size.height : ih;
        if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
        cairo_matrix_t m;
        // A pattern matrix leads from the page to the picture, the reverse of a drawing transform.
        // For a picture 100 wide shown 50 wide at x = 20, page x = 45 reads picture x = (45 - 20)
        // * 2 = 50.
        cairo_matrix_init_scale(&m, iw / w, ih / h);
        cairo_matrix_translate(&m, -bg.position_x, -bg.position_y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        const auto& clip = bg.clip_box;
        switch (bg.repeat) {
        case litehtml::background_repeat_no_repeat:
            // Padded, so the picture's edge pixels are not blended with the nothing around it.
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, bg.position_x, bg.position_y, w, h);
            break;
        case litehtml::background_repeat_repeat_x:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            // Repeats along one axis only: the filled strip spans the clip box sideways but is one
            // picture high, so no second row appears.
            cairo_rectangle(cr, clip.left(), bg.position_y, clip.width, h);
            break;
        case litehtml::background_repeat_repeat_y:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_rectangle(cr, bg.position_x, clip.top(), w, clip.height);
            break;
        default:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_rectangle(cr, clip.left(), clip.top(), clip.width, clip.height);
            break;
        }
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
    }

    litehtml::context context_;
    FreeType freeType_;
    cairo_font_options_t* options_ = nullptr;
    // Opened faces by file path, null for a file that failed. The container holds one reference to
    // each and releases it in the destructor.
    std::map<std::string, cairo_font_face_t*> faces_;
    Images images_;
    // Premultiplied copies of `images_`, under the same addresses; owned here.
    std::map<std::string, cairo_surface_t*> cairoImages_;
    // The clips now in force, outermost first. They are kept as a list because each drawing method
    // starts from a fresh save and applies them again.
    std::vector<litehtml::position> clips_;
};

HtmlPage::HtmlPage(const std::string& html, std::string baseUrl, int width, int height, Images images,
                   const PageLimits& limits)
    : width_(std::clamp(width, 1, kMaxPixels)), height_(std::clamp(height, 1, kMaxPixels)) {
    // The container is made even for refused markup, so the other methods can reach it and need
    // only test its document.
    container_ = std::make_unique<Container>(std::move(baseUrl), width_, height_, std::move(images));
    // Markup beyond the limits never reaches the parser, whose recursion it could exhaust.
    error_ = markupOverLimits(html, limits);
    if (error_.empty()) container_->load(html);
}

HtmlPage::~HtmlPage() = default;

const std::vector<std::string>& HtmlPage::imageAddresses() const {
    return container_->requested_;
}

int HtmlPage::contentHeight() const {
    // The height as laid out, in page pixels. It can be larger than the page's own height, of
    // which draw shows only the top part.
    return container_->document_ ? container_->document_->height() : 0;
}

SDL_Surface* HtmlPage::draw(double scale, bool background) const {
    // A page 320 wide at scale 2 gives a surface 640 wide. A scale so small that a side rounds to
    // 0 is refused below.
    const int pw = static_cast<int>(std::lround(width_ * scale)),
              ph = static_cast<int>(std::lround(height_ * scale));
    // Written as a negation so that a NaN scale is refused as well. The upper limit applies again
    // here because scaling can take a page of allowed size past it.
    if (!(scale > 0) || pw < 1 || ph < 1 || pw > kMaxPixels || ph > kMaxPixels) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_LockSurface(out);
    // Cairo paints over what is already there, so the pixels must start out transparent for a page
    // drawn without a background.
    std::fill_n(static_cast<Uint8*>(out->pixels), static_cast<std::size_t>(out->pitch) * ph, Uint8{0});
    // Cairo paints straight into the SDL pixels; ARGB32 and ARGB8888 are the same native 32-bit
    // layout. The surface must stay locked and alive until cairo is finished with it.
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(out->pixels),
                                                                  CAIRO_FORMAT_ARGB32, pw, ph, out->pitch);
    cairo_t* cr = cairo_create(target);
    if (background) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    // The scaling happens in cairo, so glyphs and borders are drawn at the final resolution while
    // the layout stays in page pixels.
    cairo_scale(cr, scale, scale);
    if (container_->document_) {
        const litehtml::position clip(0, 0, width_, height_);
        container_->document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
    }
    cairo_destroy(cr);
    // Flushed and released before the loop below, which reads and rewrites the same memory.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    // Cairo leaves premultiplied colour; the renderer blends straight alpha.
    for (int y = 0; y < ph; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < pw; ++x) {
            const Uint32 p = row[x];
            const Uint32 a = p >> 24;
            // At alpha 0 or 255 both forms are the same; skipping 0 also avoids dividing by it.
            if (a == 0 || a == 255) continue;
            // The inverse of the step in cairoImage, rounded to nearest: 100 at alpha 128 gives
            // (25500 + 64) / 128 = 199. The cap keeps a channel from spilling into its neighbour's
            // bits.
            const auto un = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
            row[x] = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

// Gives link areas in page pixels, not scaled by what was passed to draw. A link that wraps over
// two lines yields two boxes with the same address.
std::vector<HtmlPage::Link> HtmlPage::links() const {
    std::vector<Link> out;
    auto& doc = container_->document_;
    if (!doc || !doc->root()) return out;
    for (const auto& anchor : doc->root()->select_all("a")) {
        const char* href = anchor->get_attr("href");
        if (!href || !*href) continue;
        const std::string url = resolve(href, container_->base_);
        litehtml::position::vector boxes;
        anchor->get_inline_boxes(boxes);
        // An anchor that reports no inline boxes is represented by its placement as a whole. Boxes
        // without area are dropped below.
        if (boxes.empty()) boxes.push_back(anchor->get_placement());
        for (const auto& box : boxes)
            if (box.width > 0 && box.height > 0) out.push_back({box.x, box.y, box.width, box.height, url});
    }
    return out;
}

std::string HtmlPage::linkAt(int x, int y) {
    auto& doc = container_->document_;
    if (!doc) return {};
    // Without this, a click beside any link would answer with the address found before.
    container_->clicked_.clear();
    litehtml::position::vector redraw;
    // A press and a release at the same point make litehtml report a click on the anchor there.
    // Leaving with the mouse afterwards clears the hover state, which could otherwise change later
    // drawings.
    doc->on_lbutton_down(x, y, x, y, redraw);
    doc->on_lbutton_up(x, y, x, y, redraw);
    doc->on_mouse_leave(redraw);
    return container_->clicked_;
}

// Joins a link to the address it was found on. An address with its own scheme is returned as it
// stands apart from the outer blanks, and so is any address when the base is empty.
std::string HtmlPage::resolve(const std::string& href, const std::string& base) {
    std::string h = href;
    // Surrounding blanks are not part of an address.
    while (!h.empty() && std::isspace(static_cast<unsigned char>(h.front())))
        h.erase(h.begin());
    while (!h.empty() && std::isspace(static_cast<unsigned char>(h.back())))
        h.pop_back();
    if (hasScheme(h) || base.empty()) return h;
    // The base's query and fragment play no part in joining, and a slash inside them must not be
    // taken for one in the path.
    std::string b = base.substr(0, base.find_first_of("?#"));
    const std::size_t scheme = b.find("://");
    const std::size_t pathStart = scheme == std::string::npos ? 0 : b.find('/', scheme + 3);
    const std::string origin = pathStart == std::string::npos ? b : b.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? "/" : b.substr(pathStart);
    if (h.empty()) return b;
    // Two slashes name another host and take over only the scheme. This has to be tested before
    // the single slash, which would match as well.
    if (h.rfind("//", 0) == 0) return (scheme == std::string::npos ? "" : b.substr(0, scheme + 1)) + h;
    if (h[0] == '/') return origin + h;
    if (h[0] == '?' || h[0] == '#') return b + h;
    // The base's last step is a file name and gives way to the link: "/a/b/c.html" with "../d.png"
    // becomes "/a/b/../d.png", which the loop below turns into "/a/d.png".
    path = path.substr(0, path.rfind('/') + 1) + h;
    // Dot steps are taken out, never above the root.
    std::vector<std::string> steps;
    std::size_t start = 1;
    const std::size_t queryAt = path.find_first_of("?#");
    // The query and fragment are set aside, so dots and slashes in them are left alone.
    const std::string tail = queryAt == std::string::npos ? "" : path.substr(queryAt);
    const std::string plain = path.substr(0, queryAt);
    // The bound includes the size itself, so that a path ending in a slash yields a last empty
    // step: "/a/" gives "a" and "", which join to "/a/" again.
    while (start <= plain.size()) {
        const std::size_t end = std::min(plain.find('/', start), plain.size());
        const std::string step = plain.substr(start, end - start);
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
            // A closing ".." names a folder, so an empty step is added to keep the slash:
            // "/a/b/.." becomes "/a/".
            if (end == plain.size()) steps.emplace_back();
        } else if (step == ".") {
            if (end == plain.size()) steps.emplace_back();
        } else {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string joined;
    for (const auto& s : steps)
        joined += "/" + s;
    if (joined.empty()) joined = "/";
    return origin + joined + tail;
}

std::shared_ptr<SDL_Surface> HtmlPage::decodeImage(const std::string& bytes) {
    // Decoded under the limit that pages themselves have. The factor is widened to 64 bits first,
    // so the product is not worked out in int.
    return decodePicture(bytes, kMaxPixels, std::uint64_t{kMaxPixels} * kMaxPixels);
}

}  // namespace platform
