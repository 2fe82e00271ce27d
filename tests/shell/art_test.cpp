// The drawn art on its own: the table picture at several device scales, the
// ten ball looks and the 16-colour icon.
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "shell/art.h"
#include "shell/table_view.h"

#include "test_support.h"

using namespace dulmar;

namespace {

constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kMagenta = qRgb(192, 0, 192);

// Holds the process's address space to what it uses now plus headroom,
// so that a large allocation is refused as on a machine without the
// memory (overcommit would grant it here and never touch it).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t headroom) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit held = saved_;
        held.rlim_cur = inUse() + headroom;
        ok_ = setrlimit(RLIMIT_AS, &held) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    bool ok() const { return ok_; }

private:
    static rlim_t inUse() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
        return 0;
    }
    rlimit saved_{};
    bool ok_ = false;
};

}  // namespace

class ArtTest : public QObject {
    Q_OBJECT
private slots:
    void pictureKeepsThreeColours_data();
    void pictureKeepsThreeColours();
    void pictureIsDrawnAtDeviceResolution();
    void artFitsTheMemoryThereIs();
    void ballLooks_data();
    void ballLooks();
    void desktopShowsTheLooksPixels();
    void tableViewDrawsBallsOnDevicePixels();
    void ballCornersAreTransparent();
    void tableViewDrawsLinesAsEveryPaintDid();
    void aNewLineRepaintsOnlyItsArea();
    void icon_data();
    void icon();
};

void ArtTest::pictureKeepsThreeColours_data() {
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 1.5") << 1.5;
    QTest::newRow("scale 2") << 2.0;
    QTest::newRow("scale 3") << 3.0;
}

void ArtTest::pictureKeepsThreeColours() {
    QFETCH(qreal, dpr);
    const QImage picture = art::tablePicture(dpr);
    QCOMPARE(picture.size(),
             QSize(static_cast<int>(std::ceil(315 * dpr)), static_cast<int>(std::ceil(464 * dpr))));
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(picture.size()) / dpr);
    const QSet<QRgb> allowed{kBlack | 0xFF000000u, kMaroon | 0xFF000000u, kGreen | 0xFF000000u};
    QSet<QRgb> seen;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) seen.insert(picture.pixel(x, y));
    QCOMPARE(seen, allowed);
}

// At scale 2 the pocket rims are finer than a doubled scale-1 picture, and
// only there: straight edges fall on whole pixels at both scales.
void ArtTest::pictureIsDrawnAtDeviceResolution() {
    const QImage one = art::tablePicture(1);
    const QImage two = art::tablePicture(2);
    const QPointF pockets[] = {{39, 45}, {276.5, 45.5}, {30, 231}, {282, 229.5}, {38.5, 427.5}, {276, 429}};
    int finer = 0;
    for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x) {
            if (two.pixel(x, y) == one.pixel(x / 2, y / 2)) continue;
            ++finer;
            const QPointF at((x + 0.5) / 2 - 0.5, (y + 0.5) / 2 - 0.5);
            bool nearRim = false;
            for (const QPointF& c : pockets) {
                const qreal d = std::hypot(at.x() - c.x(), at.y() - c.y());
                nearRim = nearRim || (d > 14 && d < 17);
            }
            QVERIFY2(nearRim,
                     qPrintable(
                         QStringLiteral("device pixel %1,%2 differs away from a pocket rim").arg(x).arg(y)));
        }
    QVERIFY(finer > 0);
}

// A scale whose pictures the system refuses memory for (the table at the
// largest ratio takes 58 MB) gets them at a coarser resolution, still whole
// and in their colours, instead of a null image written through.
void ArtTest::artFitsTheMemoryThereIs() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves terabytes of address space: no limit can be set");
#endif
    QImage picture;
    QImage ball;
    {
        const AddressSpaceLimit limit(24u << 20);
        QVERIFY(limit.ok());
        picture = art::tablePicture(250);
        ball = art::ballImage(3, 2000);
    }
    QVERIFY(!picture.isNull());
    QVERIFY2(picture.devicePixelRatio() >= 1 && picture.devicePixelRatio() < look::kLargestRatio,
             qPrintable(QString::number(picture.devicePixelRatio())));
    const QSizeF logical = picture.deviceIndependentSize();
    QVERIFY2(std::abs(logical.width() - 315) < 1 && std::abs(logical.height() - 464) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(logical.width()).arg(logical.height())));
    struct Sample {
        QPointF at;
        QRgb colour;
    };
    const Sample samples[] = {{{2, 2}, kBlack}, {{20, 200}, kMaroon}, {{150, 200}, kGreen}};
    const qreal d = picture.devicePixelRatio();
    for (const Sample& s : samples) QCOMPARE(rgbText(picture.pixel((s.at * d).toPoint())), rgbText(s.colour));

    QVERIFY(!ball.isNull());
    QVERIFY(ball.devicePixelRatio() >= 1 && ball.devicePixelRatio() <= look::kLargestRatio);
    QCOMPARE(rgbText(ball.pixel(ball.width() / 2, ball.height() / 2)), rgbText(kYellow));
    QCOMPARE(qAlpha(ball.pixel(0, 0)), 0);
}

