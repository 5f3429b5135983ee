// The library view as drawn from its state: which control calls which action, the texts of tiles and rows,
// the wide layout's breakpoint, reordering by a row's number, and pictures of its states written to the build
// tree for people to look at.
#include "collection_tile.h"
#include "collection_view.h"
#include "collections_grid.h"
#include "current_strip.h"
#include "design_system.h"
#include "elided_text.h"
#include "library_notices.h"
#include "library_top_bar.h"
#include "library_view.h"
#include "library_view_actions.h"
#include "options_menu_button.h"
#include "outlined_button.h"
#include "progress_spinner.h"
#include "song_list.h"
#include "song_row.h"
#include "songs_pane.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vensara {
namespace {

// Builds the library view from hand-made states, then checks what it shows and which action a
// press reaches. The state helpers build on one another: songsState adds its songs up into a
// setlist and selects it, so a test gives just songs and perhaps a strip. The fixture holds one
// shown view wired to RecordingActions, whose list of calls is compared after mouse events are
// sent to the widgets. A state goes in through build, which also settles the layout, so geometry
// may be read straight after it. Two tests save pictures as well.
struct RecordingActions final : LibraryViewActions {
    // One string per call: the method's name, then its arguments parted by spaces. Comparing the
    // whole list catches a missing, extra or repeated call alike. It grows until a test clears it.
    std::vector<std::string> calls;

    void showCollections() override { calls.push_back("showCollections"); }
    void toggleFullscreen() override { calls.push_back("toggleFullscreen"); }
    void openSettings() override { calls.push_back("openSettings"); }
    void retry() override { calls.push_back("retry"); }
    void openCollection(const std::string& id) override { calls.push_back("openCollection " + id); }
    void createSetlist() override { calls.push_back("createSetlist"); }
    void setlistAction(const std::string& id, const std::string& action) override {
        calls.push_back("setlistAction " + id + " " + action);
    }
    void importSong() override { calls.push_back("importSong"); }
    void createSong() override { calls.push_back("createSong"); }
    void openSong(const std::string& id) override { calls.push_back("openSong " + id); }
    void songAction(const std::string& id, const std::string& action) override {
        calls.push_back("songAction " + id + " " + action);
    }
    // Both numbers are zero-based places, and the second is where the row ends up: "reorderSongs 0
    // 2" turns a, b, c, d into b, c, a, d.
    void reorderSongs(int from, int to) override {
        calls.push_back("reorderSongs " + std::to_string(from) + " " + std::to_string(to));
    }
    void showPage() override { calls.push_back("showPage"); }
    void play() override { calls.push_back("play"); }
    void stop() override { calls.push_back("stop"); }
};

// Count and duration are given outright, not worked out from songs, so tile tests can state totals
// with no songs behind them.
Setlist setlist(std::string id, std::string name, std::int64_t count = 0, Ms duration = 0) {
    return {.id = std::move(id), .name = std::move(name), .count = count, .duration = duration};
}

// The setlist id is the one songsState gives its collection. The default length of 185000 ms shows
// as 3:05.
Song song(std::string id, std::string name, Ms duration = 185000, int bpm = 120) {
    Song result;
    result.id = std::move(id);
    result.setlistId = "s1";
    result.name = std::move(name);
    result.duration = duration;
    result.bpm = bpm;
    return result;
}

LibraryViewState collectionsState(std::vector<Setlist> setlists) {
    LibraryViewState state;
    // Set here so that the lists show whatever the state's default is; with nothing selected, the
    // view shows the grid of collections.
    state.loading = false;
    state.setlists = std::move(setlists);
    return state;
}

LibraryViewState songsState(std::vector<Song> songs, std::optional<LibraryStripState> strip = std::nullopt) {
    Ms total = 0;
    for (const Song& each : songs) {
        total += each.duration;
    }
    // The count and the total have to be taken before songs is moved into the state below;
    // afterwards its size could no longer be relied on.
    LibraryViewState state =
        collectionsState({setlist("s1", "Friday Set", static_cast<std::int64_t>(songs.size()), total)});
    // A copy of the list's entry: a test can change the selected collection without touching the
    // one in setlists.
    state.selected = state.setlists.front();
    state.songs = std::move(songs);
    state.strip = std::move(strip);
    return state;
}

std::vector<Song> fourSongs() {
    return {song("a", "Opening Night"), song("b", "Blue Hour", 241000, 96),
            song("c", "Night Drive", 200500, 128), song("d", "Encore", 95000, 140)};
}

LibraryStripState strip(bool playing, bool pageExists = true) {
    return {.songName = "Night Drive", .playing = playing, .pageExists = pageExists};
}

// A press, move or release sent to the widget, at a point given globally: a held button's widget keeps the
// pointer however far it goes, as the number that drags a row does.
void sendMouse(QWidget& widget, QEvent::Type type, QPointF global) {
    // Worked out anew for each event, because a dragged row carries its number along: the same
    // global point falls elsewhere in the widget once the row has moved.
    const QPointF local = widget.mapFromGlobal(global);
    // Follows Qt's convention for mouse events: a move names no causing button but lists the held
    // one, while a release names its button and no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    // Delivered before the call returns, so the next line of a test can check what the event did,
    // and the event can live on the stack.
    QApplication::sendEvent(&widget, &event);
}

// Drags take this once, before the press, and add offsets to it. Asked again during a drag it
// would give another point, since the number moves with its row.
QPointF centreOf(const QWidget& widget) {
    return widget.mapToGlobal(QPointF(widget.rect().center()));
}

// The optional point is in the widget's own coordinates. A null widget records a failure and ends
// this helper, not the test that called it.
void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.value_or(widget->rect().center()));
}

