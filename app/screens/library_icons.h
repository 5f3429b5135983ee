// The library view's line icons, drawn in white so that buttons tint them.
#pragma once

#include "ds_bar_icons.h"

#include <QIcon>

namespace vensara {

enum class LibraryIcon {
    download,   // an arrow down into a tray
    openInFull, // two arrows pointing out to opposite corners
    more,       // three dots one above the other
};

QIcon libraryIcon(LibraryIcon icon);
// The icons that the library's bars share with the page's, in the same picture form as the library's own.
QIcon libraryIcon(DsBarIcon icon);

} // namespace vensara
