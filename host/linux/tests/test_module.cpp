// A module for the host's tests: it fills the view, then drives the window through the full-screen switch,
// takes a screenshot and closes the window, reporting each step as a line in VENSARA_TEST_MODULE_LOG.

#include "vensara_embedding.h"
#include "windows_window.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <ctime>
#include <functional>
#include <utility>

namespace {

void report(const QString& line) {
    if (!qEnvironmentVariableIsSet("VENSARA_TEST_MODULE_LOG")) {
        return;
    }
    QFile log(qEnvironmentVariable("VENSARA_TEST_MODULE_LOG"));
    if (log.open(QIODevice::Append)) {
        log.write((line + "\n").toUtf8());
    }
}

// Where the window's frame lies and how large its inside is.
QString describe(const QWidget* window) {
    return QString("%1,%2 %3x%4")
        .arg(window->x())
        .arg(window->y())
        .arg(window->width())
        .arg(window->height());
}

// Its end is the module's own shutdown, which must run before the process ends.
class ShutdownProbe : public QObject {
public:
    using QObject::QObject;
    ~ShutdownProbe() override { report("module shut down"); }
};

// For the start-up benchmark: the moment of the window's first paint, on the system-wide monotonic clock,
// goes to `file`, and the program ends.
class FirstPaintClock : public QObject {
public:
    FirstPaintClock(QWidget* window, QString file)
        : QObject(window)
        , m_file(std::move(file)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            QFile out(m_file);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(QByteArray::number(static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec));
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_file;
    bool m_done = false;
};

// Polls until `done` holds or two seconds passed, then goes on.
void when(const std::function<bool()>& done, const std::function<void()>& next, int triesLeft = 100) {
    if (done() || triesLeft == 0) {
        next();
        return;
    }
    QTimer::singleShot(20, [=] { when(done, next, triesLeft - 1); });
}

void drive(QWidget* window) {
    report("shown title=" + window->windowTitle() + " geometry=" + describe(window));
    // What the display shows of the window, read back from the screen.
    window->screen()->grabWindow(window->winId()).save(qEnvironmentVariable("VENSARA_TEST_SCREENSHOT"));

    const bool entered = vensara::fullscreen::WindowsWindow::toggleFullscreen();
    const QRect screen = window->screen()->geometry();
    when([=] { return window->geometry() == screen; },
         [=] {
             report(QString("fullscreen %1 covers=%2").arg(entered).arg(window->geometry() == screen));
             const bool stillOn = vensara::fullscreen::WindowsWindow::toggleFullscreen();
             when([=] { return describe(window) == "10,10 1280x720"; },
                  [=] {
                      report(QString("normal %1 geometry=%2").arg(stillOn).arg(describe(window)));
                      window->close();
                  });
         });
}

} // namespace

extern "C" VE_EXPORT int vensara_module_main(void* view, int argc, const char* const* argv) {
    auto* window = static_cast<QWidget*>(view);
    report(QString("start visible=%1").arg(window->isVisible()));
    for (int i = 0; i < argc; ++i) {
        report(QString("argument ") + QString::fromUtf8(argv[i]));
    }
    if (qEnvironmentVariableIsSet("VENSARA_TEST_MODULE_FAIL")) {
        return 1;
    }
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel("Vensara test module", window);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("font-size: 48px; color: #3fc8b0; background: #1b1f2a;");
    layout->addWidget(label);
    new ShutdownProbe(window);
    if (qEnvironmentVariableIsSet("VENSARA_TEST_FIRST_PAINT_FILE")) {
        new FirstPaintClock(window, qEnvironmentVariable("VENSARA_TEST_FIRST_PAINT_FILE"));
        return 0;
    }

    // The host shows the window once the first frame is ready; the steps start from there.
    QTimer* wait = new QTimer(window);
    QObject::connect(wait, &QTimer::timeout, window, [=] {
        if (window->isVisible()) {
            wait->stop();
            QTimer::singleShot(100, window, [=] { drive(window); });
        }
    });
    wait->start(20);
    return 0;
}
