// The drawn readouts and marks: the lamp, the seven-segment display, the brand mark and the knob face.
#pragma once

#include "design_theme.h"
#include "ds_paint.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace vensara {

class BrandArtwork;

class DsLed : public QWidget {
    Q_OBJECT
public:
    explicit DsLed(QColor colour, bool lit = false, int size = 8, QWidget* parent = nullptr);
    void setLit(bool lit);
    void setColour(const QColor& colour);
    bool isLit() const { return m_lit; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyGlow();

    QColor m_colour;
    bool m_lit;
    QPointer<DsShadow> m_glow;
    DsPixmapCache m_cache;
};

class DsLcd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 186;
    static constexpr int kHeight = 40;
    static inline const QString kGhostText = QStringLiteral("88:88.888");

    DsLcd(QString main, QString upper, QString lower, QWidget* parent = nullptr);
    void setTexts(const QString& main, const QString& upper, const QString& lower);
    QString mainText() const { return m_main; }
    // The scales that fit each side into its room (never above 1): the small texts take their width, up to
    // half, and the main text the rest.
    double mainScale() const;
    double smallScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFace(QPainter& painter) const;
    double smallWidth() const;

    QString m_main;
    QString m_upper;
    QString m_lower;
    DsPixmapCache m_cache;
};

// The brand artwork, scaled to fit its square and centred.
class DsMark : public QWidget {
    Q_OBJECT
public:
    explicit DsMark(int size = 24, QWidget* parent = nullptr);
    ~DsMark() override;
    // Whether the brand mark's file could be read.
    bool isLoaded() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<BrandArtwork> m_artwork;
    DsPixmapCache m_cache;
};

class DsWordmark : public DsMark {
    Q_OBJECT
public:
    explicit DsWordmark(QWidget* parent = nullptr)
        : DsMark(24, parent) {}
};

// Paints the knob face into a square.
void paintKnobFace(QPainter& painter, const QRectF& square, double value, const QColor& needle);

class DsKnobFace : public QWidget {
    Q_OBJECT
public:
    DsKnobFace(double value, int size, QColor needle = QColor(ds::kNeedle), QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value;
    QColor m_needle;
    DsPixmapCache m_cache;
};

} // namespace vensara
