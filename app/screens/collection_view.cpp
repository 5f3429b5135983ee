/*
 * Shows one collection as a songs pane with an optional summary beside it. rebuild() changes only
 * the contents and arrange() only the places, so either can run without the other. The view has no
 * layout of its own: arrange() sets both children's geometry, once at construction and again on
 * every resize.
 */
#include "collection_view.h"

#include "design_system.h"
#include "library_texts.h"
#include "songs_pane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vensara {

QString collectionSummaryText(const Setlist& setlist) {
    return QString::number(setlist.count) + QStringLiteral(" SONGS  ·  ") +
           QString::fromStdString(durationLabel(setlist.duration));
}

CollectionView::CollectionView(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_pane(new SongsPane(actions, this))
    , m_summary(new QWidget(this))
    , m_name(dsLabel(QString(), dsFont(34, 800), ds::kTitleText))
    , m_count(dsLabel(QString(), dsFont(11, 700, 1.1), ds::kPrimary)) {
    m_name->setObjectName(QStringLiteral("summaryName"));
    m_count->setObjectName(QStringLiteral("summaryCount"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_count->setAlignment(Qt::AlignCenter);
    auto* hint = dsLabel(QStringLiteral("Select a song to open its timeline."), dsBodyFont(), ds::kMutedText);
    hint->setObjectName(QStringLiteral("summaryHint"));
    hint->setAlignment(Qt::AlignCenter);
    // The labels were made without a parent; adding them to this layout makes them children of
    // m_summary, so they are hidden and deleted with it.
    auto* column = new QVBoxLayout(m_summary);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_name);
    column->addSpacing(12);
    column->addWidget(m_count);
    column->addSpacing(10);
    column->addWidget(hint);
    column->addStretch(1);
    arrange();
}

void CollectionView::rebuild(const Setlist& setlist, const std::vector<Song>& songs) {
    m_name->setText(QString::fromStdString(setlist.name));
    m_count->setText(collectionSummaryText(setlist));
    m_pane->rebuild(songs);
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    arrange();
    QWidget::resizeEvent(event);
}

void CollectionView::arrange() {
    // At a width of 760 the summary and the pane get 380 each, and any further width goes to the
    // summary. At 759 the summary is hidden and the pane fills the view.
    m_wide = width() >= kWideWidth;
    m_summary->setVisible(m_wide);
    if (m_wide) {
        m_summary->setGeometry(0, 0, width() - kPaneWidth, height());
        m_pane->setGeometry(width() - kPaneWidth, 0, kPaneWidth, height());
    } else {
        m_pane->setGeometry(rect());
    }
}

} // namespace vensara
