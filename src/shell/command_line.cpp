#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <string>

#include "game/quote.h"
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

// Qt's options whose value names something (a plugin, a style, a
// display): a name is valid UTF-8 without a control byte, and short. Qt
// would echo such a value raw and whole into its messages, a newline
// making a second line, so it is refused here, quoted, before Qt reads it.
constexpr const char* kQtNameOptions[] = {"platform", "platformtheme", "plugin", "style", "display"};
constexpr qsizetype kLongestName = 1024;

// Whether an argument's bytes are valid UTF-8 without a control character,
// and no longer than a name.
bool plainName(const QByteArray& bytes) {
    if (bytes.size() > kLongestName) return false;
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = toUtf16(bytes);
    if (toUtf16.hasError()) return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

// An argument as the error line shows it. The parser was given every
// argument as Latin-1, one character a byte, so the bytes come back whole,
// invalid UTF-8 included.
QString quoted(const QString& latin1) {
    const QByteArray bytes = latin1.toLatin1();
    return QString::fromStdString(quoteWord(std::string_view(bytes.constData(), bytes.size())));
}

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char** argv, QByteArray* replayFile) {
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

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLatin1(argv[i]);
    QString error;
    if (!parser.parse(arguments)) {
        // Qt's own text would hold an unknown option's name raw; any other
        // error names one of the options above.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            error = QStringLiteral("Unknown option %1").arg(quoted(unknown.constFirst()));
        } else {
            // Its full stop goes: the line's own ending follows.
            error = parser.errorText();
            if (error.endsWith(u'.')) error.chop(1);
        }
    } else if (parser.positionalArguments().size() > 1) {
        // One word is the replay file; a second is a mistake.
        error = QStringLiteral("Unexpected argument %1").arg(quoted(parser.positionalArguments().at(1)));
    } else {
        for (const char* name : kQtNameOptions)
            for (const QString& value : parser.values(QString::fromLatin1(name)))
                if (error.isEmpty() && !plainName(value.toLatin1()))
                    error = QStringLiteral("Bad value %1 for option '%2'")
                                .arg(quoted(value), QLatin1String(name));
    }
    if (!error.isEmpty()) {
        // No full stop after a quoted word, which may end in "...".
        print(stderr, QStringLiteral("dulmar: %1 (try 'dulmar --help')\n").arg(error));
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
    // The words were read as Latin-1 to keep their bytes: the file is
    // opened by those bytes, which need not be UTF-8.
    if (replayFile && !parser.positionalArguments().isEmpty())
        *replayFile = parser.positionalArguments().constFirst().toLatin1();
    return std::nullopt;
}

}  // namespace dulmar
