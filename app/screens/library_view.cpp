#include "library_view.h"

#include "collection_view.h"
#include "collections_grid.h"
#include "current_strip.h"
#include "design_system.h"
#include "library_top_bar.h"
#include "library_view_actions.h"
#include "outlined_button.h"
#include "progress_spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vensara {

namespace {

constexpr int kErrorWidth = 520;

} // namespace

// The room between the top bar and the strip: each content fills all of it, and one shows at a time.
class LibraryView::ContentArea : public QWidget {
public:
    void add(QWidget* content) {
        content->setParent(this);
        content->hide();
        content->setGeometry(rect());
    }
    void showOnly(QWidget* content) {
        // Shown first, so that the focus does not fall back to the window on the way.
        content->show();
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && widget != content) {
                widget->hide();
            }
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children()) {
            if (auto* widget = qobject_cast<QWidget*>(child)) {
                widget->setGeometry(rect());
            }
        }
    }
};

LibraryView::LibraryView(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_topBar(new LibraryTopBar(actions))
    , m_area(new ContentArea)
    , m_error(new QWidget)
    , m_errorText(dsLabel(QString(), dsBodyFont(), ds::kBodyText))
    , m_retry(new OutlinedButton(QStringLiteral("Retry"), [actions = &actions] { actions->retry(); }))
    , m_loading(new QWidget)
    , m_spinner(new ProgressSpinner)
    , m_grid(new CollectionsGrid(actions))
    , m_collection(new CollectionView(actions))
    , m_strip(new CurrentStrip(actions)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(ds::kPageBackground));
    setPalette(palette);

    m_errorText->setObjectName(QStringLiteral("loadErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setMaximumWidth(kErrorWidth);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* error = new QVBoxLayout(m_error);
    error->setContentsMargins(24, 24, 24, 24);
    error->setSpacing(0);
    error->addStretch(1);
    error->addWidget(m_errorText, 0, Qt::AlignHCenter);
    error->addSpacing(16);
    error->addWidget(m_retry, 0, Qt::AlignHCenter);
    error->addStretch(1);

    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(m_spinner, 0, Qt::AlignCenter);

    for (QWidget* content :
         {m_error, m_loading, static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_collection)}) {
        m_area->add(content);
    }
    m_area->showOnly(m_loading);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    column->addWidget(m_area, 1);
    column->addWidget(m_strip);
    m_strip->hide();
}

QWidget* LibraryView::contentArea() const {
    return m_area;
}

SongsPane* LibraryView::songsPane() const {
    return m_collection->songsPane();
}

// Only what shows is brought up to date; the other contents keep their widgets for when they show again.
void LibraryView::rebuild(const LibraryViewState& state) {
    m_topBar->rebuild(state);
    if (state.loadError) {
        m_content = Content::loadError;
        m_errorText->setText(QString::fromStdString(*state.loadError));
        m_area->showOnly(m_error);
    } else if (state.loading) {
        m_content = Content::loading;
        m_area->showOnly(m_loading);
    } else if (!state.selected) {
        m_content = Content::collections;
        m_grid->rebuild(state.setlists);
        m_area->showOnly(m_grid);
    } else {
        m_content = Content::songs;
        m_collection->rebuild(*state.selected, state.songs);
        m_area->showOnly(m_collection);
    }
    if (state.strip) {
        m_strip->rebuild(*state.strip);
    }
    m_strip->setVisible(state.strip.has_value());
}

} // namespace vensara
