#pragma once
// The native user interface the program asks the system for: alerts, the activity indicator, text
// boxes over SDL's text input, web popups and web views, the mail composer and the rate-app popup.
// This is the non-visual protocol: what is open, who is answered and when. Answers to alerts and
// web panels come from poll() (the frame loop's step), never inside the call that opened the
// thing; text-box events are input and come as the input is handed in.
//
// Desktop decisions: an alert is answered by a click or key on its panel, or in headless runs by
// the input script or a test's answerer; mail becomes a "mailto:" address for the desktop's mail
// program; the rate-app popup opens the store's web page; a web popup or web view is a panel whose
// links are followed by the script or a test, and a web address shown in one is also offered to
// the desktop browser.

#include "platform/core/Value.h"
#include "platform/device/SystemInfo.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Alert {
    std::int64_t id = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

class TextBox;

// How a text box is drawn (platform/device/TextBoxView.h). Colours are 0..1 components.
enum class TextBoxAlign { Left, Center, Right };
struct TextBoxLook {
    std::string font;  // empty: the system font
    double fontSize = 14;
    std::array<double, 4> color{0, 0, 0, 1};
    TextBoxAlign align = TextBoxAlign::Left;
    bool hasBackground = true;  // a white box behind the text
};

class NativeUI {
public:
    using Listener = std::function<void(const mv::TablePtr& event)>;
    // Chooses the answer to the alert on screen: a button number from 1, 0 to cancel it, nothing to
    // leave it open for now.
    using AlertAnswerer = std::function<std::optional<int>(const Alert&)>;

    explicit NativeUI(SystemServices& services) : services_(services) {}
    ~NativeUI();
    NativeUI(const NativeUI&) = delete;
    NativeUI& operator=(const NativeUI&) = delete;

    // ---- Alerts. One is on screen at a time; later ones wait behind it in order.
    // The listener gets {name = "completion", action = "clicked", index = n} or {action = "cancelled"}.
    std::int64_t showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                           Listener listener);
    // Closes an alert (shown or waiting) as cancelled.
    void cancelAlert(std::int64_t id);
    // The alert on screen, if any (what the panel draws).
    const Alert* currentAlert() const;
    std::size_t alertsOpen() const { return alerts_.size(); }
    // Answers the alert on screen with a button (1-based) or 0 to cancel; false when there is none
    // or the button does not exist. The listener runs on the next poll.
    bool answerAlert(int button);
    void setAlertAnswerer(AlertAnswerer answerer) { answerer_ = std::move(answerer); }

    // ---- Activity indicator: while on, the interface takes no touches.
    void setActivityIndicator(bool on) { activity_ = on; }
    bool activityIndicator() const { return activity_; }

    // ---- Text boxes. Events go to the box's listener: {name = "userInput", phase = "began" |
    // "editing" | "submitted" | "ended", text, newCharacters, oldText, target = nil}.
    std::shared_ptr<TextBox> newTextBox(double x, double y, double width, double height);
    // Gives the keyboard to a box (nullptr takes it away); SDL's text input runs while a box has it.
    void setKeyboardFocus(const std::shared_ptr<TextBox>& box);
    std::shared_ptr<TextBox> keyboardFocus() const { return focus_.lock(); }
    // The boxes on screen, in the order they were made.
    std::vector<std::shared_ptr<TextBox>> textBoxes() const;
    // Input for the box that has the keyboard, from SDL's text-input events or the input script.
    // Answer whether a box took it.
    bool textInput(const std::string& utf8);
    // "return" submits, "backspace" deletes the last character; other keys are not the box's.
    bool keyInput(const std::string& keyName);

    // ---- Web popup and web view: a panel showing a page, with a listener for its link events:
    // {name = "urlRequest", url, type = "link" | "loaded"}, or {errorCode, errorMessage} for a failed
    // load. The listener's true answer lets the panel load the address.
    std::int64_t openWebPanel(const std::string& url, const std::string& baseDirectory, mv::TablePtr frame,
                              std::function<bool(const mv::TablePtr& event)> listener);
    void closeWebPanel(std::int64_t id);
    bool isWebPanelOpen(std::int64_t id) const { return panels_.count(id) > 0; }
    // The address the panel shows now; empty when it is closed.
    std::string webPanelUrl(std::int64_t id) const;
    // Where a panel lies, {x, y, width, height} in content units, as it was opened; null when closed.
    mv::TablePtr webPanelFrame(std::int64_t id) const;
    // A link of the page is followed (the player, the script or a test): the listener decides.
    void followLink(std::int64_t id, const std::string& url);
    void failWebLoad(std::int64_t id, int errorCode, const std::string& message);
    // The panel on screen (the one opened last of those still open); 0 when none is.
    std::int64_t topWebPanel() const { return panels_.empty() ? 0 : panels_.rbegin()->first; }
    // The panels open, oldest first.
    std::vector<std::int64_t> webPanels() const;
    // The folder name a panel's relative address is read from ("TemporaryDirectory"), as opened.
    std::string webPanelBaseDirectory(std::int64_t id) const;
    // Set by whoever draws the pages in the window; until then web addresses go to the browser.
    void setPagesDrawn(bool drawn) { pagesDrawn_ = drawn; }
    bool pagesDrawn() const { return pagesDrawn_; }

    // ---- Mail composer and rate-app popup.
    bool canMail() const { return services_.canOpen("mailto"); }
    // `mail`: {to, subject, body, isBodyHtml, attachment}. Opens it as a "mailto:" address (attachments
    // cannot travel that way and are left out). Answers whether it could.
    bool showMail(const mv::TablePtr& mail);
    // The "mailto:" address of a mail record. A "mailto:" body carries no HTML: an HTML body travels as
    // its plain text (htmlToPlainText).
    static std::string mailtoUrl(const mv::TablePtr& mail);
    // An HTML text as plain text: a line break for each "<br>" (also "<br/>", "<BR />"), every other
    // tag dropped, the rest as it stands.
    static std::string htmlToPlainText(const std::string& html);
    // Whether the rate-app popup can be shown at all (the desktop: whether a web address can be opened).
    bool canShowRatePopup() const { return services_.canOpen("https"); }
    // `options`: {store = "google" | "amazon" | "apple", androidPackage, appleId}. Opens the store's
    // page of the application.
    bool showRatePopup(const mv::TablePtr& options);
    static std::string storePageUrl(const mv::TablePtr& options);
    // A store app's link as the store's web page, since the desktop has no store app:
    // "market://details?id=X" becomes the web store's page of X, "itms-apps://host/path" the page
    // https://host/path; any other address stays as it is.
    static std::string storePageUrl(std::string_view storeLink);
    // Opens a store app's link, here as the store's web page; answers whether it could.
    bool openStoreLink(const std::string& link) {
        return services_.openUrl(storePageUrl(std::string_view(link)));
    }

    // The frame loop's step: runs the answerer on the alert on screen and delivers pending answers
    // and events in order. Whatever their listeners open or answer waits for the next poll.
    void poll();