void ArtTest::ballLooks_data() {
    QTest::addColumn<int>("ball");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("colour");
    struct Row {
        const char* name;
        int ball;
        QPoint pixel;
        QRgb colour;
    };
    // Pixels of the 17 x 17 square; (8, 8) is the centre pixel.
    const Row rows[] = {
        {"1 white centre", 1, {8, 8}, kWhite},
        {"2 blue centre", 2, {8, 8}, kBlue},
        {"2 rising hatch", 2, {6, 6}, kBlack},
        {"2 rising hatch lower", 2, {10, 10}, kBlack},
        {"2 no falling hatch", 2, {10, 6}, kBlue},
        {"3 yellow centre", 3, {8, 8}, kYellow},
        {"3 falling hatch", 3, {10, 6}, kBlack},
        {"3 falling hatch lower", 3, {6, 10}, kBlack},
        {"3 no rising hatch", 3, {6, 6}, kYellow},
        {"4 red centre", 4, {8, 8}, kRed},
        {"4 upper horizontal hatch", 4, {8, 4}, kBlack},
        {"4 lower horizontal hatch", 4, {5, 12}, kBlack},
        {"4 hatch one pixel thin", 4, {8, 5}, kRed},
        {"4 no vertical hatch", 4, {4, 8}, kRed},
        {"5 magenta centre", 5, {8, 8}, kMagenta},
        {"5 left vertical hatch", 5, {4, 8}, kBlack},
        {"5 right vertical hatch", 5, {12, 11}, kBlack},
        {"5 hatch one pixel thin", 5, {11, 8}, kMagenta},
        {"5 no horizontal hatch", 5, {8, 4}, kMagenta},
        {"6 black centre", 6, {8, 8}, kBlack},
        {"7 centre", 7, {8, 8}, qRgb(128, 64, 64)},
        {"8 grey centre", 8, {8, 8}, qRgb(128, 128, 128)},
        {"9 teal centre", 9, {8, 8}, qRgb(0, 128, 128)},
        {"10 light grey centre", 10, {8, 8}, qRgb(192, 192, 192)},
    };
    for (const Row& r : rows) QTest::newRow(r.name) << r.ball << r.pixel << r.colour;
}

// The page's ball: the look's pixels as the page gets them.
QImage webBallImage(int ball, qreal dpr) {
    const look::Rgba rgba = look::ballPicture(ball, dpr);
    QImage image(rgba.bytes.data(), rgba.width, rgba.height, rgba.width * 4, QImage::Format_RGBA8888);
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    copy.setDevicePixelRatio(dpr);
    return copy;
}

// Both the desktop's balls and the page's show every row.
void ArtTest::ballLooks() {
    QFETCH(int, ball);
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, colour);
    for (qreal dpr : {1.0, 2.0}) {
        for (const bool web : {false, true}) {
            const QImage image = web ? webBallImage(ball, dpr) : art::ballImage(ball, dpr);
            QCOMPARE(image.deviceIndependentSize(), QSizeF(17, 17));
            const QRgb got = blockColour(image, pixel, colour);
            QVERIFY2(got == (colour | 0xFF000000u), qPrintable(QStringLiteral("%1 at scale %2: got %3")
                                                                   .arg(web ? "page" : "desktop")
                                                                   .arg(dpr)
                                                                   .arg(rgbText(got))));
        }
    }
}

// The desktop shows the look's own pixels: table and balls byte for byte
// what the page gets, at the scales screens have.
void ArtTest::desktopShowsTheLooksPixels() {
    const auto same = [](const QImage& desktop, const look::Rgba& web) {
        if (desktop.size() != QSize(web.width, web.height) || desktop.devicePixelRatio() != web.ratio)
            return false;
        const QImage bytes = desktop.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < web.height; ++y)
            if (std::memcmp(bytes.constScanLine(y), &web.bytes[std::size_t(y) * web.width * 4],
                            web.width * 4) != 0)
                return false;
        return true;
    };
    for (qreal dpr : {1.0, 1.5, 2.0, 3.0}) {
        QVERIFY2(same(art::tablePicture(dpr), look::tablePicture(dpr)), qPrintable(QString::number(dpr)));
        for (int ball = 1; ball <= 10; ++ball)
            QVERIFY2(same(art::ballImage(ball, dpr), look::ballPicture(ball, dpr)),
                     qPrintable(QStringLiteral("ball %1 at scale %2").arg(ball).arg(dpr)));
    }
}

