// The application root: what the host's window shows, with the library screen as its home.
#pragma once

#include <QWidget>

namespace vensara {

class LibraryScreen;
struct LibraryServices;

class VensaraApp final : public QWidget {
public:
    explicit VensaraApp(LibraryServices services, QWidget* parent = nullptr);

    LibraryScreen& home() const { return *m_home; }

private:
    LibraryScreen* m_home = nullptr;
};

} // namespace vensara
