#include "shell/platform_start.h"

#include <QGuiApplication>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace dulmar {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;
QString requestedPlatform;

void writeLineAndExit(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing was made that needs tearing down, and Qt may be half way
    // through its own start: leave at once, without an abort and its core.
    std::_Exit(EXIT_FAILURE);
}

// Everything Qt says while it starts is held: on success it is passed on,
// on failure only the one line is written.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held.push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    QStringList platformMessages;
    for (const HeldMessage& m : held)
        if (m.category.startsWith("qt.qpa"))
            platformMessages << QString::fromUtf8(m.category) + QLatin1String(": ") + m.text;
    writeLineAndExit(platformFailureLine(platformMessages, text, requestedPlatform));
}

// The platform setting as Qt reads it: the last -platform (or --platform)
// argument, else QT_QPA_PLATFORM, else the X11 platform.
QString platformSetting(int argc, char** argv) {
    QString setting = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (setting.isEmpty()) setting = QStringLiteral("xcb");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            setting = QString::fromLocal8Bit(argv[++i]);
    return setting;
}

}  // namespace

QString platformFailureLine(const QStringList& messages, const QString& fatal, const QString& requested) {
    static const QRegularExpression notFound(
        QLatin1String("Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression notLoaded(
        QLatin1String("Could not load the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression noServer(
        QLatin1String("^qt\\.qpa\\.xcb: could not connect to display ?(.*)$"));
    QStringList reasons;
    // What a platform said about itself before Qt gave it up.
    QString display;
    bool displayTried = false;
    QString lastReason;
    for (const QString& m : messages) {
        if (const auto match = notFound.match(m); match.hasMatch()) {
            reasons << QStringLiteral("no platform plugin \"%1\"").arg(match.captured(1));
        } else if (const auto match = notLoaded.match(m); match.hasMatch()) {
            const QString platform = match.captured(1);
            if (displayTried && display.isEmpty())
                reasons << QStringLiteral("DISPLAY is not set (platform \"%1\")").arg(platform);
            else if (displayTried)
                reasons << QStringLiteral("no X server answers at \"%1\" (platform \"%2\")")
                               .arg(display, platform);
            else if (!lastReason.isEmpty())
                reasons << QStringLiteral("platform \"%1\" did not start (%2)").arg(platform, lastReason);
            else
                reasons << QStringLiteral("platform \"%1\" did not start").arg(platform);
            displayTried = false;
            display.clear();
            lastReason.clear();
        } else if (const auto match = noServer.match(m); match.hasMatch()) {
            displayTried = true;
            display = match.captured(1).trimmed();
        } else {
            lastReason = m.section(QLatin1String(": "), 1).section(u'\n', 0, 0).trimmed();
        }
    }
    // Qt named no platform (a plugin's own fatal error, or its messages
    // filtered out): the setting it was given, and what it said last.
    if (reasons.isEmpty())
        reasons << QStringLiteral("platform \"%1\" did not start (%2)")
                       .arg(requested.toLower(), fatal.section(u'\n', 0, 0).trimmed());
    return QStringLiteral("dulmar: cannot open a display: ") + reasons.join(QStringLiteral("; "));
}

PlatformStartGuard::PlatformStartGuard(int argc, char** argv) {
    requestedPlatform = platformSetting(argc, argv);
    held.clear();
    previousHandler = qInstallMessageHandler(holdMessage);
}

void PlatformStartGuard::requireScreen() {
    if (QGuiApplication::primaryScreen()) return;
    writeLineAndExit(QStringLiteral("dulmar: cannot open a display: platform \"%1\" has no screen")
                         .arg(QGuiApplication::platformName()));
}

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : std::exchange(held, {})) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

}  // namespace dulmar
