// The Routing page: a matrix of each output's outlets against the sound sources, marking where each source
// plays and sending it to the outlet tapped.
#include "audio_engine.h"
#include "design_theme.h"
#include "ds_containers.h"
#include "settings_pages.h"
#include "settings_routing.h"
#include "settings_session.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <vector>

namespace vensara {

namespace {

// The cells are child widgets and the headings are painted, and both take their place from these
// constants. Column n starts at 124 + 30n, so the third column's left edge is at 184.
constexpr int kCell = 30;
constexpr int kRowTitleWidth = 124;
constexpr int kDeviceLabelHeight = 96;
constexpr int kOutletLabelHeight = 20;
// 96 + 20 = 116, so the first row of cells starts at y 116 and the second at 146.
constexpr int kHeaderHeight = kDeviceLabelHeight + kOutletLabelHeight;
constexpr double kMarkDiameter = 13;

// Looked up at each paint, so a palette change in the session shows at the next repaint without
// new cells.
QColor sourceColour(const SettingsSession& session, AudioSource source) {
    return shownColour(session.fields().palette.of(settingsWord(source)));
}

// One outlet for one source: marked where the source plays, and otherwise sending it there when tapped.
class RouteCell : public QWidget {
public:
    // The mark is fixed for the cell's life. A changed route shows because RoutingView::redraw()
    // builds new cells, not because this one is updated.
    RouteCell(SettingsPageContext& context, AudioSource source, AudioRoute route, bool marked,
              QWidget* parent)
        : QWidget(parent)
        , m_context(context)
        , m_source(source)
        , m_route(std::move(route))
        , m_marked(marked) {
        // Built from m_route and not from the parameter, which has already been moved from.
        setObjectName(
            QString::fromStdString("route-" + std::string(settingsWord(source)) + "-" + m_route.encode()));
        setFixedSize(kCell, kCell);
        if (!m_marked) {
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(ds::kFieldFill));
        // The inset of 2 px on each side leaves a 26 px square, so neighbouring fills stand 4 px
        // apart.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
        const QPointF centre = QRectF(rect()).center();
        // A source's own outlet gets a solid dot 13 px across in its colour; the others get a thin
        // muted ring of radius 5.5.
        if (m_marked) {
            painter.setBrush(sourceColour(m_context.session, m_source));
            painter.drawEllipse(centre, kMarkDiameter / 2, kMarkDiameter / 2);
        } else {
            painter.setPen(QPen(QColor(ds::kMutedText), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, kMarkDiameter / 2 - 1, kMarkDiameter / 2 - 1);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that was pressed even when the pointer has moved off
        // it, so dragging away before letting go cancels the tap. The marked cell does nothing,
        // since its source plays there already.
        if (m_marked || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
            return;
        }
        // The route has to be in the session before changed() runs, because that redraws the page
        // from the session and replaces the grid this cell belongs to.
        m_context.session.send(m_source, m_route);
        m_context.changed();
    }

private:
    SettingsPageContext& m_context;
    AudioSource m_source;
    AudioRoute m_route;
    bool m_marked;
};

// The header of device labels and outlet labels, the rows' titles, and the cells under them.
class RoutingGrid : public QWidget {
public:
    // Walks outputs, then their outlets, then the sources, with one column count running across
    // all outputs. Outputs with 2 and 4 outlets get first columns 0 and 2, and the grid becomes
    // 124 + 6 * 30 = 304 px wide.
    RoutingGrid(SettingsPageContext& context, const std::vector<AudioDevice>& outputs,
                const AudioDevice* main)
        : m_session(context.session) {
        int column = 0;
        for (const AudioDevice& device : outputs) {
            const std::vector<Outlet> outlets = outletsFor(device.id, device.channels);
            // Recorded before the loop below moves `column` on, so it still names the output's
            // first column.
            m_devices.push_back(
                {QString::fromStdString(device.label), column, static_cast<int>(outlets.size())});
            for (const Outlet& outlet : outlets) {
                m_outlets.push_back(QString::fromStdString(outlet.label));
                int row = 0;
                for (const AudioSource source : kAudioSources) {
                    // Worked out here and handed to the cell, so the grid is right only for the
                    // routing and the main output of the moment it is built.
                    const bool marked =
                        outlet.route == whereItPlays(context.session.fields().routing.at(source), main);
                    auto* cell = new RouteCell(context, source, outlet.route, marked, this);
                    // No layout is involved: paintEvent() repeats this arithmetic for the
                    // headings, and the two must change together or the labels drift off their
                    // cells.
                    cell->move(kRowTitleWidth + column * kCell, kHeaderHeight + row * kCell);
                    ++row;
                }
                ++column;
            }
        }
        // The scroll area does not resize its widget, so this size alone sets how far the matrix
        // scrolls.
        setFixedSize(kRowTitleWidth + column * kCell,
                     kHeaderHeight + static_cast<int>(std::size(kAudioSources)) * kCell);
    }

protected:
    // Paints only the headings and the dividers; the cells are children and paint themselves on
    // top.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(dsSmallBodyFont());
        const QFontMetricsF metrics(painter.font());
        for (const Device& device : m_devices) {
            const double left = kRowTitleWidth + device.firstColumn * kCell;
            painter.setPen(QColor(ds::kDivider));
            // The half pixel puts a one-pixel line on the centre of its pixels, so antialiasing
            // does not smear it over two.
            painter.drawLine(QPointF(left + 0.5, 4), QPointF(left + 0.5, height()));
            // Bottom to top, on one line over the device's columns.
            painter.save();
            // Moves the origin to the middle of the output's columns, 4 px above the outlet
            // labels, and turns the x axis to point up. For two columns starting at column 0 that
            // is x 124 + 30 = 154 and y 92; the 88 px of room then end 4 px below the top.
            painter.translate(left + device.columns * kCell / 2.0, kDeviceLabelHeight - 4);
            painter.rotate(-90);
            const double room = kDeviceLabelHeight - 8;
            painter.setPen(QColor(ds::kBodyText));
            // The rectangle straddles the turned axis by half a line each way, which centres the
            // text over the columns. A label longer than the room ends in an ellipsis instead of
            // running out of the header.
            painter.drawText(QRectF(0, -metrics.height() / 2, room, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(device.label, Qt::ElideRight, room));
            painter.restore();
        }
        painter.setPen(QColor(ds::kSmallText));
        for (int column = 0; column < static_cast<int>(m_outlets.size()); ++column) {
            painter.drawText(
                QRectF(kRowTitleWidth + column * kCell, kDeviceLabelHeight, kCell, kOutletLabelHeight),
                Qt::AlignCenter, m_outlets[static_cast<std::size_t>(column)]);
        }
        painter.setFont(dsBodyFont());
        int row = 0;
        for (const AudioSource source : kAudioSources) {
            painter.setPen(sourceColour(m_session, source));
            // Stops 8 px short of the first column, so a title does not touch the cells.
            painter.drawText(QRectF(0, kHeaderHeight + row * kCell, kRowTitleWidth - 8, kCell),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(label(source)));
            ++row;
        }
    }

private:
    struct Device {
        QString label;
        int firstColumn;
        int columns;
    };

    // Held for the source colours, which are read while painting, so the session has to outlive
    // the grid.
    const SettingsSession& m_session;
    std::vector<Device> m_devices;
    std::vector<QString> m_outlets;
};

// The matrix over the controller's outputs as they are at each redraw, or the note that there are none.
class RoutingView : public QWidget {
public:
    // Creates both the note and the scroll area, and leaves it to redraw() to show just one of
    // them.
    explicit RoutingView(SettingsPageContext& context)
        : m_context(context)
        , m_none(dsLabel(
              QStringLiteral("No outputs to send anything to. Open a song, or check the audio devices "
                             "in I/O."),
              dsBodyFont(), ds::kBodyText))
        , m_scroll(new QScrollArea) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_none->setWordWrap(true);
        layout->addWidget(m_none);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        // The bar stays on so that its height can be a fixed part of the view's height in
        // redraw(). The vertical bar is off because the area is made as tall as the grid; up and
        // down, the surrounding page scrolls.
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        layout->addWidget(m_scroll);
        redraw();
    }

    void redraw() {
        const std::vector<AudioDevice>& outputs = m_context.engine.outputs();
        m_none->setVisible(outputs.empty());
        m_scroll->setVisible(!outputs.empty());
        // An earlier grid stays in the hidden scroll area and is replaced once there are outputs
        // again.
        if (outputs.empty()) {
            return;
        }
        // Read before the old grid is taken out, so that a tap far to the right does not throw the
        // view back to the first column.
        const int scrolled = m_scroll->horizontalScrollBar()->value();
        // The cell being tapped is still handling its event: the old grid goes once that has returned.
        if (QWidget* old = m_scroll->takeWidget()) {
            old->deleteLater();
        }
        auto* grid = new RoutingGrid(m_context, outputs, mainDevice(outputs, m_context.engine.outputId()));
        m_scroll->setWidget(grid);
        // Has to follow setWidget(), which turns the background fill on.
        grid->setAutoFillBackground(false);
        m_scroll->setFixedHeight(grid->height() + m_scroll->horizontalScrollBar()->sizeHint().height());
        // Set last, when the new grid has given the bar its range; a value beyond a narrower
        // grid's range is clamped to its end.
        m_scroll->horizontalScrollBar()->setValue(scrolled);
    }

private:
    SettingsPageContext& m_context;
    QLabel* m_none;
    QScrollArea* m_scroll;
};

} // namespace

QWidget* routingPage(SettingsPageContext& context) {
    auto* view = new RoutingView(context);
    // The list keeps a bare pointer to the view, so it must not be run once the page has been
    // deleted.
    context.redraws.push_back([view] { view->redraw(); });
    return settingsPage(
        {new DsSection(QStringLiteral("Outputs"), view,
                       QStringLiteral("Where each kind of sound leaves the machine. One output each: "
                                      "a source sent to two places at once is two voices on two "
                                      "clocks. A source nobody has moved is marked where it already "
                                      "plays \u2014 the output chosen in Audio/MIDI \u2014 and stays "
                                      "with it if that changes."))});
}

} // namespace vensara
