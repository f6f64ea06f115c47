#pragma once
// The first version of the style factory ("mvlibrary.old.MVStyle-v1"): style records turned into
// texts, images, tiled images and sprites, gradients, backgrounds, parallax groups, borders, push and
// state buttons, headers, scroll views, boxes, holders, level bars, table views, page markers, cell
// styles and state images, placed by reference points.
//
// Loading it, in order: the global `controls` becomes what the loader answers for "controls" (the
// toolkit's copy where the configuration redirects it); then "MVParallax", "MVText" and
// "MVStateButton" are loaded. Its buttons and scroll views are those of the first-generation controls
// ("mvlibrary.old.controls-v1").
//
// It is the current factory (mvlibrary/ui/MVStyle) where the two agree, run by a private instance of
// it that shares this version's default sheet, with this version's rules where they differ:
// - a lookup without a sheet stops when the default sheet lacks the category ("... default style
//   sheet %s has the value %s in the field %s, expected a table instead"), before the style is
//   resolved, so even a style given as a record needs the category; the text, background and border
//   styles that headers, boxes, holders and level bars name are looked up in the default sheet;
// - positions apply to `referencePoint` (the centre when absent);
// - a record image with neither a sheet pair nor a size is no image, silently;
// - button styles give frame numbers (`defaultIndex`, `overIndex`; absent for a name the description
//   lacks), the button's label takes the style's `labelReferencePoint` where the button put it;
// - header, box and holder complete the style record itself; a holder group has no reference point;
// - a table view's borders are the style's, replacing the call's.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {
class Engine;
class ScrollView;
class Rect;
}  // namespace platform

namespace mvlibrary {

class MVStyle;
class ShadowText;
class UpdatableText;
class TiledImage;
class TiledSprite;
class Border;
class Box;
class Holder;
class Header;
class LevelBar;
class PageMarker;
class StateImage;
class ScrollList;
using platform::ScrollView;
class PushButton;
class StateButton;

class MVStyleV1 final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.MVStyle-v1";

    explicit MVStyleV1(platform::Engine& engine);
    std::string_view typeName() const override { return "MVStyle"; }
    // The engine's module object through the loader; null when it cannot be loaded.
    static std::shared_ptr<MVStyleV1> of(platform::Engine& engine);

    // The default sheet; when none is configured, the global configMVStyle becomes it now.
    mv::TablePtr defaultStyleSheet();
    void configureDefaultStyleSheet(const mv::Value& pathOrSheet);
    // The category of a sheet option (a module path, a record, or nothing for the default sheet).
    mv::TablePtr getStyleSheet(const mv::Value& styleSheet, std::string_view category);

    std::shared_ptr<ShadowText> newText(const mv::TablePtr& options);
    std::shared_ptr<ShadowText> newMultilineText(const mv::TablePtr& options);
    std::shared_ptr<ShadowText> newAlignedText(const mv::TablePtr& options);
    std::shared_ptr<UpdatableText> newUpdatableText(const mv::TablePtr& options);
    std::optional<std::pair<double, double>> getImageSize(const mv::Value& ref);
    std::shared_ptr<platform::DisplayObject> newImage(const mv::Value& ref);
    std::shared_ptr<platform::DisplayObject> newBackgroundImage(const mv::Value& ref);
    std::shared_ptr<TiledImage> newTiledImage(const mv::TablePtr& options);
    std::shared_ptr<TiledSprite> newTiledSprite(const mv::TablePtr& options);
    std::shared_ptr<platform::Rect> newGradient(const mv::TablePtr& options);
    std::shared_ptr<platform::DisplayObject> newBackground(const mv::TablePtr& options);
    std::shared_ptr<platform::Group> newParallax(const mv::TablePtr& options);

    std::shared_ptr<Border> newBorder(const mv::TablePtr& options);
    // First-generation push-button options (see ControlsV1.h) of a button style.
    mv::TablePtr getButtonParamsForStyle(const mv::Value& style, const mv::Value& styleSheet = {});
    std::shared_ptr<PushButton> newButton(const mv::TablePtr& options);
    std::shared_ptr<StateButton> newStateButton(const mv::TablePtr& options);
    std::shared_ptr<Header> newHeader(const mv::TablePtr& options);
    std::shared_ptr<ScrollView> newScrollView(const mv::TablePtr& options);
    std::shared_ptr<Box> newBox(const mv::TablePtr& options);
    std::shared_ptr<Holder> newHolder(const mv::TablePtr& options);

    std::shared_ptr<LevelBar> newLevelBar(const mv::TablePtr& options);
    // Null for a style whose orientation is neither "horizontal" nor "vertical".
    std::shared_ptr<ScrollList> newTableView(const mv::TablePtr& options);
    std::shared_ptr<PageMarker> newPageMarker(const mv::TablePtr& options);
    mv::TablePtr getCellStyle(const mv::Value& style, const mv::Value& styleSheet = {});
    std::shared_ptr<StateImage> newStateImage(const mv::TablePtr& options);

private:
    // Completes the options, checks the sheet's category and resolves the style; answers a shallow
    // copy of the options whose `style` is the resolved record, for the current factory.
    struct Resolved {
        mv::TablePtr options, style, forward;
    };
    Resolved resolve(const mv::TablePtr& given, const mv::TablePtr& defaults, std::string_view category,
                     std::string_view operation);
    // The default-sheet check for a style a record names (looked up in the default sheet).
    void requireDefaultCategory(const mv::TablePtr& style, std::string_view field, std::string_view category);

    platform::Engine& engine_;
    std::shared_ptr<MVStyle> base_;
    mv::TablePtr textDefaults_, updatableDefaults_, gradientDefaults_, backgroundDefaults_, borderDefaults_,
        buttonDefaults_, stateButtonDefaults_, headerDefaults_, scrollViewDefaults_, boxDefaults_,
        holderDefaults_, levelBarDefaults_, tableViewDefaults_, pageMarkerDefaults_, parallaxDefaults_;
};

}  // namespace mvlibrary