// The table view at this process's scale (the test runs at 1, 1.5, 2 and
// 3): each ball at a fractional place is the look's picture laid on the
// table at the nearest device pixel, unresampled, so that the page, which
// lays the same pixels there, shows the same screen.
void ArtTest::tableViewDrawsBallsOnDevicePixels() {
    Table table;
    const struct {
        float left, top;
    } places[kBalls] = {{100.3f, 200.7f}, {150.49f, 50.51f}, {30.25f, 60.75f}, {200.5f, 300.5f},
                        {250.1f, 400.9f}, {60.66f, 120.34f}, {120.8f, 330.2f}, {180.45f, 240.55f},
                        {275.6f, 90.4f},  {90.0f, 410.0f}};
    for (int n = 0; n < kBalls; ++n) table.balls[n] = {places[n].left, places[n].top, true};
    TableView view(table);
    view.resize(view.sizeHint());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const qreal dpr = view.devicePixelRatioF();
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);

    QImage want = art::tablePicture(dpr).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    want.setDevicePixelRatio(1);
    {
        QPainter p(&want);
        for (int n = 1; n <= kBalls; ++n) {
            QImage ball = art::ballImage(n, dpr);
            ball.setDevicePixelRatio(1);
            const QPoint at(static_cast<int>(std::floor(places[n - 1].left * dpr + 0.5)),
                            static_cast<int>(std::floor(places[n - 1].top * dpr + 0.5)));
            p.drawImage(at, ball);
        }
    }
    want = want.convertToFormat(QImage::Format_RGB32);
    const int border = static_cast<int>(std::lround(TableView::kBorder * dpr));
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (shown.pixel(x + border, y + border) != want.pixel(x, y)) {
                if (differ++ == 0) first = {x, y};
            }
    QVERIFY2(differ == 0,
             qPrintable(QStringLiteral("at scale %1, %2 device pixels differ, the first at %3,%4: "
                                       "shown %5, wanted %6")
                            .arg(dpr)
                            .arg(differ)
                            .arg(first.x())
                            .arg(first.y())
                            .arg(rgbText(shown.pixel(first + QPoint(border, border))))
                            .arg(rgbText(want.pixel(first)))));
}

