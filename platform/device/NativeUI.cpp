/*
 * Holds the state behind alerts, text boxes and web panels, and builds the addresses for mail and
 * store pages. Alert answers and web-panel events are wrapped as calls by post() and wait in one
 * shared queue until poll() runs it, so they keep the order in which they were posted. Text-box
 * events skip that queue: emit() calls the listener inside the input, focus or key call that
 * caused it. Boxes belong to whoever asked for them, and only weak references stay here, while
 * alerts and panels are owned here and found by ids from one common counter.
 */
#include "platform/device/NativeUI.h"

#include "platform/core/CallQueue.h"
#include "platform/core/Events.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// Percent-encoding of everything but the unreserved characters, so that "&", "=", "?", "#" and
// line breaks of a subject or body cannot change the address's structure.
std::string percentEncode(const std::string& s, std::string_view keep = "") {
    // Each encoded byte becomes "%" and two hex digits, high half first: a space is 0x20, so c >>
    // 4 picks "2" and c & 15 picks "0", giving "%20".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            keep.find(static_cast<char>(c)) != keep.npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The length of the last UTF-8 character of a text (0 for an empty text).
std::size_t lastCharacterLength(const std::string& s) {
    if (s.empty()) return 0;
    std::size_t n = 1;
    // Steps back over continuation bytes (10xxxxxx) until the lead byte is counted. For "aé",
    // bytes 61 C3 A9, A9 raises n to 2 and C3 stops the loop, so the answer is 2. The cap of 4
    // bounds what is taken from malformed text.
    while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

}  // namespace

// A box can outlive this object through its owner's shared pointer. Clearing ui_ makes such a box
// count as removed, so its remove() and emit() return early instead of reaching a destroyed
// interface.
NativeUI::~NativeUI() {
    for (auto& weak : boxes_)
        if (auto box = weak.lock()) box->ui_ = nullptr;
}

// ---- Alerts

std::int64_t NativeUI::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                                 Listener listener) {
    // The counter is shared with web panels and starts at 1, which leaves 0 free to mean "no
    // panel" in topWebPanel().
    const std::int64_t id = nextId_++;
    alerts_.push_back(
        {Alert{id, std::move(title), std::move(message), std::move(buttons)}, std::move(listener)});
    return id;
}

// The pointer leads into the waiting list itself, so it must not be kept across a call that
// finishes or cancels an alert.
const Alert* NativeUI::currentAlert() const {
    return alerts_.empty() ? nullptr : &alerts_.front().alert;
}

// The index must be valid. The alert leaves the list at once, so the next one becomes current
// before this one's listener has run. The queued call owns the moved alert and listener and needs
// nothing from the list any more.
void NativeUI::finishAlert(std::size_t index, int button) {
    PendingAlert done = std::move(alerts_[index]);
    alerts_.erase(alerts_.begin() + static_cast<std::ptrdiff_t>(index));
    post([done = std::move(done), button] {
        auto event = makeEvent("completion");
        if (button > 0) {
            event->set("action", "clicked");
            event->set("index", button);
        } else {
            event->set("action", "cancelled");
        }
        if (done.listener) done.listener(event);
    });
}

// An unknown or already finished id does nothing. The loop must end after finishAlert(), because
// the erase shifts the positions it is walking over.
void NativeUI::cancelAlert(std::int64_t id) {
    for (std::size_t i = 0; i < alerts_.size(); ++i) {
        if (alerts_[i].alert.id == id) {
            finishAlert(i, 0);
            return;
        }
    }
}

// With two buttons, 0, 1 and 2 are accepted; -1 or 3 returns false and leaves the alert open.
bool NativeUI::answerAlert(int button) {
    if (alerts_.empty() || button < 0 || button > static_cast<int>(alerts_.front().alert.buttons.size()))
        return false;
    finishAlert(0, button);
    return true;
}

// ---- Text boxes

std::shared_ptr<TextBox> NativeUI::newTextBox(double x, double y, double width, double height) {
    auto box = std::make_shared<TextBox>(this, x, y, width, height);
    // Boxes dropped by their owners without remove() leave expired references behind; clearing
    // them here keeps the list from growing with every box ever made.
    std::erase_if(boxes_, [](const auto& w) { return w.expired(); });
    boxes_.push_back(box);
    return box;
}

std::vector<std::shared_ptr<TextBox>> NativeUI::textBoxes() const {
    std::vector<std::shared_ptr<TextBox>> out;
    for (const auto& w : boxes_)
        if (auto b = w.lock(); b && !b->removed()) out.push_back(b);
    return out;
}

