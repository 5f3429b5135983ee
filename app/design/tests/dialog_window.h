// A window for the dialog tests to open dialogs over, and pictures of it written to the build tree.
#pragma once

#include <QApplication>
#include <QImage>
#include <QSize>
#include <QWidget>

#include <gtest/gtest.h>

namespace vensara {

struct DialogWindow : testing::Test {
    QWidget window;

    explicit DialogWindow(QSize size = QSize(720, 760)) {
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Lays out what is pending, then writes the window to the screenshots folder as <name>.png.
    void screenshot(const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().toImage().save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + name +
                                                 QStringLiteral(".png")));
    }
};

} // namespace vensara
