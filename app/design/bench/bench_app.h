#pragma once

// The application a widget benchmark runs in: off screen, with the design theme of the build's assets.
#include "design_theme.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace vensara::bench {

// Off screen unless the caller chose a platform; call before the application is made.
inline void preferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// Installs the design theme; false, having said which assets failed, when some could not be loaded.
inline bool installTheme(QApplication& app) {
    const QStringList failed = installDsTheme(app, QStringLiteral(VENSARA_ASSETS_DIR));
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "could not load %s\n", qPrintable(failed.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

} // namespace vensara::bench
