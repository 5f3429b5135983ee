// The rebuild's changes to a button, each made only when what the button shows differs: the page rebuilds
// on every tick while it plays, and a change restarts the button's animation.
#pragma once

#include "ds_button.h"

#include <QString>

#include <functional>

namespace vensara {

// Enabled with the action, or disabled.
void showEnabled(DsButton& button, bool enabled, const std::function<void()>& action);
// The accent kind and the latched state go together on the page's switches.
void showAccent(DsButton& button, bool accent, bool latched);

} // namespace vensara
