#include "mvlibrary/ui/MVUI.h"

namespace mvlibrary::legacyui {

bool isBright(const std::vector<double>& colour) {
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i)
        sum += i < colour.size() ? colour[i] : 0;
    return sum / 3 > 127;
}

double highlightAlpha(bool bright) {
    return (bright ? 20.0 : 140.0) / 255.0;
}

double shadowAlpha(bool bright) {
    return (bright ? 128.0 : 20.0) / 255.0;
}

double labelCentreX(std::string_view align, double left, double width, double textWidth) {
    if (align == "left") return left + textWidth / 2;
    if (align == "right") return left + width - textWidth / 2;
    return left + width / 2;
}

std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            if (start < text.size()) words.emplace_back(text.substr(start));
            break;
        }
        // A separator at the very start gives no word; two in a row give an empty one.
        if (space > 0) words.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : words) {
        if (word == "\n") {
            lines.push_back(line);
            line.clear();
        } else if (line.size() + word.size() > width) {
            lines.push_back(line);
            line = word + " ";
        } else {
            line += word + " ";
        }
    }
    lines.push_back(line);
    return lines;
}

std::string withSuffixBeforeDots(std::string_view file, std::string_view suffix) {
    std::string out;
    for (char c : file) {
        if (c == '.') out += suffix;
        out += c;
    }
    return out;
}

}  // namespace mvlibrary::legacyui
