// The floor of the start-up benchmark: a bare Qt program that shows one empty window of the host's size and
// reports its first paint the way the test module does.

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <ctime>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (m_done) {
            return;
        }
        m_done = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        QFile out(qEnvironmentVariable("VENSARA_TEST_FIRST_PAINT_FILE"));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QByteArray::number(static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec));
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    EmptyWindow window;
    window.setWindowTitle("Vensara");
    window.move(10, 10);
    window.resize(1280, 720);
    window.show();
    return QApplication::exec();
}
