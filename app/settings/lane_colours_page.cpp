// The User Interface page: a row per lane family with the family's title in its colour and the swatches to
// choose that colour from.
#include "design_theme.h"
#include "ds_containers.h"
#include "settings_pages.h"
#include "settings_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace vensara {

namespace {

// Written as 0xRRGGBB and shown left to right in this order. A family whose colour is not listed
// here has no outlined swatch.
constexpr std::array<std::uint32_t, 10> kSwatches{0xffbf47, 0xf5a524, 0xff8fb1, 0xff665f, 0x83d17e,
                                                  0x70b7ff, 0x67e7e1, 0xb28cff, 0xffd96a, 0x85919e};
constexpr int kSwatchSide = 20;
constexpr int kTitleWidth = 120;

// One colour to tap; the family's current colour wears a light outline.
class Swatch : public QWidget {
public:
    Swatch(SettingsPageContext& context, std::string family, Colour colour)
        : m_context(context)
        , m_family(std::move(family))
        , m_colour(colour) {
        setObjectName(QString::fromStdString("lane-colour-" + m_family + "-" + encodeColour(colour)));
        setFixedSize(kSwatchSide, kSwatchSide);
        setCursor(Qt::PointingHandCursor);
    }

    // Read from the session on each call rather than stored, so a repaint is enough to move the
    // outline after a change.
    bool isCurrent() const { return m_context.session.fields().palette.of(m_family) == m_colour; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool current = isCurrent();
        // A pen is centred on its path, so insetting by half its width (1 for the 2 wide pen, 0.5
        // for the 1 wide) keeps the whole outline inside the 20 pixel square.
        const double inset = current ? 1 : 0.5;
        painter.setPen(QPen(QColor(current ? ds::kTitleText : ds::kFieldBorder), current ? 2 : 1));
        painter.setBrush(shownColour(m_colour));
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Dragging off the swatch before letting go cancels the choice.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The session takes the colour before changed() runs, so anything that call refreshes
            // reads the new palette.
            m_context.session.setLaneColour(m_family, m_colour);
            m_context.changed();
        }
    }

private:
    // Held by reference, so the context must outlive the swatch.
    SettingsPageContext& m_context;
    std::string m_family;
    Colour m_colour;
};

QWidget* familyRow(SettingsPageContext& context, const TimelineLane& family) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* title = dsLabel(QString::fromStdString(family.name), dsBodyFont(), ds::kBodyText);
    // The same width in each row lines the swatches up in columns.
    title->setFixedWidth(kTitleWidth);
    layout->addWidget(title);
    QList<QWidget*> swatches;
    for (const std::uint32_t rgb : kSwatches) {
        auto* swatch = new Swatch(context, family.id, Colour::fromRgb(rgb));
        layout->addWidget(swatch);
        swatches << swatch;
    }
    layout->addStretch(1);
    // This outlives the function in context.redraws, so the pointers and the id are captured by
    // value. The row must still exist whenever it runs.
    const auto redraw = [&context, title, swatches, id = family.id] {
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, shownColour(context.session.fields().palette.of(id)));
        title->setPalette(palette);
        // The whole row repaints because one swatch gains the outline while another loses it.
        for (QWidget* swatch : swatches) {
            swatch->update();
        }
    };
    // Replaces the body text colour the label was made with, before the first change.
    redraw();
    context.redraws.push_back(redraw);
    return row;
}

} // namespace

QWidget* userInterfacePage(SettingsPageContext& context) {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The families in their order, each titled as its lane is named in a new song.
    for (const TimelineLane& lane : defaultLanes()) {
        // Only a lane that is its own section gets a row; one that belongs to another lane's
        // section is skipped.
        if (laneSection(lane.id) == lane.id) {
            layout->addWidget(familyRow(context, lane));
        }
    }
    return settingsPage(
        {new DsSection(QStringLiteral("Lanes"), rows,
                       QStringLiteral("The colour a kind of lane is drawn in: its name down the "
                                      "side, and everything on its track. A sublane takes its group "
                                      "colour."))});
}

} // namespace vensara
