#pragma once
// The older display helpers' layout rules: when a colour counts as bright, the emboss and shadow
// opacities that follow from it, where a label's text goes inside its bounds, how a paragraph wraps
// by bytes, and the screen-class file name of a full-screen image.

#include <string>
#include <string_view>
#include <vector>

namespace mvlibrary::legacyui {

// Components are taken as given, so {1, 1, 1, 1} is dark and {255, 255, 255, 255} bright.
bool isBright(const std::vector<double>& colour);

// Opacity of the white highlight copy under an embossed label.
double highlightAlpha(bool bright);
// Opacity of the black shadow copy under an embossed label or behind a label.
double shadowAlpha(bool bright);

// The x of the text's centre for a text textWidth wide placed in bounds starting at left, width
// wide: "left" and "right" align an edge, anything else centres.
double labelCentreX(std::string_view align, double left, double width, double textWidth);

// The lines of a paragraph: words split at single spaces, a word that is exactly "\n" breaks, a
// word that would take the line past width bytes starts a new line. Every word keeps the space that
// follows it.
std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width);

// The file name with suffix inserted before every ".", folders included.
std::string withSuffixBeforeDots(std::string_view file, std::string_view suffix);

}  // namespace mvlibrary::legacyui