// Opens the button's menu and clicks the item.
void choose(OptionsMenuButton* button, const QString& item) {
    click(button);
    // Asked for after the click, since it is the click that opens the menu.
    QMenu* menu = button->openMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == item) {
            // Clicks where the item is drawn instead of triggering the action, so the item has to
            // be laid out and take the mouse. The text must match to the character, the ellipsis
            // of "Export song…" included. The loop is left at once, as the click may close the
            // menu it walks over.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no item " << item.toStdString();
}

// A button without a tooltip control reads as an empty string, so a comparison with the expected
// text fails instead of following a null pointer.
QString tooltipOf(DsButton* button) {
    return button->toolTipControl() != nullptr ? button->toolTipControl()->text() : QString();
}

struct LibraryViewTest : testing::Test {
    // Must stay above the view: members are built in order and destroyed in reverse, so the
    // recorder is there before the view that takes it and goes after it.
    RecordingActions actions;
    LibraryView view{actions};

    // A width of 1000 lies above the 760 breakpoint, so tests start in the wide layout unless they
    // resize. The view has to be shown, because Qt's isVisible is false for a child whose window
    // is hidden.
    LibraryViewTest() {
        view.resize(1000, 680);
        view.show();
    }

    void build(const LibraryViewState& state) {
        view.rebuild(state);
        settle();
    }

    // The first pass handles layout requests the rebuild posted, activate lays out at once
    // whatever is still stale, and the second pass handles events that this layout caused in turn.
    // Leaving a step out could let a test read sizes from before the rebuild.
    void settle() {
        QApplication::processEvents();
        view.layout()->activate();
        QApplication::processEvents();
    }

    SongList& list() { return *view.songsPane()->list(); }
    // The index is a place in the list's current order, which changes when a drag is released, not
    // while it goes on. So row(0) is still the dragged row in mid-drag and another row afterwards.
    SongRow& row(int index) { return *list().rows().at(static_cast<std::size_t>(index)); }

    std::vector<std::string> order() {
        std::vector<std::string> ids;
        for (SongRow* each : list().rows()) {
            ids.push_back(each->id());
        }
        return ids;
    }

    // Settles again because a caller may have added something, such as a notice, since its last
    // build. A picture that cannot be written fails the test, so the directory has to exist.
    void screenshot(const QString& name) {
        settle();
        EXPECT_TRUE(view.grab().toImage().save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + name +
                                               QStringLiteral(".png")));
    }
};