private:
    friend class TextBox;

    // How a text box is drawn (platform/device/TextBoxView.h). Colours are 0..1 components.
    enum class TextBoxAlign { Left, Center, Right };
    struct TextBoxLook {
        std::string font;  // empty: the system font
        double fontSize = 14;
        std::array<double, 4> color{0, 0, 0, 1};
        TextBoxAlign align = TextBoxAlign::Left;
        bool hasBackground = true;  // a white box behind the text
    };
    struct PendingAlert {
        Alert alert;
        Listener listener;
    };
    struct Panel {
        std::string url;
        std::string baseDirectory;
        mv::TablePtr frame;
        std::function<bool(const mv::TablePtr&)> listener;
    };
    void post(std::function<void()> call) { queue_.push_back(std::move(call)); }
    void finishAlert(std::size_t index, int button);
    void removeTextBox(TextBox* box);

    SystemServices& services_;
    std::deque<PendingAlert> alerts_;
    AlertAnswerer answerer_;
    bool activity_ = false;
    std::vector<std::weak_ptr<TextBox>> boxes_;
    std::weak_ptr<TextBox> focus_;
    std::map<std::int64_t, Panel> panels_;
    std::deque<std::function<void()>> queue_;
    std::int64_t nextId_ = 1;
    bool pagesDrawn_ = false;
};

class TextBox : public std::enable_shared_from_this<TextBox> {
public:
    TextBox(NativeUI* ui, double x, double y, double width, double height)
        : ui_(ui), x_(x), y_(y), width_(width), height_(height) {}

    const std::string& text() const { return text_; }
    // Changes the text without an event, as the program does.
    void setText(std::string text) { text_ = std::move(text); }
    void setListener(NativeUI::Listener listener) { listener_ = std::move(listener); }
    double x() const { return x_; }
    double y() const { return y_; }
    double width() const { return width_; }
    double height() const { return height_; }
    // (x, y) is the box's centre.
    TextBoxLook look;
    bool removed() const { return ui_ == nullptr; }
    // Takes the box off the screen; it gets no more input or events.
    void remove();

private:
    friend class NativeUI;
    void emit(const char* phase, const std::string& newCharacters, const std::string& oldText);

    NativeUI* ui_;
    double x_, y_, width_, height_;
    std::string text_;
    NativeUI::Listener listener_;
};

}  // namespace platform