void NativeUI::setKeyboardFocus(const std::shared_ptr<TextBox>& box) {
    auto old = focus_.lock();
    if (old == box) return;
    // Focus changes before either event goes out, so a listener that asks for keyboardFocus()
    // during "ended" already sees the new holder. The old box hears "ended" before the new one
    // hears "began".
    focus_ = box;
    if (old) old->emit("ended", "", old->text());
    if (box) {
        SDL_StartTextInput();
        box->emit("began", "", box->text());
    } else {
        SDL_StopTextInput();
    }
}

bool NativeUI::textInput(const std::string& utf8) {
    auto box = focus_.lock();
    if (!box || utf8.empty()) return false;
    // The copy is taken before the append because the event carries both states: typing "b" after
    // "a" sends text "ab", newCharacters "b" and oldText "a".
    const std::string old = box->text_;
    box->text_ += utf8;
    box->emit("editing", utf8, old);
    return true;
}

bool NativeUI::keyInput(const std::string& keyName) {
    auto box = focus_.lock();
    if (!box) return false;
    if (keyName == "return" || keyName == "enter") {
        box->emit("submitted", "", box->text());
        return true;
    }
    if (keyName == "backspace" || keyName == "deleteBack") {
        // Backspace in an empty box still counts as taken, so the key does not fall through to the
        // program, but no event is sent since nothing changed.
        if (box->text_.empty()) return true;
        const std::string old = box->text_;
        box->text_.resize(old.size() - lastCharacterLength(old));
        box->emit("editing", "", old);
        return true;
    }
    return false;
}

// Reached from TextBox::remove(), when the box already counts as removed. The focus is therefore
// dropped directly and the box gets no "ended" event.
void NativeUI::removeTextBox(TextBox* box) {
    if (focus_.lock().get() == box) {
        focus_.reset();
        SDL_StopTextInput();
    }
    std::erase_if(boxes_, [box](const auto& w) {
        auto b = w.lock();
        return !b || b.get() == box;
    });
}

void TextBox::emit(const char* phase, const std::string& newCharacters, const std::string& oldText) {
    if (!listener_ || removed()) return;
    auto event = makeEvent("userInput");
    event->set("phase", phase);
    event->set("text", text_);
    event->set("newCharacters", newCharacters);
    event->set("oldText", oldText);
    // The listener may remove this box: keep it alive until the call returns.
    auto self = shared_from_this();
    // A copy is called because remove() clears listener_, which would otherwise destroy the
    // function while it is still running.
    auto listener = listener_;
    listener(event);
}

// Clearing ui_ first makes removed() true for the rest of the work and turns a second call into a
// no-op. Dropping the listener at the end releases whatever it captured.
void TextBox::remove() {
    if (!ui_) return;
    NativeUI* ui = ui_;
    ui_ = nullptr;
    ui->removeTextBox(this);
    listener_ = nullptr;
}

// ---- Web panels

std::int64_t NativeUI::openWebPanel(const std::string& url, const std::string& baseDirectory,
                                    mv::TablePtr frame, std::function<bool(const mv::TablePtr&)> listener) {
    const std::int64_t id = nextId_++;
    // Ids only rise and the map is sorted by id, so its order is the order of opening; webPanels()
    // and topWebPanel() depend on that.
    panels_[id] = Panel{url, baseDirectory, std::move(frame), std::move(listener)};
    if (!pagesDrawn_ && (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0))
        services_.openUrl(url);
    // The panel is looked up again by id because it may be closed before the queue runs, in which
    // case the event is dropped. The listener's answer has no effect on a "loaded" event.
    post([this, id, url] {
        auto it = panels_.find(id);
        if (it == panels_.end() || !it->second.listener) return;
        auto event = makeEvent("urlRequest");
        event->set("url", url);
        event->set("type", "loaded");
        // Copied out of the panel, since a listener that closes its own panel erases the stored
        // function.
        auto listener = it->second.listener;
        listener(event);
    });
    return id;
}

void NativeUI::closeWebPanel(std::int64_t id) {
    panels_.erase(id);
}

mv::TablePtr NativeUI::webPanelFrame(std::int64_t id) const {
    auto it = panels_.find(id);
    return it == panels_.end() ? nullptr : it->second.frame;
}

std::vector<std::int64_t> NativeUI::webPanels() const {
    std::vector<std::int64_t> ids;
    for (const auto& [id, panel] : panels_)
        ids.push_back(id);
    return ids;
}

std::string NativeUI::webPanelBaseDirectory(std::int64_t id) const {
    auto it = panels_.find(id);
    return it == panels_.end() ? std::string() : it->second.baseDirectory;
}

std::string NativeUI::webPanelUrl(std::int64_t id) const {
    auto it = panels_.find(id);
    return it == panels_.end() ? std::string() : it->second.url;
}

