/*
 * Keeps one display group per native text box, keyed by the box's address, and synchronises it
 * with the box on each update. An update first creates or refreshes the pictures of the present
 * boxes, then sweeps out the entries whose box has gone. The map's weak pointers do not keep a box
 * alive.
 */
#include "platform/device/TextBoxView.h"

#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"

#include <set>

namespace platform {

TextBoxView::~TextBoxView() {
    for (auto& [box, entry] : drawn_)
        if (entry.second.group) entry.second.group->removeSelf();
}

const TextBoxView::Drawn* TextBoxView::drawn(const TextBox* box) const {
    const auto it = drawn_.find(box);
    return it == drawn_.end() ? nullptr : &it->second.second;
}

void TextBoxView::update() {
    const auto boxes = ui_.textBoxes();
    const auto focus = ui_.keyboardFocus();
    std::set<const TextBox*> present;
    for (const auto& box : boxes) {
        present.insert(box.get());
        auto& [weak, d] = drawn_[box.get()];
        if (!d.group || d.group->removed()) {
            weak = box;
            d.group = display_.newGroup();
            d.background = display_.newRect(0, 0, box->width(), box->height(), d.group.get());
            d.caret = display_.newRect(0, 0, 1, 1, d.group.get());
        }
        const TextBoxLook& look = box->look;
        d.group->x = box->x();
        d.group->y = box->y();
        d.background->setWidth(box->width());
        d.background->setHeight(box->height());
        d.background->isVisible = look.hasBackground;
        d.background->setFillColor(1, 1, 1, 1);
        // A font or size change makes the text again; a text change only lays it out again.
        if (!d.text || d.fontSize != look.fontSize || d.font != look.font) {
            if (d.text) d.text->removeSelf();
            d.text = display_.newText(
                {.text = box->text(), .font = look.font, .fontSize = look.fontSize, .parent = d.group.get()});
            d.font = look.font;
            d.fontSize = look.fontSize;
            // The new text was added last and would cover the caret.
            d.caret->toFront();
        }
        d.text->setText(box->text());
        d.text->setFillColor(look.color[0], look.color[1], look.color[2], look.color[3]);
        // Leaves 4 units free at each side. In a box 200 wide inner is 192, so a text 50 wide
        // starts at -96 when left-aligned, -25 when centred and 96 - 50 = 46 when right-aligned,
        // measured from the group's origin.
        const double inner = box->width() - 8;
        const double w = d.text->width();
        double left = -inner / 2;
        if (look.align == TextBoxAlign::Center) left = -w / 2;
        if (look.align == TextBoxAlign::Right) left = inner / 2 - w;
        d.text->anchorX = 0;
        d.text->x = left;
        d.text->y = 0;
        d.caret->setWidth(1);
        d.caret->setHeight(look.fontSize * 1.2);
        d.caret->anchorX = 0;
        d.caret->x = left + w + 1;
        d.caret->y = 0;
        d.caret->setFillColor(look.color[0], look.color[1], look.color[2], 1);
        d.caret->isVisible = focus == box;
        // Raising the groups in list order leaves a later box above an earlier one.
        d.group->toFront();
    }
    for (auto it = drawn_.begin(); it != drawn_.end();) {
        // A new box can get the address of a dead one; the expired pointer reveals that, and the
        // next update builds a fresh picture.
        if (present.count(it->first) && !it->second.first.expired()) {
            ++it;
            continue;
        }
        if (it->second.second.group) it->second.second.group->removeSelf();
        it = drawn_.erase(it);
    }
}

}  // namespace platform
