// Replay files in the window, on the offscreen platform and a clock the
// test drives: a game saved by Game > Save Replay... and opened by Game >
// Open Replay... plays to the same state, with its game-end box, while the
// table takes no aim or shot and the replay label shows; F2 ends it; at
// its end the player plays on. A bad file is one message and leaves the
// game in play as it was.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/quote.h"
#include "game/recording.h"
#include "game/state_json.h"
#include "test_support.h"

using namespace dulmar;

namespace {

// The dump without its time: a replay ends at its own moment of the
// window's clock.
QByteArray stateOf(const Game& game) {
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(dumpJson(game))).object();
    o.remove(QStringLiteral("time"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void trigger(QWidget* window, const char* action) {
    auto* a = window->findChild<QAction*>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
}

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Opens `path` (a FIFO) for writing and closes it again three seconds on,
// unless destroyed before: a reader waiting in open() is let go with an
// empty file. Never waits itself, as there may be no reader.
class FifoWriterLater {
public:
    explicit FifoWriterLater(const QString& path) {
        if (path.isEmpty()) return;
        thread_ = std::thread([this, name = QFile::encodeName(path)] {
            std::unique_lock lock(mutex_);
            if (cv_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        });
    }
    ~FifoWriterLater() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

class ReplayFileTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void savedGamePlaysBackTheSame();
    void replayShowsAndAnswersItsEndBox();
    void newGameEndsTheReplay();
    void badFilesAreOneMessage_data();
    void badFilesAreOneMessage();
    void aReplayWaitsForTheEndBoxsAnswer();
    void aFileThatCannotBeWrittenIsOneMessage();
    void aGameTooLongToReadIsNotSaved();
    void placesFarOffTheTableAreDrawn();
    void aFailedWriteKeepsTheOldFile_data();
    void aFailedWriteKeepsTheOldFile();
    void aNameThatIsNotUtf8IsOpenedByItsBytes();

private:
    QLabel* replayLabel() { return window_->findChild<QLabel*>(QStringLiteral("replayLabel")); }
    // A game with pointer and key aims, a shot while balls roll; saved to
    // `path` at its end. Returns the state it ended in.
    QByteArray playAndSave(const QString& path);
    // Runs the window's clock until the replay has ended.
    void playToTheEnd() {
        for (int i = 0; i < 1000 && window_->session().replaying(); ++i) window_->advance(100);
        QVERIFY(!window_->session().replaying());
    }

    // Made afresh for each test, so that no test sees files another left.
    std::optional<QTemporaryDir> dir_;
};

void ReplayFileTest::init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
    QVERIFY(openWindow());
}

void ReplayFileTest::cleanup() {
    closeWindow();
    dir_.reset();
}

QByteArray ReplayFileTest::playAndSave(const QString& path) {
    window_->advance(700);
    window_->shootFrom(160, 440);
    window_->advance(1500);
    QTest::keyClick(window_->table(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(window_->table(), Qt::Key_Left, Qt::ShiftModifier);
    window_->advance(40);
    QTest::keyClick(window_->table(), Qt::Key_Space);
    window_->advance(6000);
    window_->shootFrom(300, 200);
    window_->advance(4321);
    window_->replayPath = path;
    trigger(window_.get(), "mnuSaveReplay");
    return stateOf(window_->game());
}

void ReplayFileTest::savedGamePlaysBackTheSame() {
    const QString path = dir_->filePath(QStringLiteral("game.dulmar"));
    const QByteArray played = playAndSave(path);
    QVERIFY(window_->replayErrors.isEmpty());
    QVERIFY(fileText(path).startsWith("dulmar-replay 1\nrules 1\n"));
    QCOMPARE(window_->game().state().shotCount, 3);

    // Another game in between, which the replay replaces.
    trigger(window_.get(), "mnuNew");
    window_->shootFrom(100, 100);
    window_->advance(500);
    QVERIFY(!replayLabel()->isVisible());
    trigger(window_.get(), "mnuOpenReplay");
    QVERIFY(window_->replayErrors.isEmpty());
    QVERIFY(window_->session().replaying());
    QVERIFY(replayLabel()->isVisible());
    QCOMPARE(replayLabel()->text(), QString::fromLatin1(look::kReplayText));
    QCOMPARE(window_->game().state().shotCount, 0);

    // The table takes no aim or shot meanwhile, by pointer or keys.
    window_->advance(1000);
    window_->shootFrom(300, 20);
    QTest::keyClick(window_->table(), Qt::Key_Up);
    QTest::keyClick(window_->table(), Qt::Key_Return);
    QVERIFY(!window_->session().keyAimShown());
    window_->advance(2000);
    QCOMPARE(window_->game().state().shotCount, 2);

    playToTheEnd();
    QCOMPARE(stateOf(window_->game()), played);
    QVERIFY(!replayLabel()->isVisible());
    // The player plays on from where it stands.
    window_->shootFrom(150, 150);
    QCOMPARE(window_->game().state().shotCount, 4);
}

// The replay's box comes up where the game ended, and goes when the
// recording answers it; the new game then stands as it did.
void ReplayFileTest::replayShowsAndAnswersItsEndBox() {
    // The white ball into the left middle pocket; the box is answered a
    // moment after it came up, as a player does.
    window_->holdBoxes = true;
    window_->advance(300);
    window_->shootFrom(0, 150);
    for (int i = 0; i < 100 && window_->boxes.isEmpty(); ++i) window_->advance(50);
    QCOMPARE(window_->boxes, QStringList{QStringLiteral("Dulmar: Please try again!")});
    window_->advance(800);
    window_->endBoxClosed();
    window_->advance(500);
    const QString path = dir_->filePath(QStringLiteral("lost.dulmar"));
    window_->replayPath = path;
    trigger(window_.get(), "mnuSaveReplay");
    QVERIFY(fileText(path).contains("\nbox "));
    const QByteArray ended = stateOf(window_->game());

    window_->boxes.clear();
    QVERIFY(window_->openReplay(path));
    for (int i = 0; i < 100 && window_->boxes.isEmpty(); ++i) window_->advance(50);
    QCOMPARE(window_->boxes, QStringList{QStringLiteral("Dulmar: Please try again!")});
    QCOMPARE(window_->boxesClosedByGame, 0);
    playToTheEnd();
    QCOMPARE(window_->boxesClosedByGame, 1);
    QVERIFY(!window_->game().endBoxOpen());
    QCOMPARE(stateOf(window_->game()), ended);
}

void ReplayFileTest::newGameEndsTheReplay() {
    const QString path = dir_->filePath(QStringLiteral("game.dulmar"));
    playAndSave(path);
    QVERIFY(window_->openReplay(path));
    window_->advance(2500);
    QVERIFY(window_->game().state().shotCount > 0);
    QTest::keyClick(window_.get(), Qt::Key_F2);
    QVERIFY(!window_->session().replaying());
    QVERIFY(!replayLabel()->isVisible());
    QCOMPARE(window_->game().state().shotCount, 0);
    for (int n = 1; n <= kBalls; ++n)
        QCOMPARE(QPoint(static_cast<int>(window_->game().ball(n).left),
                        static_cast<int>(window_->game().ball(n).top)),
                 kRack[n - 1]);
    // The new game is the player's.
    QTest::keyClick(window_->table(), Qt::Key_Down);
    QTest::keyClick(window_->table(), Qt::Key_Space);
    QCOMPARE(window_->game().state().shotCount, 1);
}

void ReplayFileTest::badFilesAreOneMessage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good =
        "dulmar-replay 1\nrules 1\naim 700 160 440\nshot 700\naim 2200 140.5 398.5\nshot 2240\nend 9000\n";
    QTest::newRow("truncated") << good.left(good.indexOf("shot 2240"))
                               << QStringLiteral("cut short: no 'end' line");
    QTest::newRow("cut inside a word")
        << good.left(good.indexOf("shot 2240") + 3) << QStringLiteral("line 6: unknown word 'sho'");
    QTest::newRow("altered word") << QByteArray(good).replace("shot 700", "shoot 700")
                                  << QStringLiteral("line 4: unknown word 'shoot'");
    QTest::newRow("altered number") << QByteArray(good).replace("440", "4x0")
                                    << QStringLiteral("line 3: not a number: '4x0'");
    QTest::newRow("10 MB") << good + QByteArray(10 << 20, 'x') << QStringLiteral("larger than 1024 KiB");
    QByteArray binary(4096, '\0');
    QRandomGenerator rng(16);
    for (char& c : binary) c = static_cast<char>(rng.bounded(256));
    QTest::newRow("binary") << binary << QStringLiteral("not a Dulmar replay");
    QTest::newRow("binary after the header") << good.left(24) + binary << QStringLiteral("line 3");
    QTest::newRow("format 2") << QByteArray(good).replace("dulmar-replay 1", "dulmar-replay 2")
                              << QStringLiteral("replay format 2 is not the one this Dulmar reads (1)");
    QTest::newRow("rules 2") << QByteArray(good).replace("rules 1", "rules 2")
                             << QStringLiteral("recorded with rules version 2; this Dulmar plays version 1");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
    QTest::newRow("missing") << QByteArray("missing") << QStringLiteral("No such file");
    QTest::newRow("folder") << QByteArray("folder") << QStringLiteral("folder");
    // Opening a FIFO would wait for a writer, and a device may never end.
    QTest::newRow("fifo") << QByteArray("fifo") << QStringLiteral("not a regular file");
    QTest::newRow("device") << QByteArray("device") << QStringLiteral("not a regular file");
}

// Each is one message naming the file and the fault; the game in play,
// mid-roll, goes on as if nothing had been opened.
void ReplayFileTest::badFilesAreOneMessage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QString path = dir_->filePath(QStringLiteral("bad\x1b[31m.dulmar"));
    if (bytes == "missing") {
        path = dir_->filePath(QStringLiteral("nothing-here.dulmar"));
    } else if (bytes == "folder") {
        path = dir_->filePath(QStringLiteral("folder.dulmar"));
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("folder.dulmar")));
    } else if (bytes == "fifo") {
        path = dir_->filePath(QStringLiteral("fifo.dulmar"));
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (bytes == "device") {
        path = QStringLiteral("/dev/zero");
    } else {
        QVERIFY(writeFile(path, bytes));
    }

    window_->advance(300);
    window_->shootFrom(160, 440);
    window_->advance(450);
    const QByteArray before = QByteArray::fromStdString(dumpJson(window_->game()));
    const std::int64_t due = window_->session().nextDueOnFrontEndClock();
    window_->replayPath = path;
    {
        // Should the open wait for a writer, one comes after a while and
        // writes nothing: the row fails on its message rather than hangs.
        const FifoWriterLater unblock(bytes == "fifo" ? path : QString());
        trigger(window_.get(), "mnuOpenReplay");
    }
    QCOMPARE(window_->replayErrors.size(), 1);
    const QString message = window_->replayErrors.first();
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(QString::fromStdString(quoteWord(QFileInfo(path).fileName().toStdString()))),
             qPrintable(message));
    QVERIFY2(!message.contains(QLatin1Char('\x1b')) && !message.contains(QLatin1Char('\n')),
             qPrintable(message));
    QVERIFY(!window_->session().replaying());
    QCOMPARE(QByteArray::fromStdString(dumpJson(window_->game())), before);
    QCOMPARE(window_->session().nextDueOnFrontEndClock(), due);
    QVERIFY(!replayLabel()->isVisible());
}

void ReplayFileTest::aReplayWaitsForTheEndBoxsAnswer() {
    const QString path = dir_->filePath(QStringLiteral("game.dulmar"));
    QVERIFY(writeFile(path, "dulmar-replay 1\nrules 1\naim 700 160 440\nshot 700\nend 3000\n"));
    window_->holdBoxes = true;
    window_->shootFrom(0, 150);
    for (int i = 0; i < 100 && window_->boxes.isEmpty(); ++i) window_->advance(50);
    QVERIFY(window_->game().endBoxOpen());
    QVERIFY(window_->findChild<QAction*>(QStringLiteral("mnuOpenReplay"))->isEnabled());
    // Read and kept: the box and its game stay until the player answers.
    QVERIFY(window_->openReplay(path));
    QVERIFY(window_->session().replayWaiting());
    QVERIFY(!window_->session().replaying());
    QVERIFY(window_->game().endBoxOpen());
    window_->endBoxClosed();
    QVERIFY(window_->session().replaying());
    QVERIFY(replayLabel()->isVisible());
    QCOMPARE(window_->game().state().shotCount, 0);
}

void ReplayFileTest::aFileThatCannotBeWrittenIsOneMessage() {
    window_->replayPath = dir_->filePath(QStringLiteral("no-such-folder/game.dulmar"));
    trigger(window_.get(), "mnuSaveReplay");
    QCOMPARE(window_->replayErrors.size(), 1);
    QVERIFY2(
        window_->replayErrors.first().startsWith(QStringLiteral("Cannot save the replay 'game.dulmar': ")),
        qPrintable(window_->replayErrors.first()));
}

// A game whose replay would pass the 1 MiB a reader takes is said at once,
// and no file is written: here a replay just under the bound, played on
// by a shot.
void ReplayFileTest::aGameTooLongToReadIsNotSaved() {
    QByteArray text = "dulmar-replay 1\nrules 1\n";
    const QByteArray line = "line 10 20 30 40 ff0000\n";
    while (text.size() + line.size() + 8 < static_cast<int>(kReplayMaxBytes)) text += line;
    text += "end 10\n";
    const QString path = dir_->filePath(QStringLiteral("long.dulmar"));
    QVERIFY(writeFile(path, text));
    QVERIFY(window_->openReplay(path));
    playToTheEnd();
    // An aim and a shot take it past the bound.
    window_->shootFrom(150, 150);
    const QString saved = dir_->filePath(QStringLiteral("long-game.dulmar"));
    window_->replayPath = saved;
    trigger(window_.get(), "mnuSaveReplay");
    QCOMPARE(window_->replayErrors.size(), 1);
    QCOMPARE(window_->replayErrors.first(),
             QStringLiteral("Cannot save the replay 'long-game.dulmar': the game is too long for a replay."));
    QVERIFY(!QFile::exists(saved));
}

// A replay may hold places far off the table, past any int: lines left by
// the game before, and aims that send the white ball after them. The
// window plays and paints them all the same (under the sanitizers, no
// float converted out of an int's range).
void ReplayFileTest::placesFarOffTheTableAreDrawn() {
    const QString path = dir_->filePath(QStringLiteral("far.dulmar"));
    QVERIFY(writeFile(path,
                      "dulmar-replay 1\nrules 1\n"
                      "line 3000000000 -3000000000 160 440 ffffff\n"
                      "line -1e+38 1e+38 3e+38 -3e+38 000000\n"
                      "line -1e+20 300 1e+20 300 ffffff\n"
                      "aim 500 3000000000 -3000000000\nshot 520\n"
                      "aim 900 -3e+38 3e+38\nshot 910\nend 4000\n"));
    QVERIFY(window_->openReplay(path));
    QVERIFY(window_->replayErrors.isEmpty());
    // The start's white line as far as it crosses the table, from -1e20
    // to 1e20.
    window_->advance(100);
    const QImage start = window_->table()->grab().toImage();
    const auto at = [&](int x, int y) {
        return start.pixel(QPoint(x, y) * start.devicePixelRatio() +
                           QPoint(TableView::kBorder, TableView::kBorder) * start.devicePixelRatio()) &
               0xFFFFFF;
    };
    QCOMPARE(at(60, 300), 0xFFFFFFu);
    QCOMPARE(at(250, 300), 0xFFFFFFu);
    for (int i = 0; i < 60 && window_->session().replaying(); ++i) {
        window_->advance(70);
        QVERIFY(!window_->grab().isNull());
    }
    playToTheEnd();
    // The last shot's cue line, out to the aim.
    QCOMPARE(window_->game().lines().size(), std::size_t{1});
    const Line& cue = window_->game().lines().front();
    QCOMPARE(std::max(std::abs(cue.x1), std::abs(cue.x2)), 3e38f);
    QVERIFY(!window_->grab().isNull());
}

namespace {

// Holds the process's file size limit at `bytes` while it lives: a write
// beyond it fails with EFBIG (the signal it would raise is ignored), as
// one onto a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// Mounts a 64 KiB tmpfs on `dir` in a mount namespace of this process's
// own, so that nothing outside sees it; false where that is not allowed.
bool mountSmallTmpfs(const QString& dir) {
    static const bool ownNamespace =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ownNamespace &&
           mount("dulmar-test", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") == 0;
}

// Writes zeros into `path` until the disk holds no more.
void fillDisk(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, '\0');
    while (f.write(block) == block.size()) {
    }
}

}  // namespace

void ReplayFileTest::aFailedWriteKeepsTheOldFile_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("aims");
    QTest::addColumn<QString>("reason");
    // A short replay is still in QSaveFile's buffer when it is committed.
    QTest::newRow("full disk") << "tmpfs" << 0 << "No space left on device";
    QTest::newRow("full disk, long replay") << "tmpfs" << 3000 << "No space left on device";
    QTest::newRow("file size limit") << "limit" << 0 << "File too large";
    QTest::newRow("file size limit, long replay") << "limit" << 3000 << "File too large";
}

