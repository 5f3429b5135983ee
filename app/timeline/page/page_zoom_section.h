// The top bar's zoom section: zoom out, the percentage field and zoom in.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace vensara {

class DsIconButton;

class PageZoomSection : public QWidget {
public:
    static constexpr int kFieldWidth = 62;

    // `applyZoom` zooms the canvas to a percentage and tells the page.
    explicit PageZoomSection(std::function<void(int)> applyZoom, QWidget* parent = nullptr);

    // The page's zoom; the field shows it unless the user is typing in it.
    void rebuild(int zoomPercent);

    DsIconButton* zoomOutButton() const { return m_zoomOut; }
    DsIconButton* zoomInButton() const { return m_zoomIn; }
    QLineEdit* field() const { return m_field; }

private:
    void submit();
    void showPercent();

    std::function<void(int)> m_applyZoom;
    int m_percent = 100;
    DsIconButton* m_zoomOut;
    QLineEdit* m_field;
    DsIconButton* m_zoomIn;
};

} // namespace vensara
