#include "instructions_dialog.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "main_window.h"

namespace dulmar {

namespace {

// The dialog was laid out for this face; fontconfig maps it to the
// system's sans serif where it is missing.
QFont dialogFont(qreal points, bool bold, bool italic) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The colour behind the lines of text.
QColor lineBackground() { return QApplication::palette("QMenu").color(QPalette::Window); }

QLineEdit* makeLine(QWidget* parent, const char* name, QRect geometry, const QFont& font,
                    const QColor& base) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(geometry);
    line->setFont(font);
    line->setFrame(false);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Base, base);
    line->setPalette(pal);
    return line;
}

// The lines were written for a narrow face; where the substitute is wider,
// it is narrowed (never shrunk) until the longest line fits its box.
void narrowToFit(const QList<QLineEdit*>& lines) {
    QFont font = lines.front()->font();
    auto widest = [&lines](const QFont& f) {
        const QFontMetricsF metrics(f);
        qreal w = 0;
        for (const QLineEdit* line : lines) w = std::max(w, metrics.horizontalAdvance(line->text()));
        return w;
    };
    // A frameless line edit keeps two pixels each side, and one for the cursor.
    constexpr int kEditMargins = 6;
    const qreal room = lines.front()->width() - kEditMargins;
    for (int stretch = 100; stretch > 50 && widest(font) > room; stretch -= 2) font.setStretch(stretch - 2);
    for (QLineEdit* line : lines) line->setFont(font);
}

}  // namespace

frmInstructBox::frmInstructBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmInstructBox"));
    setWindowTitle(tr("Playing Instructions"));
    setFixedSize(kClientWidth, kClientHeight);
    setModal(true);

    // Created back to front: each control lies over the ones made before it.
    txtInstruct_ = new QTextEdit(this);
    txtInstruct_->setObjectName(QStringLiteral("txtInstruct"));
    // Taller than the dialog on purpose: it is the grey backdrop of all of it.
    txtInstruct_->setGeometry(0, 0, 369, 401);
    txtInstruct_->setFont(dialogFont(9.75, true, false));
    txtInstruct_->setAlignment(Qt::AlignCenter);
    txtInstruct_->setAcceptRichText(false);
    txtInstruct_->setTabChangesFocus(true);
    txtInstruct_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtInstruct_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette backdrop = txtInstruct_->palette();
    backdrop.setColor(QPalette::Base, QColor(192, 192, 192));
    txtInstruct_->setPalette(backdrop);

    cmdOK_ = new QPushButton(tr("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(144, 208, 83, 35);
    cmdOK_->setFont(dialogFont(8.25, true, false));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &frmInstructBox::cmdOK_Click);

    // The six line boxes lie 16 pixels apart but are up to 19 high: each
    // covers the bottom of the one above it, where the tails of g, p and y
    // are. So they paint no background of their own, and one panel behind
    // all six paints it for them, over the same pixels.
    auto* linePanel = new QWidget(this);
    linePanel->setObjectName(QStringLiteral("linePanel"));
    linePanel->setGeometry(32, 32, 305, 99);
    linePanel->setAutoFillBackground(true);
    QPalette panelPalette = linePanel->palette();
    panelPalette.setColor(QPalette::Window, lineBackground());
    linePanel->setPalette(panelPalette);

    const QFont lineFont = dialogFont(9.75, false, true);
    const QColor clear(Qt::transparent);
    Text1_ = makeLine(this, "Text1", {32, 32, 305, 17}, lineFont, clear);
    Text2_ = makeLine(this, "Text2", {32, 48, 305, 19}, lineFont, clear);
    Text3_ = makeLine(this, "Text3", {32, 64, 305, 19}, lineFont, clear);
    Text4_ = makeLine(this, "Text4", {32, 80, 305, 19}, lineFont, clear);
    Text5_ = makeLine(this, "Text5", {32, 96, 305, 19}, lineFont, clear);
    Text6_ = makeLine(this, "Text6", {32, 112, 305, 19}, lineFont, clear);
    Text8_ = makeLine(this, "Text8", {128, 160, 225, 38}, dialogFont(12, false, true), lineBackground());

    QWidget* tabOrder[] = {cmdOK_, txtInstruct_, Text1_, Text2_, Text3_, Text4_, Text5_, Text6_, Text8_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    cmdOK_->setFocus();

    // Screen readers announce each line box by its place in the text.
    txtInstruct_->setAccessibleName(tr("Playing instructions"));
    const QList<QLineEdit*> lines{Text1_, Text2_, Text3_, Text4_, Text5_, Text6_, Text8_};
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i]->setAccessibleName(tr("Instructions, line %1").arg(i + 1));
    cmdOK_->setAccessibleName(tr("OK"));
    cmdOK_->setAccessibleDescription(tr("Closes the instructions"));

    Form_Load();
    narrowToFit({Text1_, Text2_, Text3_, Text4_, Text5_, Text6_});
}

void frmInstructBox::Form_Load() {
    Text1_->setText(QStringLiteral(" There are many versions of dulmar or billiard games."));
    Text2_->setText(QStringLiteral(" For example, you may try to sink all the balls but"));
    Text3_->setText(QStringLiteral(" the black one must go last, and the white one must"));
    Text4_->setText(QStringLiteral(" be the only one left on the table. So, double click"));
    Text5_->setText(QStringLiteral(" behind the white ball to shoot and start the game."));
    Text6_->setText(QStringLiteral(" "));
    Text8_->setText(QStringLiteral(" Enjoy It !!!"));
    // Show each line from its start, not scrolled to the cursor at its end.
    for (QLineEdit* line : {Text1_, Text2_, Text3_, Text4_, Text5_, Text6_, Text8_})
        line->setCursorPosition(0);
}

void frmInstructBox::cmdOK_Click() { accept(); }

void frmInstructBox::keyPressEvent(QKeyEvent* event) {
    // OK is also the cancel button: Esc presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmInstructBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    cmdOK_->setFocus();
}

}  // namespace dulmar
