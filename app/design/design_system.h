// The design system: the theme and every shared screen element.
#pragma once

#include "button_look.h"
#include "design_theme.h"
#include "ds_button.h"
#include "ds_containers.h"
#include "ds_dialog.h"
#include "ds_displays.h"
#include "ds_tooltip.h"

class QLineEdit;

namespace vensara {

// A new text field holding the text: with selectAll the whole text is selected, so that typing replaces it;
// without, the caret stands after the last character.
QLineEdit* fieldFor(const QString& text, bool selectAll = true, QWidget* parent = nullptr);

} // namespace vensara
