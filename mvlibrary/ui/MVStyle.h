#pragma once
// The style factory: turns style records into texts, counting texts, images, tiled images,
// gradients, backgrounds, push buttons and state buttons, frames, headers, level bars, page markers, state
// images, table views, scroll views and parallax groups. One module object per engine ("mvlibrary.MVStyle",
// the global MVStyle).
//
// Style records, style sheets, ImageRefs and builder options are shared mv::Tables: screens keep
// them in their style-sheet modules and hand them over as they are; builders complete the options
// record with their defaults in place (table::insertDefaultKeys), so the caller's record gains them,
// and never copy a style, so a change to a style record shows in every object built afterwards.
//
// A style argument (the option `style`, and style-valued fields such as a text style's
// `shadowStyle`) is a table (the style itself), a function (a builder answering the style) or any
// other value (an id looked up in one category of a style sheet). The option `styleSheet` is a module
// path or a sheet record; absent, the default sheet (the global configMVStyle unless another one is
// configured).

#include "mvlibrary/ui/MVStyleFields.h"
#include "mvlibrary/ui/MVStyleFrames.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/Sprite.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Engine;
class ScrollView;
}  // namespace platform

namespace mvlibrary {

class PushButton;
class StateButton;
class Header;
class LevelBar;
class PageMarker;
class StateImage;
class ScrollList;
using platform::ScrollView;

// A line of tiles, or a block of lines, centred on its origin; `images` holds every tile in the order
// made.
class TiledImage : public platform::Group {
public:
    TiledImage() { anchorChildren = true; }
    std::string_view typeName() const override { return "TiledImage"; }
    std::vector<std::shared_ptr<platform::DisplayObject>> images;
    // Tints every tile.
    void setFillColor(double r, double g, double b, double a = 1);
};

// A TiledImage of sprites that play, pause and change sequence together.
class TiledSprite final : public TiledImage {
public:
    std::string_view typeName() const override { return "TiledSprite"; }
    void play();
    void pause();
    void setSequence(const std::string& name);
};

class MVStyle final : public mv::Object {
public:
    // Load-time work: fetches the controls library again through the loader, loads the companion
    // modules and fixes the defaults with the screen metrics of this moment.
    explicit MVStyle(platform::Engine& engine);
    std::string_view typeName() const override { return "MVStyle"; }
    static std::shared_ptr<MVStyle> of(platform::Engine& engine);

    // ---------------------------------------------------------------------------------- sheets
    // The current default sheet; when none is configured, the global configMVStyle becomes it now.
    mv::TablePtr defaultStyleSheet();
    // A module path or a record.
    void configureDefaultStyleSheet(const mv::Value& pathOrSheet);
    mv::TablePtr getCellStyle(const mv::Value& style, const mv::Value& styleSheet = {});
    // The category of the sheet option (a path, a record, or nothing for the default sheet); null
    // only for a default sheet that lacks it.
    mv::TablePtr getStyleSheet(const mv::Value& styleSheet, std::string_view category);
    // The style record of a style argument; null only when absence is allowed.
    mv::TablePtr getStyle(const mv::Value& style, const mv::TablePtr& category, std::string_view operation,
                          bool absenceAllowed = false);

    // ----------------------------------------------------------------------------------- texts
    std::shared_ptr<ShadowText> newText(const mv::TablePtr& options);
    std::shared_ptr<ShadowText> newMultilineText(const mv::TablePtr& options);
    std::shared_ptr<ShadowText> newAlignedText(const mv::TablePtr& options);
    std::shared_ptr<UpdatableText> newUpdatableText(const mv::TablePtr& options);
    std::shared_ptr<LineSpacedText> newLineSpacedText(const mv::TablePtr& options);

    // ---------------------------------------------------------------------------------- images
    // An ImageRef's own width and height when it has both, else its sheet frame's untrimmed size.
    std::optional<std::pair<double, double>> getImageSize(const mv::Value& ref);
    // A sheet frame, a file image of the ref's size, or an image builder's result; null (after a
    // warning) for a ref with neither a sheet nor a size.
    std::shared_ptr<platform::DisplayObject> newImage(const mv::Value& ref);
    std::shared_ptr<platform::DisplayObject> newBackgroundImage(const mv::Value& ref);
    std::shared_ptr<TiledImage> newTiledImage(const mv::TablePtr& options);
    std::shared_ptr<TiledSprite> newTiledSprite(const mv::TablePtr& options);
    std::shared_ptr<platform::Rect> newGradient(const mv::TablePtr& options);
    std::shared_ptr<platform::DisplayObject> newBackground(const mv::TablePtr& options);

    // --------------------------------------------------------------------------------- buttons
    // Push-button options from a button style: a deep copy of the style with its frame names turned
    // into frame numbers of its sheet, and a two-frame style sized by its default frame.
    mv::TablePtr getButtonParamsForStyle(const mv::Value& style, const mv::Value& styleSheet = {});
    // A push button of `style` at (x, y); the call's sizes, label box, alignment, callbacks and extra
    // content replace the style's.
    std::shared_ptr<PushButton> newButton(const mv::TablePtr& options);
    // A state button of one push button per entry of `states`; label box and alignment come from the
    // style before the entry, the size always from the style.
    std::shared_ptr<StateButton> newStateButton(const mv::TablePtr& options);
    // ---------------------------------------------------------------------------------- frames
    std::shared_ptr<Border> newBorder(const mv::TablePtr& options);
    std::shared_ptr<Box> newBox(const mv::TablePtr& options);
    std::shared_ptr<Holder> newHolder(const mv::TablePtr& options);