TEST_F(LibraryViewTest, EachControlCallsItsAction) {
    // The error alone is enough to bring up the panel with Retry, as it goes before anything else
    // the view could show.
    LibraryViewState error;
    error.loadError = "Could not open the local library. Bad state: locked";
    const LibraryViewState collections =
        collectionsState({setlist("s1", "Friday Set", 2, 300000), setlist("s2", "Acoustic", 1, 185000)});
    const LibraryViewState songs = songsState(fourSongs(), strip(false));
    // A collection without songs offers a second add button in the middle of the pane, separate
    // from the header's but calling the same createSong.
    LibraryViewState empty = songsState({});

    // The state is pointed to, so the locals above have to outlive the cases. The press is a
    // function because widgets must be looked up after the case's own build, which may have
    // replaced them.
    struct Case {
        const char* control;
        const LibraryViewState* state;
        std::function<void(LibraryView&)> press;
        std::string call;
    };
    const auto tile = [](LibraryView& v, int i) {
        return v.collectionsGrid()->tiles().at(static_cast<std::size_t>(i));
    };
    const auto songRow = [](LibraryView& v, int i) {
        return v.songsPane()->list()->rows().at(static_cast<std::size_t>(i));
    };
    // Several cases reach one action by different ways: a tile's middle and a point near its
    // corner, or a row and its number, which opens the song when pressed without being dragged.
    // The strip's name and caption are clicked through the song area around them, at the place
    // where each label lies.
    const std::vector<Case> cases = {
        {"back", &songs, [](LibraryView& v) { click(v.topBar()->backButton()); }, "showCollections"},
        {"full screen", &collections, [](LibraryView& v) { click(v.topBar()->fullscreenButton()); },
         "toggleFullscreen"},
        {"settings", &collections, [](LibraryView& v) { click(v.topBar()->settingsButton()); },
         "openSettings"},
        {"retry", &error, [](LibraryView& v) { click(v.retryButton()); }, "retry"},
        {"tile", &collections, [&](LibraryView& v) { click(tile(v, 1)); }, "openCollection s2"},
        {"tile near its corner", &collections, [&](LibraryView& v) { click(tile(v, 0), QPoint(6, 6)); },
         "openCollection s1"},
        {"tile rename", &collections, [&](LibraryView& v) { choose(tile(v, 0)->menuButton(), "Rename"); },
         "setlistAction s1 rename"},
        {"tile delete", &collections, [&](LibraryView& v) { choose(tile(v, 1)->menuButton(), "Delete"); },
         "setlistAction s2 delete"},
        {"create tile", &collections, [](LibraryView& v) { click(v.collectionsGrid()->createTile()); },
         "createSetlist"},
        {"import", &songs, [](LibraryView& v) { click(v.songsPane()->importButton()); }, "importSong"},
        {"add", &songs, [](LibraryView& v) { click(v.songsPane()->addButton()); }, "createSong"},
        {"add the first", &empty, [](LibraryView& v) { click(v.songsPane()->emptyAddButton()); },
         "createSong"},
        {"row", &songs, [&](LibraryView& v) { click(songRow(v, 1)); }, "openSong b"},
        {"row's number", &songs, [&](LibraryView& v) { click(songRow(v, 2)->numberHandle()); }, "openSong c"},
        {"row rename", &songs, [&](LibraryView& v) { choose(songRow(v, 0)->menuButton(), "Rename"); },
         "songAction a rename"},
        {"row export", &songs, [&](LibraryView& v) { choose(songRow(v, 1)->menuButton(), "Export song…"); },
         "songAction b export"},
        {"row delete", &songs, [&](LibraryView& v) { choose(songRow(v, 3)->menuButton(), "Delete"); },
         "songAction d delete"},
        {"strip's name", &songs,
         [](LibraryView& v) { click(v.strip()->songArea(), v.strip()->nameLabel()->geometry().center()); },
         "showPage"},
        {"strip's caption", &songs,
         [](LibraryView& v) { click(v.strip()->songArea(), v.strip()->caption()->geometry().center()); },
         "showPage"},
        {"play", &songs, [](LibraryView& v) { click(v.strip()->playButton()); }, "play"},
        {"stop", &songs, [](LibraryView& v) { click(v.strip()->stopButton()); }, "stop"},
        {"return to timeline", &songs, [](LibraryView& v) { click(v.strip()->returnButton()); }, "showPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        build(*c.state);
        // Cleared after the build, so that what counts is the press alone. A press that set off
        // two actions, say a menu item that also opened the row beneath it, would fail the
        // comparison below.
        actions.calls.clear();
        c.press(view);
        // Lets anything the press posted run before the calls are compared.
        QApplication::processEvents();
        EXPECT_EQ(actions.calls, std::vector<std::string>{c.call});
    }
}

TEST_F(LibraryViewTest, TopBarShowsBackOnlyInACollectionAndTheFullScreenState) {
    LibraryTopBar& bar = *view.topBar();
    LibraryViewState state = collectionsState({setlist("s1", "Friday Set")});
    build(state);
    // The button hides while the slot around it stays visible at 32 by 32.
    EXPECT_FALSE(bar.backButton()->isVisible());
    EXPECT_TRUE(bar.backSlot()->isVisible());
    EXPECT_EQ(bar.backSlot()->size(), QSize(32, 32));
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("LIBRARY"));
    EXPECT_EQ(tooltipOf(bar.fullscreenButton()), QStringLiteral("Fullscreen (F11)"));
    EXPECT_EQ(bar.fullscreenButton()->options().kind, DsButtonKind::normal);
    EXPECT_EQ(tooltipOf(bar.backButton()), QStringLiteral("Back to collections"));
    EXPECT_EQ(tooltipOf(bar.settingsButton()), QStringLiteral("Settings"));
    // Kept from the state without a back button, to compare once the button has appeared.
    const int titleLeft = bar.titleLabel()->x();

    state.selected = state.setlists.front();
    state.fullscreen = true;
    build(state);
    EXPECT_TRUE(bar.backButton()->isVisible());
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("Friday Set"));
    // The slot keeps its room, so the title does not jump.
    EXPECT_EQ(bar.titleLabel()->x(), titleLeft);
    EXPECT_EQ(tooltipOf(bar.fullscreenButton()), QStringLiteral("Leave fullscreen (F11)"));
    EXPECT_EQ(bar.fullscreenButton()->options().kind, DsButtonKind::accent);

    // The list still holds the short name, so this also shows that the title follows the selected
    // copy. Three hundred wide letters cannot fit a view of 1000, so the shown text is shorter and
    // ends in an ellipsis.
    state.selected->name = std::string(300, 'W');
    build(state);
    const QString title = bar.titleLabel()->shownText();
    EXPECT_LT(title.size(), 300);
    EXPECT_TRUE(title.endsWith(QChar(0x2026)));
}

TEST_F(LibraryViewTest, TilesCountTheirSongsAndTheWidePaneSaysSongsEvenForOne) {
    // The lengths come from the setlists' own fields: 185000 ms is 185 seconds, 3:05, and 370000
    // ms is 6:10. Zero takes the plural, as in "0 SONGS".
    build(collectionsState(
        {setlist("s0", "Empty"), setlist("s1", "Single", 1, 185000), setlist("s2", "Double", 2, 370000)}));
    const auto& tiles = view.collectionsGrid()->tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->countText(), QStringLiteral("0 SONGS  ·  0:00"));
    EXPECT_EQ(tiles[1]->countText(), QStringLiteral("1 SONG  ·  3:05"));
    EXPECT_EQ(tiles[2]->countText(), QStringLiteral("2 SONGS  ·  6:10"));
    EXPECT_EQ(tiles[1]->name(), QStringLiteral("Single"));

    build(songsState({song("a", "Opening Night", 185000)}));
    // Asserted first, because the summary beside the songs is shown in the wide layout alone.
    ASSERT_TRUE(view.collectionView()->isWide());
    EXPECT_EQ(view.collectionView()->summaryCount()->text(), QStringLiteral("1 SONGS  ·  3:05"));
    EXPECT_EQ(view.collectionView()->summaryName()->text(), QStringLiteral("Friday Set"));
    EXPECT_EQ(view.songsPane()->header()->shownTitle(), QStringLiteral("SONGS  /  1"));
}

