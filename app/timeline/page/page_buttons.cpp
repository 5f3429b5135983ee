/*
 * Updates a button's press action and look from the page's state.
 */
#include "page_buttons.h"

#include "ds_tooltip.h"

namespace vensara {

void showEnabled(DsButton& button, bool enabled, const std::function<void()>& action) {
    // While the enabled state stays the same, a different action is ignored.
    if (button.isButtonEnabled() != enabled) {
        button.setOnPressed(enabled ? action : nullptr);
    }
}

void showAccent(DsButton& button, bool accent, bool latched) {
    button.setKind(accent ? DsButtonKind::accent : DsButtonKind::normal);
    button.setLatched(latched);
}

} // namespace vensara