// A save that cannot be written whole is one message naming the file and
// the reason, and the replay it would have replaced stays as it was.
void ReplayFileTest::aFailedWriteKeepsTheOldFile() {
    QFETCH(QString, device);
    QFETCH(int, aims);
    QFETCH(QString, reason);
    QString folder = dir_->filePath(QStringLiteral("disk-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    if (device == QLatin1String("tmpfs") && !mountSmallTmpfs(folder))
        QSKIP("cannot mount a tmpfs here (needs root and a mount namespace)");
    const auto unmount = qScopeGuard([&] {
        if (device == QLatin1String("tmpfs")) umount(QFile::encodeName(folder).constData());
    });
    const QString path = folder + QStringLiteral("/old.dulmar");
    window_->shootFrom(160, 440);
    window_->advance(9000);
    window_->replayPath = path;
    trigger(window_.get(), "mnuSaveReplay");
    QVERIFY(window_->replayErrors.isEmpty());
    const QByteArray old = fileText(path);
    QVERIFY(old.startsWith("dulmar-replay 1\n"));

    // A longer game: its text outgrows the write buffer.
    trigger(window_.get(), "mnuNew");
    for (int i = 0; i < aims; ++i) {
        window_->now += 5;
        const QPointF pos(20 + i % 300 + TableView::kBorder, 20 + i % 400 + TableView::kBorder);
        QMouseEvent move(QEvent::MouseMove, pos, window_->table()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window_->table(), &move);
    }
    window_->shootFrom(300, 200);
    window_->advance(3000);
    if (device == QLatin1String("tmpfs")) {
        fillDisk(folder + QStringLiteral("/filler"));
        trigger(window_.get(), "mnuSaveReplay");
    } else {
        FileSizeLimit limit(static_cast<rlim_t>(old.size()));
        QVERIFY(limit.ok());
        trigger(window_.get(), "mnuSaveReplay");
    }
    QCOMPARE(window_->replayErrors.size(), 1);
    const QString message = window_->replayErrors.first();
    QVERIFY2(message.startsWith(QStringLiteral("Cannot save the replay 'old.dulmar': ")),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(fileText(path), old);
    // No temporary file is left behind either.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             device == QLatin1String("tmpfs")
                 ? QStringList({QStringLiteral("filler"), QStringLiteral("old.dulmar")})
                 : QStringList{QStringLiteral("old.dulmar")});
}

// A name from the command line is the system's bytes, which need not be
// UTF-8: the file they name plays, and one that is missing is named by
// those bytes, escaped, not by a replacement character.
void ReplayFileTest::aNameThatIsNotUtf8IsOpenedByItsBytes() {
    const QString saved = dir_->filePath(QStringLiteral("game.dulmar"));
    const QByteArray ended = playAndSave(saved);
    const QByteArray name = QFile::encodeName(dir_->path()) + "/ok\xe9.dulmar";
    QVERIFY(::rename(QFile::encodeName(saved).constData(), name.constData()) == 0);
    QVERIFY(window_->openReplay(name));
    playToTheEnd();
    QCOMPARE(stateOf(window_->game()), ended);
    QVERIFY(window_->replayErrors.isEmpty());

    QVERIFY(!window_->openReplay(QByteArray(QFile::encodeName(dir_->path()) + "/gone\xe9.dulmar")));
    QCOMPARE(window_->replayErrors.value(0),
             QStringLiteral("Cannot play the replay 'gone\\xe9.dulmar': No such file or directory."));
}

QTEST_MAIN(ReplayFileTest)
#include "replay_file_test.moc"