TEST_F(LibraryViewTest, GridHoldsSquareTilesAtMost290WideAndTheCreateTileLast) {
    std::vector<Setlist> setlists;
    for (int i = 0; i < 5; ++i) {
        setlists.push_back(setlist("s" + std::to_string(i), "Set " + std::to_string(i), i, i * 60000));
    }
    build(collectionsState(setlists));
    const auto& tiles = view.collectionsGrid()->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    for (const CollectionTile* tile : tiles) {
        EXPECT_LE(tile->width(), TileGridGeometry::kMaxTile);
        // One pixel is allowed because the columns share out the width in fractions, while widgets
        // stand on whole pixels.
        EXPECT_NEAR(tile->width(), tile->height(), 1);
    }
    // QRect's right() is the last pixel inside the rectangle, so one more is taken off to get the
    // free space between two tiles.
    EXPECT_NEAR(tiles[1]->x() - tiles[0]->geometry().right() - 1, TileGridGeometry::kGap, 1);
    QWidget* create = view.collectionsGrid()->createTile();
    const int columns =
        TileGridGeometry::forWidth(view.collectionsGrid()->scrollArea()->viewport()->width() - 48).columns;
    // The create tile takes index 5, after tiles 0 to 4. With four columns that would be column 5
    // % 4 = 1 of row 5 / 4 = 1: one step right and one down from the first tile. The sideways step
    // is measured between the first two tiles, so they have to stand in one row.
    EXPECT_EQ(create->geometry(),
              tiles[0]->geometry().translated((5 % columns) * (tiles[1]->x() - tiles[0]->x()),
                                              (5 / columns) * (tiles[0]->height() + TileGridGeometry::kGap)));

    // Geometry alone: the columns share the width out, and one column fewer would make tiles wider than 290.
    for (const int width : {1, 290, 291, 600, 930, 1240}) {
        SCOPED_TRACE(width);
        const TileGridGeometry geometry = TileGridGeometry::forWidth(width);
        const int gap = TileGridGeometry::kGap;
        EXPECT_LE(geometry.side, TileGridGeometry::kMaxTile);
        // The sides and the gaps between them must use up the width exactly; the tolerance is for
        // floating-point division.
        EXPECT_NEAR(geometry.columns * geometry.side + (geometry.columns - 1) * gap, width, 0.001);
        if (geometry.columns > 1) {
            // With one column fewer there are columns - 2 gaps, and the share left to each tile
            // must exceed the limit. At 291 there are two columns, since one tile alone would be
            // 291 wide; 290 still fits a single column.
            EXPECT_GT((width - (geometry.columns - 2) * gap) / (geometry.columns - 1.0),
                      TileGridGeometry::kMaxTile);
        }
    }
}

// The grid paints the tiles' shadows: each tile casts one into the gap below it, and tiles that went cast
// none, even before they are deleted.
TEST_F(LibraryViewTest, TilesCastShadowsThatGoWithThem) {
    build(collectionsState({setlist("s1", "Friday Set"), setlist("s2", "Acoustic")}));
    CollectionsGrid& grid = *view.collectionsGrid();
    // Half a gap below the middle of the tile's lower edge, in the view's coordinates, which then
    // serve as pixel positions in the grabbed picture. That holds at a device pixel ratio of 1.
    const auto belowOf = [this](const QWidget* tile) {
        return tile->mapTo(&view, QPoint(tile->width() / 2, tile->height() + TileGridGeometry::kGap / 2));
    };
    // Both points are taken while the two tiles exist, because the next build removes the tiles
    // and the points are needed after it.
    const QPoint underFirst = belowOf(grid.tiles().at(0));
    const QPoint underSecond = belowOf(grid.tiles().at(1));
    const QColor page(ds::kPageBackground);
    QImage image = view.grab().toImage();
    // Asks for darker than the page and no more, so the shadow's strength can change without
    // breaking this. The bare place further down must match the page's colour exactly.
    EXPECT_LT(image.pixelColor(underFirst).lightness(), page.lightness());
    EXPECT_LT(image.pixelColor(underSecond).lightness(), page.lightness());

    // The create tile moves to the first place; the second's is bare.
    build(collectionsState({}));
    image = view.grab().toImage();
    EXPECT_LT(image.pixelColor(underFirst).lightness(), page.lightness());
    EXPECT_EQ(image.pixelColor(underSecond), page);
}

