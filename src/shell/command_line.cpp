#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "version.h"

namespace dulmar {

namespace {

// The options that QGuiApplication, QApplication and the X11 platform
// read themselves; known here only so that they are not taken for
// mistakes. The first group takes a value.
constexpr const char* kQtValueOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowicon",
    "icon",
    "qwindowtitle",
    "title",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "visual",
    "qmljsdebugger",
};
constexpr const char* kQtFlagOptions[] = {"reverse", "testability", "widgetcount", "nograb", "dograb"};

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char** argv, QString* replayFile) {
    // Only for the parser's sake (the program's name in the usage line):
    // gone before QApplication is made.
    int count = argc;
    QCoreApplication app(count, argv);

    QCommandLineParser parser;
    // Qt's options are single words after one dash: -platform, not -p -l ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Pocket billiards on an upright table with ten balls.\n\n"
                       "Keys, with the table focused: the arrows aim (Shift: ten pixels a\n"
                       "press), Space or Enter shoots. F2 starts a new game (and ends a\n"
                       "replay), Ctrl+O opens a replay, Ctrl+S saves the game as one, F1\n"
                       "shows the instructions.\n\n"
                       "The options every Qt program reads (-platform, -display, -style, ...)\n"
                       "are accepted too."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A replay to play at the start (a .dulmar file saved by\n"
                                                "Game > Save Replay...)."),
                                 QStringLiteral("[FILE]"));
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QString error;
    if (!parser.parse(QCoreApplication::arguments()))
        error = parser.errorText();
    else if (parser.positionalArguments().size() > 1)
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().at(1));
    if (!error.isEmpty()) {
        print(stderr, QStringLiteral("dulmar: %1 Try 'dulmar --help'.\n").arg(error));
        return 2;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("dulmar %1\n").arg(QLatin1String(kVersion)));
        return 0;
    }
    if (replayFile && !parser.positionalArguments().isEmpty())
        *replayFile = parser.positionalArguments().constFirst();
    return std::nullopt;
}

}  // namespace dulmar
