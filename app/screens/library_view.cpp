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
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace vensara {

namespace {

constexpr int kErrorWidth = 520;
constexpr int kErrorMargin = 24;

} // namespace

// The failure text, centred and wrapped within a width of its own, and Retry 16 below it.
class LibraryView::ErrorPanel : public QWidget {
public:
    ErrorPanel(QLabel* text, QWidget* retry)
        : m_text(text) {
        m_text->setWordWrap(true);
        m_text->setAlignment(Qt::AlignCenter);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kErrorMargin, kErrorMargin, kErrorMargin, kErrorMargin);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(m_text, 0, Qt::AlignHCenter);
        column->addSpacing(16);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

protected:
    // A wrapped label asks for a width of its own choosing, so the panel gives it one.
    void resizeEvent(QResizeEvent* event) override {
        m_text->setFixedWidth(std::max(0, std::min(kErrorWidth, width() - 2 * kErrorMargin)));
        QWidget::resizeEvent(event);
    }

private:
    QLabel* m_text;
};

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
    , m_errorText(dsLabel(QString(), dsBodyFont(), ds::kBodyText))
    , m_retry(new OutlinedButton(QStringLiteral("Retry"), [actions = &actions] { actions->retry(); }))
    , m_error(new ErrorPanel(m_errorText, m_retry))
    , m_loading(new QWidget)
    , m_spinner(new ProgressSpinner)
    , m_grid(new CollectionsGrid(actions))
    , m_actions(actions) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(ds::kPageBackground));
    setPalette(palette);

    m_errorText->setObjectName(QStringLiteral("loadErrorText"));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(m_spinner, 0, Qt::AlignCenter);

    for (QWidget* content : std::initializer_list<QWidget*>{m_error, m_loading, m_grid}) {
        m_area->add(content);
    }
    m_area->showOnly(m_loading);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_topBar);
    m_column->addWidget(m_area, 1);
}

QWidget* LibraryView::errorPanel() const {
    return m_error;
}

QWidget* LibraryView::contentArea() const {
    return m_area;
}

SongsPane* LibraryView::songsPane() const {
    return m_collection != nullptr ? m_collection->songsPane() : nullptr;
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
        // Made when a collection first shows, so that the start does not wait for a pane nobody sees yet.
        if (m_collection == nullptr) {
            m_collection = new CollectionView(m_actions);
            m_area->add(m_collection);
        }
        m_collection->rebuild(*state.selected, state.songs);
        m_area->showOnly(m_collection);
    }
    if (state.strip) {
        // Made when a song is first loaded, as the songs pane is.
        if (m_strip == nullptr) {
            m_strip = new CurrentStrip(m_actions);
            m_column->addWidget(m_strip);
        }
        m_strip->rebuild(*state.strip);
    }
    if (m_strip != nullptr) {
        m_strip->setVisible(state.strip.has_value());
    }
}

} // namespace vensara
