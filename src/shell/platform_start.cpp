#include "shell/platform_start.h"

#include <QGuiApplication>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QScreen>

#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "game/quote.h"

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
// Qt's Wayland plugin reads the compositor on a thread of its own, which
// may report too while the application is being made. Recursive: a
// message Qt writes while one is being held comes back here.
std::recursive_mutex heldMutex;
std::vector<HeldMessage> held;
bool holding = false;
QString requestedPlatform;
QString waylandSocket;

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
    const std::lock_guard lock(heldMutex);
    if (type != QtFatalMsg) {
        held.push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    QStringList platformMessages;
    for (const HeldMessage& m : held)
        // The Wayland plugin reports a compositor it cannot reach without
        // a category.
        if (m.category.startsWith("qt.qpa") ||
            m.text.startsWith(QLatin1String("Failed to create wl_display")))
            platformMessages << QString::fromUtf8(m.category.isEmpty() ? "default" : m.category) +
                                    QLatin1String(": ") + m.text;
    writeLineAndExit(platformFailureLine(platformMessages, text, requestedPlatform, waylandSocket));
}

// libwayland writes its own complaints (no XDG_RUNTIME_DIR) straight to
// stderr; while Qt starts they are held with Qt's, and afterwards they go
// to stderr as libwayland would write them. libwayland keeps no way back
// to its own writer, so this one stays.
void waylandLog(const char* format, va_list args) {
    const std::lock_guard lock(heldMutex);
    if (!holding) {
        std::vfprintf(stderr, format, args);
        return;
    }
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray text(size > 0 ? size : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    held.push_back(
        {QtWarningMsg, QByteArrayLiteral("wayland"), {}, {}, 0, QString::fromLocal8Bit(text).trimmed()});
}

// Where libwayland looks for the compositor, as it decides: WAYLAND_DISPLAY
// (wayland-0 when unset), in XDG_RUNTIME_DIR unless it is a full path;
// empty when that needs XDG_RUNTIME_DIR and it is not set to a full path.
QString waylandSocketPath() {
    const QString name = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                             ? qEnvironmentVariable("WAYLAND_DISPLAY")
                             : QStringLiteral("wayland-0");
    if (name.startsWith(u'/')) return name;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.startsWith(u'/')) return {};
    return runtimeDir + u'/' + name;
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

// A platform or display name as the line shows it: from a setting or an
// argument, so quoted like every word from outside.
QString quoted(const QString& word) {
    const QByteArray bytes = word.toUtf8();
    return QString::fromStdString(quoteWord(std::string_view(bytes.constData(), bytes.size())));
}

// The first line of what Qt or a plugin said, with any control character
// escaped: a plugin may repeat its setting in it.
QString firstLine(const QString& text) {
    QString line;
    for (const QChar c : text.section(u'\n', 0, 0).trimmed()) {
        if (c.category() == QChar::Other_Control)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

}  // namespace

QString platformFailureLine(const QStringList& messages, const QString& fatal, const QString& requested,
                            const QString& waylandSocket) {
    // A name may hold quotes and newlines of its own.
    constexpr auto anyChar = QRegularExpression::DotMatchesEverythingOption;
    static const QRegularExpression notFound(
        QLatin1String("Could not find the Qt platform plugin \"(.*?)\" in \""), anyChar);
    static const QRegularExpression notLoaded(
        QLatin1String("Could not load the Qt platform plugin \"(.*?)\" in \""), anyChar);
    static const QRegularExpression noServer(
        QLatin1String("^qt\\.qpa\\.xcb: could not connect to display ?(.*)$"), anyChar);
    static const QRegularExpression noCompositor(QLatin1String("^[\\w.]+: Failed to create wl_display"));
    QStringList reasons;
    // What a platform said about itself before Qt gave it up.
    QString display;
    bool displayTried = false;
    bool compositorTried = false;
    QString lastReason;
    for (const QString& m : messages) {
        if (const auto match = notFound.match(m); match.hasMatch()) {
            reasons << QStringLiteral("no platform plugin %1").arg(quoted(match.captured(1)));
        } else if (const auto match = notLoaded.match(m); match.hasMatch()) {
            const QString platform = quoted(match.captured(1));
            if (compositorTried && waylandSocket.isEmpty())
                reasons << QStringLiteral(
                               "no Wayland socket: XDG_RUNTIME_DIR is not set or not a full path (platform "
                               "%1)")
                               .arg(platform);
            else if (compositorTried)
                reasons << QStringLiteral("no Wayland compositor answers at %1 (platform %2)")
                               .arg(quoted(waylandSocket), platform);
            else if (displayTried && display.isEmpty())
                reasons << QStringLiteral("DISPLAY is not set (platform %1)").arg(platform);
            else if (displayTried)
                reasons << QStringLiteral("no X server answers at %1 (platform %2)")
                               .arg(quoted(display), platform);
            else if (!lastReason.isEmpty())
                reasons << QStringLiteral("platform %1 did not start (%2)").arg(platform, lastReason);
            else
                reasons << QStringLiteral("platform %1 did not start").arg(platform);
            displayTried = false;
            compositorTried = false;
            display.clear();
            lastReason.clear();
        } else if (const auto match = noServer.match(m); match.hasMatch()) {
            displayTried = true;
            display = match.captured(1).trimmed();
        } else if (noCompositor.match(m).hasMatch()) {
            compositorTried = true;
        } else {
            lastReason = firstLine(m.section(QLatin1String(": "), 1));
        }
    }
    // Qt named no platform (a plugin's own fatal error, or its messages
    // filtered out): the setting it was given, and what it said last.
    if (reasons.isEmpty())
        reasons << QStringLiteral("platform %1 did not start (%2)")
                       .arg(quoted(requested.toLower()), firstLine(fatal));
    return QStringLiteral("dulmar: cannot open a display: ") + reasons.join(QStringLiteral("; "));
}

PlatformStartGuard::PlatformStartGuard(int argc, char** argv) {
    requestedPlatform = platformSetting(argc, argv);
    waylandSocket = waylandSocketPath();
    const std::lock_guard lock(heldMutex);
    held.clear();
    holding = true;
    wl_log_set_handler_client(waylandLog);
    previousHandler = qInstallMessageHandler(holdMessage);
}

void PlatformStartGuard::requireScreen() {
    if (QGuiApplication::primaryScreen()) return;
    writeLineAndExit(QStringLiteral("dulmar: cannot open a display: platform %1 has no screen")
                         .arg(quoted(QGuiApplication::platformName())));
}

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        holding = false;
        messages = std::exchange(held, {});
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

}  // namespace dulmar
