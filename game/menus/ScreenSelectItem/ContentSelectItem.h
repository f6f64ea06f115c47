#pragma once
// The item-selection content ("Screens.ScreenSelectItem.ContentSelectItem"): over the menu pattern the
// level bar, the credit buttons, a horizontal carousel of item pages (gap 10, drag borders 155 and
// 325) centred at (centerX, centerY + 14) that makes its pages lazily and snaps to one, and a left and
// a right arrow 103 units either side of the centre line and 40 above the middle.
//
// A page the list makes while the content is started is started at once; the pages made during the
// build are started by the content's start, which also sets the arrows without animation for the
// initial page (that page gets no first focus event, so it is not marked viewed). After that every
// page that gets the focus fades each arrow in or out in 400 ms (one fade per arrow, a new one
// replacing the running one): the left arrow shows unless the page is the first, the right one unless
// it is the last. An arrow pages by one, animated; an arrow at alpha 0 takes no touch. There is no
// back button and no back key here: only a page's Select leaves.

#include "game/common/CreditButton/CreditButton.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "platform/core/Value.h"

#include <memory>

namespace game {

class ContentSelectItem final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentSelectItem"; }

    // params: {cells = {{config, params = {name, data}}, ...}, initialFocus (1)}.
    static std::shared_ptr<ContentSelectItem> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                     const mv::TablePtr& params);

    void finish(mv::Args args = {}) override;
    void updateNavigationButtons(const platform::DisplayObject& page, bool animated);
    std::shared_ptr<platform::DisplayObject> newTableViewItem(int index);
    void navigate(int by);

    mv::TablePtr params;
    int numberOfPages = 0;
    mv::TablePtr pageCallbacks;
    std::shared_ptr<mvlibrary::ScrollList> tableView;
    std::shared_ptr<mvlibrary::PushButton> navigateLeftButton, navigateRightButton;
    std::shared_ptr<CreditButton> softCurrencyButton, hardCurrencyButton;
    std::shared_ptr<mvlibrary::LifeBar> playerLevelBar;
    std::shared_ptr<platform::DisplayObject> playerLevelAmount;
    std::shared_ptr<platform::Rect> fadeBlack;

    explicit ContentSelectItem(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void build(platform::Engine& engine);
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void onPause(mv::Args args) override;
    void onResume(mv::Args args) override;
    void setNavigationButtonAlpha(mvlibrary::PushButton& button, const char* id, double target,
                                  bool animated);
    void openShop(const char* list);

    platform::Engine* engine_ = nullptr;
};

}  // namespace game
