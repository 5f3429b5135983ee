/*
 * Builds the column of widgets for a collection's songs and swaps its parts as the songs change.
 * Data comes in through rebuild(), which brings the header's count up to date, passes the songs to
 * the list and shows either the list or the empty view. The buttons call straight through to the
 * actions object, which is held by reference and so must outlive the pane.
 */
#include "songs_pane.h"

#include "design_system.h"
#include "ds_form_icons.h"
#include "icon_text_button.h"
#include "library_icons.h"
#include "library_view_actions.h"
#include "song_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vensara {

SongsPane::SongsPane(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_column(new QVBoxLayout(this))
    , m_trailing(new QWidget)
    , m_import(new DsIconButton(libraryIcon(LibraryIcon::download), [this] { m_actions.importSong(); },
                                {.size = 28, .tooltip = QStringLiteral("Import a song package")}))
    , m_add(
          new DsIconButton(dsIcon(DsIconShape::plus), [this] { m_actions.createSong(); },
                           {.kind = DsButtonKind::accent, .size = 28, .tooltip = QStringLiteral("Add song")}))
    , m_list(new SongList(actions))
    , m_empty(new QWidget)
    , m_emptyAdd(new IconTextButton(dsIcon(DsIconShape::plus), QStringLiteral("ADD SONG"),
                                    [this] { m_actions.createSong(); }))
    , m_hint(dsLabel(QStringLiteral("DRAG A NUMBER TO REORDER"), dsFont(10, 500, 0.8), ds::kMutedText)) {
    auto* buttons = new QHBoxLayout(m_trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(m_import);
    buttons->addWidget(m_add);

    auto* empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    auto* none = dsLabel(QStringLiteral("NO SONGS YET"), dsFont(12, 700, 0.96), ds::kSmallText);
    none->setObjectName(QStringLiteral("noSongsYet"));
    empty->addWidget(none, 0, Qt::AlignHCenter);
    empty->addSpacing(14);
    empty->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    empty->addStretch(1);

    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(0, 10, 0, 12);

    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_list, 1);
    m_column->addWidget(m_empty, 1);
    m_column->addWidget(m_hint);
    // Makes the header a first time, so header() is not null before the first rebuild(); with no
    // songs yet the list is hidden and the empty view stands in its place.
    showCount(0);
    m_list->hide();
}

void SongsPane::rebuild(const std::vector<Song>& songs) {
    showCount(songs.size());
    m_list->rebuild(songs);
    m_list->setVisible(!songs.empty());
    m_empty->setVisible(songs.empty());
}

// The header shows its title as it was made, so another number makes another header around the same
// buttons.
void SongsPane::showCount(std::size_t count) {
    // The null check lets the constructor's showCount(0) through although m_count is already 0.
    if (m_header != nullptr && count == m_count) {
        return;
    }
    m_count = count;
    // The new header takes m_trailing over before the old one is deleted; as a child of the old
    // header it would be destroyed with it, and the buttons too.
    auto* header = new DsPanelHeader(QStringLiteral("Songs  /  ") + QString::number(count), m_trailing);
    header->setObjectName(QStringLiteral("songsHeader"));
    if (m_header != nullptr) {
        m_column->removeWidget(m_header);
        m_header->hide();
        // The rebuild may come from the header's own buttons, so the old one goes once their events are done.
        m_header->deleteLater();
    }
    m_header = header;
    // Index 0 puts it above the list, the empty view and the hint, which the constructor has
    // already added.
    m_column->insertWidget(0, header);
    // Moving to another parent hid the buttons.
    m_trailing->show();
}

void SongsPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(ds::kCanvas));
    painter.fillRect(QRectF(0, 0, 1, height()), QColor(0xFF0A0B0D));
}

} // namespace vensara