    // ------------------------------------------------------------------------------ indicators
    // Stops when the style has no background (the default style has none).
    std::shared_ptr<Header> newHeader(const mv::TablePtr& options);
    std::shared_ptr<LevelBar> newLevelBar(const mv::TablePtr& options);
    std::shared_ptr<PageMarker> newPageMarker(const mv::TablePtr& options);
    // `imageSheet` and `sheetInfo` both paths (opened through the sheet cache) or a sheet and a
    // description; `states` maps state values to frame names. Without an `initialState` (or with
    // false) the first state's frame shows.
    std::shared_ptr<StateImage> newStateImage(const mv::TablePtr& options);

    // ----------------------------------------------------------------------------------- lists
    // Writes the style's list settings into the caller's options, then a horizontal or vertical
    // scroll list after the style's `orientation`; null for any other.
    std::shared_ptr<ScrollList> newTableView(const mv::TablePtr& options);
    // The list itself, once the options hold the style's settings: centred on the options' x and y, a
    // horizontal or vertical scroll list after the style's `orientation` (null for any other), put on
    // the stage, its mask where the style's `maskX` and `maskY` place it.
    std::shared_ptr<ScrollList> newTableViewList(const mv::TablePtr& options, const mv::TablePtr& style);
    // The controls library's scroll view, from a copy of the style and the call's frame and scroll size.
    std::shared_ptr<ScrollView> newScrollView(const mv::TablePtr& options);
    // The parallax group of "MVParallax" (a floor above, reached by name), given the style record itself,
    // which it completes in place.
    std::shared_ptr<platform::Group> newParallax(const mv::TablePtr& options);

    // The defaults records that place a builder's result on the screen (or fill it), the same for every
    // version of the factory: the screen as the globals describe it now, the metrics where they are silent.
    struct ScreenDefaults {
        mv::TablePtr gradient, background, border, holder, header, levelBar, pageMarker, tableView,
            scrollView;
        static ScreenDefaults of(platform::Engine& engine);
    };

private:
    std::shared_ptr<PushButton> makeButton(const mv::TablePtr& params);
    struct TextParts;
    TextParts resolveText(mv::TablePtr& options, const mv::TablePtr& defaults, std::string_view operation,
                          bool withShadow);
    void finishText(ShadowText& text, const TextParts& parts, std::string_view operation);
    std::shared_ptr<ShadowText> styledText(const mv::TablePtr& options, std::string_view operation,
                                           bool multiline);
    void buildTiles(TiledImage& tiled, const mv::Table& options);
    std::shared_ptr<platform::Group> tileLine(const mv::Table& options, TiledImage& tiled, bool across);
    mv::Value loadModule(const std::string& path);
    // The sheet and description of a sheet path and description path, as the sheet cache answered
    // them before; held weakly, so the cache's rule (a sheet lives while an image uses it) holds.
    struct OpenedSheet {
        std::string path, info;
        std::weak_ptr<platform::ImageSheet> sheet;
        std::weak_ptr<mv::Table> description;
    };
    std::pair<std::shared_ptr<platform::ImageSheet>, mv::Value> openSheet(const std::string& path,
                                                                          const mv::Value& info);
    std::vector<OpenedSheet> opened_;
    // The field names newImage reads, made once: a text key made on every read would cost more than
    // the read.
    struct ImageRefKeys {
        mv::Value name{"name"}, imageSheet{"imageSheet"}, sheetInfo{"sheetInfo"}, width{"width"},
            height{"height"}, color{"color"}, rotation{"rotation"}, keepTrimmedSize{"keepTrimmedSize"};
    } keys_;

    platform::Engine& engine_;
    std::shared_ptr<MVText> text_;
    mv::TablePtr default_;
    // Defaults records, made once here and never written.
    mv::TablePtr textDefaults_, multilineDefaults_, alignedDefaults_, updatableDefaults_, lineSpacedDefaults_;
    mv::TablePtr tiledDefaults_, tiledSpriteDefaults_, gradientDefaults_, backgroundDefaults_;
    mv::TablePtr buttonDefaults_ =
        mv::record({{"id", "bt"}, {"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}});
    mv::TablePtr stateButtonDefaults_ =
        mv::record({{"states", mv::table()}, {"initialState", 1}, {"x", 0}, {"y", 0}});
    mv::TablePtr borderDefaults_, boxDefaults_, holderDefaults_;
    mv::TablePtr headerDefaults_, levelBarDefaults_, pageMarkerDefaults_, tableViewDefaults_,
        scrollViewDefaults_;
    std::shared_ptr<platform::DisplayObject> borderPiece(const mv::TablePtr& piece);
};

}  // namespace mvlibrary
