#include "song_list.h"

#include "library_view_actions.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

constexpr int kScrollFrameMs = 16;
constexpr int kScrollStep = 12;

} // namespace

SongList::SongList(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_handle{[this](SongRow& row, QPointF at) { pressed(row, at); }, [this](QPointF at) { moved(at); },
               [this](QPointF at) { released(at); }}
    , m_scroll(new QScrollArea(this))
    , m_host(new QWidget) {
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_host);
    // The scroll area fills what it holds with the window's colour; the rows stand on the pane's.
    m_host->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_scrollTimer.setInterval(kScrollFrameMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { scrollWhileDragging(); });
}

// Rows are kept by song id, so a rebuild with the same songs makes no widget and one with a song more makes
// one.
void SongList::rebuild(const std::vector<Song>& songs) {
    std::vector<SongRow*> rows;
    rows.reserve(songs.size());
    std::unordered_map<std::string, SongRow*> byId;
    byId.reserve(songs.size());
    for (const Song& song : songs) {
        // Ids are unique in the store; one given twice would show a row twice and leave it behind later.
        if (byId.contains(song.id)) {
            continue;
        }
        SongRow* row = nullptr;
        if (const auto found = m_byId.find(song.id); found != m_byId.end()) {
            row = found->second;
            m_byId.erase(found);
        } else {
            row = new SongRow(m_actions, song.id, m_handle, m_host);
            row->show();
        }
        row->setSong(song);
        row->setIndex(static_cast<int>(rows.size()));
        byId.emplace(song.id, row);
        rows.push_back(row);
    }
    // The rebuild may come from one of the rows that went (its menu, its number), so they go once their
    // events are done.
    for (auto& [id, row] : m_byId) {
        if (row == m_held) {
            m_held = nullptr;
            endDrag();
        }
        row->hide();
        row->deleteLater();
    }
    m_rows = std::move(rows);
    m_byId = std::move(byId);
    if (m_held != nullptr) {
        m_from = static_cast<int>(std::find(m_rows.begin(), m_rows.end(), m_held.data()) - m_rows.begin());
    }
    placeRows();
}

void SongList::pressed(SongRow& row, QPointF global) {
    m_held = &row;
    m_dragging = false;
    m_pressedAt = global;
    m_pointer = global;
    m_grab = m_host->mapFromGlobal(global).y() - row.y();
    m_from = static_cast<int>(std::find(m_rows.begin(), m_rows.end(), &row) - m_rows.begin());
}

void SongList::moved(QPointF global) {
    if (m_held == nullptr) {
        return;
    }
    m_pointer = global;
    if (!m_dragging) {
        if ((global - m_pressedAt).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        m_dragging = true;
        m_held->setLifted(true);
        m_held->raise();
        m_scrollTimer.start();
    }
    placeRows();
}

// A drop where the row started changes nothing; a press and release on the number without a drag is a tap
// on the row.
void SongList::released(QPointF global) {
    if (m_held == nullptr) {
        return;
    }
    m_pointer = global;
    if (!m_dragging) {
        const std::string id = m_held->id();
        endDrag();
        m_actions.openSong(id);
        return;
    }
    const int from = m_from;
    const int to = dropIndex();
    endDrag();
    if (from == to) {
        placeRows();
        return;
    }
    // The list shows the move at once; the screen's rebuild then confirms it, or puts the row back when the
    // library refuses it.
    SongRow* row = m_rows[static_cast<std::size_t>(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, row);
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
        m_rows[static_cast<std::size_t>(i)]->setIndex(i);
    }
    placeRows();
    m_actions.reorderSongs(from, to);
}

void SongList::endDrag() {
    if (m_held != nullptr) {
        m_held->setLifted(false);
    }
    m_held = nullptr;
    m_dragging = false;
    m_from = -1;
    m_scrollTimer.stop();
}

double SongList::draggedTop() const {
    const double lowest = std::max(0, static_cast<int>(m_rows.size()) - 1) * SongRow::kHeight;
    return std::clamp(m_host->mapFromGlobal(m_pointer).y() - m_grab, 0.0, lowest);
}

int SongList::dropIndex() const {
    const int last = std::max(0, static_cast<int>(m_rows.size()) - 1);
    return std::clamp(static_cast<int>(std::lround(draggedTop() / SongRow::kHeight)), 0, last);
}

// While a row is dragged, the others stand as they will after the drop: those between its old place and
// the one it hovers over move one place towards the old one.
void SongList::placeRows() {
    const int width = m_scroll->viewport()->width();
    const int count = static_cast<int>(m_rows.size());
    m_host->resize(width, count * SongRow::kHeight);
    const bool dragging = m_dragging && m_from >= 0 && m_from < count;
    const int to = dragging ? dropIndex() : -1;
    for (int i = 0; i < count; ++i) {
        SongRow* row = m_rows[static_cast<std::size_t>(i)];
        int place = i;
        if (dragging) {
            if (i == m_from) {
                row->setGeometry(0, static_cast<int>(std::lround(draggedTop())), width, SongRow::kHeight);
                continue;
            }
            const int without = i < m_from ? i : i - 1;
            place = without < to ? without : without + 1;
        }
        row->setGeometry(0, place * SongRow::kHeight, width, SongRow::kHeight);
    }
}

void SongList::scrollWhileDragging() {
    if (!m_dragging) {
        m_scrollTimer.stop();
        return;
    }
    const QWidget* viewport = m_scroll->viewport();
    const double y = viewport->mapFromGlobal(m_pointer).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    int step = 0;
    if (y < kScrollEdge) {
        step = -kScrollStep;
    } else if (y > viewport->height() - kScrollEdge) {
        step = kScrollStep;
    }
    if (step != 0 && bar->value() != std::clamp(bar->value() + step, bar->minimum(), bar->maximum())) {
        bar->setValue(bar->value() + step);
        placeRows();
    }
}

void SongList::resizeEvent(QResizeEvent* event) {
    m_scroll->setGeometry(rect());
    QWidget::resizeEvent(event);
}

bool SongList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        placeRows();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vensara
