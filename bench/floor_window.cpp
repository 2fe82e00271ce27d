// The toolkit's floor for a still window: a fixed 483 x 485 client area
// under a menu bar, and a label that shows the time every second. Nothing
// else, so that the game's window can be measured against it.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->setNativeMenuBar(false);
    QMenu* game = window.menuBar()->addMenu(QStringLiteral("&Game"));
    game->addAction(QStringLiteral("&New"));
    game->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&Instructions"));

    auto* client = new QWidget(&window);
    client->setFixedSize(483, 485);
    window.setCentralWidget(client);
    auto* clock = new QLabel(client);
    clock->setGeometry(360, 384, 97, 25);
    clock->setAlignment(Qt::AlignCenter);

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, clock, [clock] {
        clock->setText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
    });
    tick.start(1000);

    window.show();
    return QApplication::exec();
}
