// dulmar: pocket billiards on an upright table with ten balls.
#include <QApplication>

#include <optional>

#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "shell/platform_start.h"

int main(int argc, char** argv) {
    QByteArray replayFile;
    if (const std::optional<int> answered = dulmar::answerCommandLine(argc, argv, &replayFile))
        return *answered;

    // Whatever platform Qt settles on, a failure to open it is one line
    // and status 1 rather than an abort.
    dulmar::platform::chooseImageTransport();
    std::optional<dulmar::PlatformStartGuard> platformStart(std::in_place, argc, argv);
    QApplication app(argc, argv);
    platformStart->requireScreen();
    platformStart.reset();

    // Only the name: a display name would be appended to every window's
    // caption, and the message boxes carry "Dulmar" as their own title.
    QApplication::setApplicationName(QStringLiteral("Dulmar"));
    // The desktop entry's name, so that a desktop ties the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.dulmar.Dulmar"));

    dulmar::MainWindow window;
    window.show();
    // A file that cannot be played is a message over the game, as when
    // opened from the menu: a desktop that opened it shows no terminal.
    if (!replayFile.isEmpty()) window.openReplay(replayFile);
    dulmar::platform::quitWhenDestroyed(&window);
    return QApplication::exec();
}