TEST_F(LibraryViewTest, OptionMenusNearTheWindowsEdgesOpenWithinIt) {
    // A small window leaves a menu opened at its right edge little room, so the menu has to be
    // moved to stay inside.
    view.resize(700, 500);
    struct Case {
        const char* name;
        LibraryViewState state;
        // A function, because the button can be found only once the case's state has been built.
        std::function<OptionsMenuButton*()> button;
    };
    // Takes tiles and rows alike, since both have a menuButton. Of buttons at the same x,
    // max_element returns the first, so for rows stacked in one column this is the topmost.
    const auto rightmost = [](const auto& items) {
        return (*std::max_element(items.begin(), items.end(),
                                  [](const auto* one, const auto* other) {
                                      return one->menuButton()->mapToGlobal(QPoint()).x() <
                                             other->menuButton()->mapToGlobal(QPoint()).x();
                                  }))
            ->menuButton();
    };
    const std::vector<Case> cases = {
        {"collection_options_menu",
         collectionsState({setlist("s1", "Friday Set"), setlist("s2", "Acoustic"), setlist("s3", "Late")}),
         [&] { return rightmost(view.collectionsGrid()->tiles()); }},
        {"song_options_menu", songsState(fourSongs()), [&] { return rightmost(list().rows()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.state);
        OptionsMenuButton* button = c.button();
        // The case's premise: were the button further than 60 from the right edge, the menu would
        // fit anyway and the check below would prove little.
        ASSERT_GT(button->mapTo(&view, QPoint(button->width(), 0)).x(), view.width() - 60) << "near the edge";
        click(button);
        QMenu* menu = button->openMenu();
        ASSERT_NE(menu, nullptr);
        // The menu is a top-level window, so its geometry is in screen coordinates; the view's
        // rectangle is brought to the same ones before comparing.
        const QRect window(view.mapToGlobal(QPoint(0, 0)), view.size());
        EXPECT_TRUE(window.contains(menu->geometry()))
            << "the menu covers " << menu->geometry().x() << "," << menu->geometry().y() << " "
            << menu->geometry().width() << "x" << menu->geometry().height();
        // The menu is a window of its own: the picture lays it over the view where it shows.
        QImage shot = view.grab().toImage();
        {
            // The inner block ends the painter before the picture is saved.
            QPainter painter(&shot);
            painter.drawPixmap(view.mapFromGlobal(menu->pos()), menu->grab());
        }
        EXPECT_TRUE(shot.save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + QString::fromUtf8(c.name) +
                              QStringLiteral(".png")));
        // An open popup would stand in the way of the next case's click.
        menu->close();
        settle();
    }
}

TEST_F(LibraryViewTest, LongNamesAreCutToTwoLines) {
    const std::string name =
        "A very long name of a collection that goes on and on well past two lines of a tile";
    build(collectionsState({setlist("s1", name)}));
    const QStringList tileLines = view.collectionsGrid()->tiles().front()->shownNameLines();
    ASSERT_EQ(tileLines.size(), 2);
    EXPECT_TRUE(tileLines.back().endsWith(QChar(0x2026)));

    // The doubled name is cut in what the row shows, while name() still returns it whole.
    build(songsState({song("a", name + name)}));
    const QStringList rowLines = row(0).shownNameLines();
    ASSERT_EQ(rowLines.size(), 2);
    EXPECT_TRUE(rowLines.back().endsWith(QChar(0x2026)));
    EXPECT_EQ(row(0).name(), QString::fromStdString(name + name));

    // A text that fits gives a single line, with neither an ellipsis nor an empty second line.
    EXPECT_EQ(elidedLines(QStringLiteral("Encore"), dsFont(13), 400, 2),
              QStringList{QStringLiteral("Encore")});
}

TEST_F(LibraryViewTest, RowsShowTheirNumberLengthAndTempo) {
    std::vector<Song> songs = fourSongs();
    songs[2].bpm = 128;
    build(songsState(songs));
    // Numbers count from one and are padded to two digits, then grow as needed: index 0 shows 01,
    // index 9 shows 10 and index 122 shows 123.
    EXPECT_EQ(row(0).numberText(), QStringLiteral("01"));
    EXPECT_EQ(row(3).numberText(), QStringLiteral("04"));
    // 241000 ms is 241 seconds, 4:01. The next row's 200500 ms loses its half second and shows
    // 3:20, where rounding up would give 3:21.
    EXPECT_EQ(row(1).detailText(), QStringLiteral("4:01  ·  96 BPM"));
    EXPECT_EQ(row(2).detailText(), QStringLiteral("3:20  ·  128 BPM"));
    EXPECT_EQ(songNumberText(9), QStringLiteral("10"));
    EXPECT_EQ(songNumberText(122), QStringLiteral("123"));
    EXPECT_EQ(view.songsPane()->header()->shownTitle(), QStringLiteral("SONGS  /  4"));
    EXPECT_EQ(view.songsPane()->hint()->text(), QStringLiteral("DRAG A NUMBER TO REORDER"));
    EXPECT_TRUE(view.songsPane()->hint()->isVisible());
    EXPECT_EQ(tooltipOf(view.songsPane()->importButton()), QStringLiteral("Import a song package"));
    EXPECT_EQ(tooltipOf(view.songsPane()->addButton()), QStringLiteral("Add song"));
    EXPECT_EQ(view.songsPane()->addButton()->options().kind, DsButtonKind::accent);
    EXPECT_EQ(tooltipOf(row(0).menuButton()), QStringLiteral("Song options"));
}

TEST_F(LibraryViewTest, TwoPanesFrom760AndTheSongsPaneAloneBelow) {
    const LibraryViewState state = songsState(fourSongs(), strip(false));
    struct Case {
        int width;
        bool wide;
    };
    // The breakpoint is tested on both sides, 760 and 759. The order alternates wide and narrow,
    // so each case after the first also has to undo the layout of the one before.
    for (const Case c : {Case{760, true}, Case{759, false}, Case{1200, true}, Case{400, false}}) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 680);
        build(state);
        // Makes sure the content really got the width asked for; a minimum size could hold it
        // wider and make the checks below meaningless.
        ASSERT_EQ(view.contentArea()->width(), c.width);
        CollectionView& collection = *view.collectionView();
        EXPECT_EQ(collection.isWide(), c.wide);
        EXPECT_EQ(collection.summary()->isVisible(), c.wide);
        const QRect pane = view.songsPane()->geometry();
        if (c.wide) {
            // The pane keeps a width of 380 at the right edge and the rest goes to the summary: at
            // 760 it starts at x 380, at 1200 at x 820.
            EXPECT_EQ(pane, QRect(c.width - 380, 0, 380, collection.height()));
        } else {
            EXPECT_EQ(pane, QRect(0, 0, c.width, collection.height()));
        }
    }
}

