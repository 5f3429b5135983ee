/*
 * Fills one widget edge to edge with a library screen built from the services it is handed, which
 * are moved on into it.
 */
#include "vensara_app.h"

#include "library_screen.h"

#include <QVBoxLayout>

#include <utility>

namespace vensara {

VensaraApp::VensaraApp(LibraryServices services, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(QStringLiteral("Vensara"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_home = new LibraryScreen(std::move(services), this);
    layout->addWidget(m_home);
}

} // namespace vensara