void NativeUI::followLink(std::int64_t id, const std::string& url) {
    post([this, id, url] {
        auto it = panels_.find(id);
        if (it == panels_.end()) return;
        auto event = makeEvent("urlRequest");
        event->set("url", url);
        event->set("type", "link");
        auto listener = it->second.listener;
        // A panel without a listener follows each link; otherwise the listener's answer decides
        // whether the panel's address changes.
        const bool load = !listener || listener(event);
        // The listener may have closed the panel.
        it = panels_.find(id);
        if (load && it != panels_.end()) it->second.url = url;
    });
}

void NativeUI::failWebLoad(std::int64_t id, int errorCode, const std::string& message) {
    post([this, id, errorCode, message] {
        auto it = panels_.find(id);
        if (it == panels_.end() || !it->second.listener) return;
        auto event = makeEvent("urlRequest");
        // The address is read when the queued call runs, so a link accepted earlier in the queue
        // is already reflected here.
        event->set("url", it->second.url);
        event->set("errorCode", errorCode);
        event->set("errorMessage", message);
        auto listener = it->second.listener;
        listener(event);
    });
}

// ---- Mail and rating

std::string NativeUI::mailtoUrl(const mv::TablePtr& mail) {
    if (!mail) return "mailto:";
    // The address keeps "@" readable; everything else that could end it is encoded.
    std::string url = "mailto:" + percentEncode(mail->string("to"), "@+");
    std::string query;
    // Empty values leave no trace, and the first one present gets "?" instead of "&". Subject "Hi
    // there" with body "x&y" gives "?subject=Hi%20there&body=x%26y"; with no subject, the body
    // takes the "?".
    const auto add = [&](const char* key, const std::string& value) {
        if (value.empty()) return;
        query += query.empty() ? "?" : "&";
        query += key;
        query += "=";
        query += percentEncode(value);
    };
    add("subject", mail->string("subject"));
    const std::string body = mail->string("body");
    add("body", mail->boolean("isBodyHtml") ? htmlToPlainText(body) : body);
    return url + query;
}

// Copies text and skips whole tags: "a<br>b < <b>c</b>" becomes "a", a line break, then "b < c".
// Entities such as "&amp;" are not decoded.
std::string NativeUI::htmlToPlainText(const std::string& html) {
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        // A tag opens with "<" and a letter, "/" or "!"; any other "<" is text.
        const bool opensTag = html[i] == '<' && i + 1 < html.size() &&
                              (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/' ||
                               html[i + 1] == '!');
        const std::size_t close = opensTag ? html.find('>', i) : std::string::npos;
        // Covers plain text as well as a tag that has no ">": its "<" is copied and the scan goes
        // on with the next character, so no text is lost.
        if (close == std::string::npos) {
            out += html[i++];
            continue;
        }
        // Only the letters right after "<" form the name, in lower case, so "<BR />" yields "br"
        // while an end tag yields an empty name and adds no break.
        std::string name;
        for (std::size_t j = i + 1; j < close && std::isalpha(static_cast<unsigned char>(html[j])); ++j)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j])));
        if (name == "br") out += '\n';
        i = close + 1;
    }
    return out;
}

bool NativeUI::showMail(const mv::TablePtr& mail) {
    return canMail() && services_.openUrl(mailtoUrl(mail));
}

// An empty result means there is no page to open, which showRatePopup() reports as false. Apple
// needs appleId, the others androidPackage, and a store name that is neither "apple" nor "amazon"
// leads to Google's page.
std::string NativeUI::storePageUrl(const mv::TablePtr& options) {
    if (!options) return {};
    const std::string store = options->string("store");
    if (store == "apple") {
        const std::string id = options->string("appleId");
        return id.empty() ? std::string() : "https://apps.apple.com/app/id" + percentEncode(id);
    }
    const std::string package = options->string("androidPackage");
    if (package.empty()) return {};
    if (store == "amazon") return "https://www.amazon.com/gp/mas/dl/android?p=" + percentEncode(package);
    return "https://play.google.com/store/apps/details?id=" + percentEncode(package);
}

std::string NativeUI::storePageUrl(std::string_view link) {
    constexpr std::string_view market = "market://details?id=", apps = "itms-apps://";
    if (link.rfind(market, 0) == 0)
        return "https://play.google.com/store/apps/details?id=" + std::string(link.substr(market.size()));
    if (link.rfind(apps, 0) == 0) return "https://" + std::string(link.substr(apps.size()));
    return std::string(link);
}

bool NativeUI::showRatePopup(const mv::TablePtr& options) {
    const std::string url = storePageUrl(options);
    return !url.empty() && services_.openUrl(url);
}

// ---- The frame step

void NativeUI::poll() {
    // The answerer goes first so that the completion it causes is already queued for the run
    // below. It is asked about one alert per poll, and a number answerAlert() refuses leaves that
    // alert open.
    if (answerer_ && !alerts_.empty()) {
        if (const auto answer = answerer_(alerts_.front().alert)) answerAlert(*answer);
    }
    runQueued(queue_);
}

}  // namespace platform