TEST_F(LibraryViewTest, DraggingANumberReordersAndTheOthersMakeRoom) {
    build(songsState(fourSongs()));
    const int h = SongRow::kHeight;

    // Down: the first row over the third's place.
    QWidget& handle = *row(0).numberHandle();
    const QPointF start = centreOf(handle);
    sendMouse(handle, QEvent::MouseButtonPress, start);
    sendMouse(handle, QEvent::MouseMove, start + QPointF(0, 0.6 * h));
    EXPECT_TRUE(list().isDragging());
    // The target is the place that holds the dragged row's middle: its top is at 2h + 5, and (2h +
    // 5 + h/2) / h is 2 while a row is more than ten high.
    sendMouse(handle, QEvent::MouseMove, start + QPointF(0, 2 * h + 5));
    // The dragged row follows the pointer, and the two it passed moved up.
    EXPECT_EQ(row(0).y(), 2 * h + 5);
    EXPECT_EQ(row(1).y(), 0);
    EXPECT_EQ(row(2).y(), h);
    EXPECT_EQ(row(3).y(), 3 * h);
    sendMouse(handle, QEvent::MouseButtonRelease, start + QPointF(0, 2 * h + 5));
    // The recorder reorders nothing, so the new order checked below is the list's own doing at the
    // release, without waiting for a rebuild.
    EXPECT_EQ(actions.calls, std::vector<std::string>{"reorderSongs 0 2"});
    EXPECT_FALSE(list().isDragging());
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "c", "a", "d"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row(i).y(), i * h);
        EXPECT_EQ(row(i).numberText(), songNumberText(i));
    }

    // The screen's rebuild in the new order keeps the rows.
    SongRow* moved = &row(2);
    std::vector<Song> reordered = fourSongs();
    // Rotates the first three songs by one, so a, b, c, d become b, c, a, d, the order the list
    // already shows.
    std::rotate(reordered.begin(), reordered.begin() + 1, reordered.begin() + 3);
    build(songsState(reordered));
    EXPECT_EQ(&row(2), moved);

    // Up, beyond the top: the last row to the first place.
    actions.calls.clear();
    QWidget& last = *row(3).numberHandle();
    const QPointF from = centreOf(last);
    sendMouse(last, QEvent::MouseButtonPress, from);
    // Ten rows up is far above the list, yet the row stops at its top and the target is place 0.
    sendMouse(last, QEvent::MouseMove, from - QPointF(0, 10 * h));
    EXPECT_EQ(row(3).y(), 0);
    sendMouse(last, QEvent::MouseButtonRelease, from - QPointF(0, 10 * h));
    EXPECT_EQ(actions.calls, std::vector<std::string>{"reorderSongs 3 0"});
    EXPECT_EQ(order(), (std::vector<std::string>{"d", "b", "c", "a"}));

    // Back where it started: nothing to ask.
    actions.calls.clear();
    QWidget& again = *row(1).numberHandle();
    const QPointF at = centreOf(again);
    sendMouse(again, QEvent::MouseButtonPress, at);
    // Goes a full row down, then back to 0.2 of a row below the start. The row's middle is then at
    // 1.7h, within its own place 1, so the release reports no reorder, and no click either.
    sendMouse(again, QEvent::MouseMove, at + QPointF(0, h));
    sendMouse(again, QEvent::MouseMove, at + QPointF(0, 0.2 * h));
    sendMouse(again, QEvent::MouseButtonRelease, at + QPointF(0, 0.2 * h));
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(LibraryViewTest, ARowHeldAtTheListsEdgeScrollsItOn) {
    std::vector<Song> songs;
    for (int i = 0; i < 40; ++i) {
        songs.push_back(song("id" + std::to_string(i), "Song " + std::to_string(i)));
    }
    build(songsState(songs));
    QWidget& viewport = *list().scrollArea()->viewport();
    const int shown = viewport.height() / SongRow::kHeight;
    // Place 20 must lie out of sight at first, or reaching it would not prove that the list
    // scrolled.
    ASSERT_LT(shown, 20);

    QWidget& handle = *row(0).numberHandle();
    const QPointF start = centreOf(handle);
    sendMouse(handle, QEvent::MouseButtonPress, start);
    // Four pixels above the viewport's lower edge. No further move is sent, so the row must be
    // carried on by the scrolling while the pointer rests.
    const QPointF edge = viewport.mapToGlobal(QPointF(20, viewport.height() - 4));
    sendMouse(handle, QEvent::MouseMove, edge);
    // Runs the event loop until the row has come that far, for at most five seconds. The row's y
    // is its place in the scrolled content, so it grows although the pointer stands still.
    QTRY_VERIFY_WITH_TIMEOUT(row(0).y() >= 20 * SongRow::kHeight, 5000);
    EXPECT_GT(list().scrollArea()->verticalScrollBar()->value(), 0);
    // How far the scrolling got depends on timing, so the expected place is read from the row
    // itself. Adding half a row picks the nearest place: 20.4 rows down gives 20, 20.6 gives 21.
    // No events are processed between here and the release, so the row cannot move on meanwhile.
    const int target = (row(0).y() + SongRow::kHeight / 2) / SongRow::kHeight;
    sendMouse(handle, QEvent::MouseButtonRelease, edge);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"reorderSongs 0 " + std::to_string(target)});
    EXPECT_EQ(order().at(static_cast<std::size_t>(target)), "id0");
}

