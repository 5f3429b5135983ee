// Widget tests run with a Qt application on the offscreen platform and the theme of the build's assets
// folder, on both systems.
#include "design_theme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList failed = vensara::installDsTheme(app, QStringLiteral(VENSARA_ASSETS_DIR));
    if (!failed.isEmpty()) {
        std::cerr << "could not load from the assets folder: "
                  << failed.join(QStringLiteral(", ")).toStdString() << '\n';
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