// A ball is a circle: the square's corners show the table through it, its
// outline is dark, and the black ball's outline is dark red.
void ArtTest::ballCornersAreTransparent() {
    for (int ball = 1; ball <= 10; ++ball) {
        const QImage image = art::ballImage(ball, 1);
        for (QPoint corner : {QPoint(0, 0), QPoint(16, 0), QPoint(0, 16), QPoint(16, 16)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        const QRgb top = image.pixel(8, 0);
        QVERIFY2(qAlpha(top) > 200, qPrintable(QString::number(qAlpha(top))));
        if (ball == 6) {
            QVERIFY2(qRed(top) > 40 && qGreen(top) < 16 && qBlue(top) < 16, qPrintable(rgbText(top)));
        } else {
            QVERIFY2(qRed(top) < 48 && qGreen(top) < 48 && qBlue(top) < 48, qPrintable(rgbText(top)));
        }
    }
}

void ArtTest::icon_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("32 x 32") << 32;
    QTest::newRow("16 x 16") << 16;
}

void ArtTest::icon() {
    QFETCH(int, size);
    const QImage image = art::iconImage(size);
    QCOMPARE(image.size(), QSize(size, size));
    // The sixteen colours of the classic VGA palette, written out here so
    // that the check does not lean on the program's own table.
    const QSet<QRgb> vga{qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                         qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                         qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                         qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    QSet<QRgb> seen;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            QVERIFY2(vga.contains(c), qPrintable(rgbText(c)));
            seen.insert(c);
        }
    // Table corner, rail, pocket and stick, white ball, blue ball.
    for (QRgb needed : {kGreen, kMaroon, kBlack, kWhite, kBlue})
        QVERIFY2(seen.contains(needed | 0xFF000000u), qPrintable(rgbText(needed)));
    QVERIFY(art::windowIcon().availableSizes().contains(QSize(size, size)));
}

namespace {

// Lines of every kind: fractional ends, all directions, a dot, lines over
// the picture's edge, and the colours of the rules' pens.
std::vector<Line> someLines(int count, unsigned seed) {
    std::vector<Line> lines = {{10.5f, 10.5f, 300.25f, 450.75f, 0xFFFFFF},
                               {0, 0, 314, 0, 0xFF0000},
                               {-5, 200, 320, 210, 0x00FF00},
                               {157, -3, 157, 470, 0x0000FF},
                               {80.3f, 90.6f, 80.3f, 90.6f, 0xFFFF00},
                               {300, 20.2f, 20.7f, 400.1f, 0x808080}};
    QRandomGenerator rng(seed);
    while (static_cast<int>(lines.size()) < count) {
        const float x = static_cast<float>(rng.bounded(-20.0) + 320 * rng.generateDouble());
        const float y = static_cast<float>(rng.bounded(-20.0) + 470 * rng.generateDouble());
        lines.push_back({x, y, x + static_cast<float>(rng.bounded(60.0)) - 30,
                         y + static_cast<float>(rng.bounded(60.0)) - 30, rng.generate() & 0xFFFFFFu});
    }
    lines.resize(static_cast<std::size_t>(count));
    return lines;
}

QImage shownBy(TableView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

// However the lines came (a few at a time as in play, all at once, or in
// place of others), every pixel is the one a paint that drew all the
// lines over the picture gives: here the view without lines, with the
// lines drawn on it as the table's surface has them.
void ArtTest::tableViewDrawsLinesAsEveryPaintDid() {
    Table table;
    for (Ball& b : table.balls) b.visible = false;
    TableView view(table);
    view.resize(view.sizeHint());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const qreal dpr = view.devicePixelRatioF();
    const QImage bare = shownBy(view);
    const auto expected = [&](const std::vector<Line>& lines) {
        QImage image = bare.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        QPainter p(&image);
        p.setClipRect(view.contentsRect());
        p.translate(TableView::kBorder + 0.5, TableView::kBorder + 0.5);
        for (const Line& l : lines) {
            p.setPen(QPen(QColor::fromRgb(0xFF000000u | l.rgb), TableView::kLinePenWidth, Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        }
        p.end();
        return image.convertToFormat(QImage::Format_RGB32);
    };

    const std::vector<Line> all = someLines(300, 5);
    for (const int upTo : {1, 6, 7, 150, 300}) {
        table.lines.assign(all.begin(), all.begin() + upTo);
        view.linesChanged();
        QVERIFY2(shownBy(view) == expected(table.lines), qPrintable(QStringLiteral("%1 lines").arg(upTo)));
    }
    // Cleared and as many drawn again before the view hears of it, the
    // first of them the same.
    std::vector<Line> other = someLines(300, 9);
    table.lines = other;
    view.linesChanged();
    QVERIFY2(shownBy(view) == expected(other), "lines drawn in place of as many others");
    table.lines.clear();
    view.linesChanged();
    QVERIFY2(shownBy(view) == bare, "lines cleared");
    // A view made with the lines there already.
    table.lines = all;
    TableView fresh(table);
    fresh.resize(fresh.sizeHint());
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QVERIFY2(shownBy(fresh) == expected(all), "a view made with lines on the table");
}

// A line added during play repaints its own few pixels, not the area of
// all the lines before it.
void ArtTest::aNewLineRepaintsOnlyItsArea() {
    Table table;
    table.lines = someLines(500, 3);
    TableView view(table);
    view.resize(view.sizeHint());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    PaintRecorder recorder;
    view.installEventFilter(&recorder);
    table.lines.push_back({100, 100, 110.5f, 104, 0xFFFFFF});
    view.linesChanged();
    QTRY_VERIFY(recorder.paints > 0);
    const QRect reach = QRect(QPoint(100, 100), QPoint(111, 104))
                            .adjusted(-TableView::kLinePenWidth - 1, -TableView::kLinePenWidth - 1,
                                      TableView::kLinePenWidth + 1, TableView::kLinePenWidth + 1)
                            .translated(TableView::kBorder, TableView::kBorder);
    QVERIFY2(reach.contains(recorder.painted.boundingRect()),
             qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                            .arg(recorder.painted.boundingRect().x())
                            .arg(recorder.painted.boundingRect().y())
                            .arg(recorder.painted.boundingRect().width())
                            .arg(recorder.painted.boundingRect().height())));
}

QTEST_MAIN(ArtTest)
#include "art_test.moc"