TEST_F(LibraryViewTest, APointerDraggedFromTheNameMovesNothing) {
    build(songsState(fourSongs()));
    const int h = SongRow::kHeight;
    SongRow& first = row(0);
    // The press goes to the middle of the row itself, not to its number, which is the one part
    // that starts a drag.
    const QPointF start = first.mapToGlobal(QPointF(first.width() / 2.0, h / 2.0));
    sendMouse(first, QEvent::MouseButtonPress, start);
    sendMouse(first, QEvent::MouseMove, start + QPointF(0, 2 * h));
    EXPECT_FALSE(list().isDragging());
    EXPECT_EQ(first.y(), 0);
    sendMouse(first, QEvent::MouseButtonRelease, start + QPointF(0, 2 * h));
    // No openSong either: a press released two rows away is not a click on the row.
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(LibraryViewTest, ARowThatGoesDuringItsDragEndsTheDrag) {
    build(songsState(fourSongs()));
    QWidget& handle = *row(1).numberHandle();
    const QPointF start = centreOf(handle);
    sendMouse(handle, QEvent::MouseButtonPress, start);
    sendMouse(handle, QEvent::MouseMove, start + QPointF(0, SongRow::kHeight));
    ASSERT_TRUE(list().isDragging());
    // Drops song b, the one being dragged, while its button is still held.
    std::vector<Song> without = fourSongs();
    without.erase(without.begin() + 1);
    build(songsState(without));
    EXPECT_FALSE(list().isDragging());
    // The release still goes to the removed row's number, which therefore has to outlive the
    // rebuild. It must ask for nothing, since the places the drag began with no longer hold.
    sendMouse(handle, QEvent::MouseButtonRelease, start + QPointF(0, SongRow::kHeight));
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "c", "d"}));
    // Song c now stands exactly at place 1, with no shift left over from making room.
    EXPECT_EQ(row(1).y(), SongRow::kHeight);
}

TEST_F(LibraryViewTest, AnEmptyCollectionOffersItsFirstSong) {
    build(songsState({}));
    // Held across the second build below, so the view has to keep the same pane and switch what it
    // shows.
    SongsPane& pane = *view.songsPane();
    EXPECT_TRUE(pane.emptyView()->isVisible());
    EXPECT_FALSE(pane.list()->isVisible());
    EXPECT_EQ(pane.header()->shownTitle(), QStringLiteral("SONGS  /  0"));
    // Found by its object name, so renaming that in the pane breaks this lookup.
    auto* none = pane.emptyView()->findChild<QLabel*>(QStringLiteral("noSongsYet"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("NO SONGS YET"));
    EXPECT_EQ(pane.emptyAddButton()->isButtonEnabled(), true);
    EXPECT_TRUE(pane.hint()->isVisible());

    build(songsState({song("a", "Opening Night")}));
    EXPECT_FALSE(pane.emptyView()->isVisible());
    EXPECT_TRUE(pane.list()->isVisible());
    EXPECT_EQ(pane.header()->shownTitle(), QStringLiteral("SONGS  /  1"));
}

TEST_F(LibraryViewTest, ContentShowsTheErrorFirstThenTheProgressThenTheLists) {
    LibraryViewState state;
    state.loadError = "Could not open the local library. Bad state: locked";
    // Both are set on purpose: the error has to win over the progress.
    state.loading = true;
    build(state);
    EXPECT_EQ(view.content(), LibraryView::Content::loadError);
    EXPECT_TRUE(view.errorPanel()->isVisible());
    EXPECT_EQ(view.errorText()->text(),
              QStringLiteral("Could not open the local library. Bad state: locked"));
    EXPECT_TRUE(view.retryButton()->isVisible());
    EXPECT_EQ(view.retryButton()->text(), QStringLiteral("Retry"));
    // bottom() is the last pixel inside the label, hence the extra 1. A label ending at pixel 99
    // and a button at y 116 leave 116 - 99 - 1 = 16 between them.
    EXPECT_EQ(view.retryButton()->y() - view.errorText()->geometry().bottom() - 1, 16);
    EXPECT_NEAR(view.retryButton()->geometry().center().x(), view.contentArea()->width() / 2, 1);
    EXPECT_FALSE(view.spinner()->isVisible());

    // Loading is still true, so with the error gone the spinner takes the place of the panel.
    state.loadError.reset();
    build(state);
    EXPECT_EQ(view.content(), LibraryView::Content::loading);
    EXPECT_FALSE(view.errorPanel()->isVisible());
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_TRUE(view.spinner()->isTurning());
    const QPoint centre = view.spinner()->mapTo(view.contentArea(), view.spinner()->rect().center());
    EXPECT_NEAR(centre.x(), view.contentArea()->width() / 2, 2);
    EXPECT_NEAR(centre.y(), view.contentArea()->height() / 2, 2);

    build(collectionsState({}));
    EXPECT_EQ(view.content(), LibraryView::Content::collections);
    // The spinner has to stop, not merely be hidden.
    EXPECT_FALSE(view.spinner()->isTurning());
    EXPECT_TRUE(view.collectionsGrid()->isVisible());
    EXPECT_TRUE(view.collectionsGrid()->tiles().empty());
    EXPECT_TRUE(view.collectionsGrid()->createTile()->isVisible());

    // A selected collection that the list no longer names is the screen's to drop; shown as given here.
    build(songsState(fourSongs()));
    EXPECT_EQ(view.content(), LibraryView::Content::songs);
    EXPECT_FALSE(view.collectionsGrid()->isVisible());
}

TEST_F(LibraryViewTest, StripShowsTheLoadedSongAndItsTransport) {
    build(songsState(fourSongs()));
    // Until a state first brings a strip, there is no strip widget at all.
    EXPECT_EQ(view.strip(), nullptr);

    build(songsState(fourSongs(), strip(true)));
    // Held through all the later builds, so the strip has to be updated in place. When no song is
    // loaded any more it is hidden and not deleted, as the last checks still read it.
    CurrentStrip& bar = *view.strip();
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.geometry().bottom(), view.height() - 1);
    EXPECT_EQ(bar.nameLabel()->text(), QStringLiteral("Night Drive"));
    EXPECT_EQ(bar.caption()->text(), QStringLiteral("CURRENT TIMELINE"));
    EXPECT_TRUE(bar.lamp()->isLit());
    EXPECT_EQ(bar.lamp()->colour(), QColor(0xFF83D17E));
    EXPECT_EQ(tooltipOf(bar.playButton()), QStringLiteral("Pause"));
    EXPECT_EQ(bar.playButton()->options().kind, DsButtonKind::accent);
    // A radius of half the width makes the button round.
    EXPECT_EQ(bar.playButton()->options().radius, bar.playButton()->width() / 2);
    EXPECT_EQ(tooltipOf(bar.stopButton()), QStringLiteral("Stop"));
    EXPECT_EQ(tooltipOf(bar.returnButton()), QStringLiteral("Return to timeline"));

    build(songsState(fourSongs(), strip(false)));
    EXPECT_FALSE(bar.lamp()->isLit());
    EXPECT_EQ(bar.lamp()->colour(), QColor(0xFF676F79));
    EXPECT_EQ(tooltipOf(bar.playButton()), QStringLiteral("Play"));

    // Without the page's state Play and Stop do nothing; the way back to the page stays.
    build(songsState(fourSongs(), strip(false, false)));
    EXPECT_FALSE(bar.lamp()->isLit());
    EXPECT_FALSE(bar.playButton()->isButtonEnabled());
    EXPECT_FALSE(bar.stopButton()->isButtonEnabled());
    actions.calls.clear();
    // Three clicks and one expected call: the two disabled buttons swallow theirs.
    click(bar.playButton());
    click(bar.stopButton());
    click(bar.returnButton());
    EXPECT_EQ(actions.calls, std::vector<std::string>{"showPage"});

    // A state with the page again must enable the buttons anew.
    build(songsState(fourSongs(), strip(true)));
    EXPECT_TRUE(bar.playButton()->isButtonEnabled());

    // Once no song is loaded, the strip goes and the content has the room.
    build(songsState(fourSongs()));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(view.contentArea()->geometry().bottom(), view.height() - 1);
}

// Five hundred songs: the first build makes the rows, later builds keep every row whose song stays.
TEST_F(LibraryViewTest, RebuildsKeepTheRowsOfSongsThatStay) {
    std::vector<Song> songs;
    for (int i = 0; i < 500; ++i) {
        songs.push_back(song("id" + std::to_string(i), "Song " + std::to_string(i)));
    }
    build(songsState(songs));
    ASSERT_EQ(list().rows().size(), 500u);
    // A copy of the pointers, because the list's own vector changes with the next build.
    const std::vector<SongRow*> before = list().rows();

    // Renamed before the first song is erased: song 10 then moves to index 9, which shows number
    // 10. Its row has to be kept and still take the new name.
    songs[10].name = "Renamed";
    songs.erase(songs.begin());
    build(songsState(songs));
    ASSERT_EQ(list().rows().size(), 499u);
    // Each row must be the widget that stood one place further down before. The assert stops at
    // the first mismatch instead of reporting hundreds.
    for (std::size_t i = 0; i < 499; ++i) {
        ASSERT_EQ(list().rows()[i], before[i + 1]);
    }
    EXPECT_EQ(row(9).name(), QStringLiteral("Renamed"));
    EXPECT_EQ(row(9).numberText(), QStringLiteral("10"));
    EXPECT_EQ(row(498).y(), 498 * SongRow::kHeight);
    EXPECT_EQ(view.songsPane()->header()->shownTitle(), QStringLiteral("SONGS  /  499"));
}

// The states are chosen for people to judge by eye; the test itself fails only if a picture cannot
// be saved. They include an empty library, names too long for their place and an empty collection.
TEST_F(LibraryViewTest, Screenshots) {
    build(collectionsState({}));
    screenshot(QStringLiteral("library_empty"));

    build(collectionsState(
        {setlist("s1", "Friday Night Set", 12, 2950000), setlist("s2", "Acoustic", 1, 185000),
         setlist("s3", "Rehearsal: new songs for the autumn tour and a few old ones", 5, 1210000),
         setlist("s4", "Encores", 3, 640000), setlist("s5", "Empty", 0, 0)}));
    screenshot(QStringLiteral("library_collections"));

    std::vector<Song> songs = fourSongs();
    songs.push_back(
        song("e", "A song whose name is much too long to stand on two lines of the songs pane at all"));
    build(songsState(songs, strip(true)));
    screenshot(QStringLiteral("library_songs_wide"));

    // Below the 760 breakpoint, so the songs pane stands alone; the width is set back before the
    // pictures that follow.
    view.resize(560, 680);
    build(songsState(songs, strip(false)));
    screenshot(QStringLiteral("library_songs_narrow"));

    view.resize(1000, 680);
    LibraryViewState error;
    error.loadError = "Could not open the local library. Bad state: database is locked";
    build(error);
    screenshot(QStringLiteral("library_load_error"));

    // A local of the test, so it is gone before the fixture's view that it was given.
    LibraryNotices notices(&view);
    build(songsState(songs, strip(false)));
    // Shown after the build, so it is the settling inside screenshot that lays the notice out
    // before the picture is taken.
    notices.show(
        {.text = "Pause or stop the current song before opening another.", .shownFor = std::nullopt});
    screenshot(QStringLiteral("library_notice"));
}

} // namespace
} // namespace vensara
