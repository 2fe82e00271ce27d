#include "shell/instructions_dialog.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "shell/main_window.h"
#include "shell/platform.h"

namespace dulmar {

namespace {

QRect toQRect(look::Rect r) { return {r.x, r.y, r.width, r.height}; }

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

InstructionsDialog::InstructionsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmInstructBox"));
    setWindowTitle(tr(look::kInstructionsTitle));
    setFixedSize(kClientWidth, kClientHeight);
    platform::refuseMaximize(this);
    setModal(true);

    // Created back to front: each control lies over the ones made before it.
    textArea_ = new QTextEdit(this);
    textArea_->setObjectName(QStringLiteral("txtInstruct"));
    // Taller than the dialog on purpose: it is the grey backdrop of all of it.
    textArea_->setGeometry(0, 0, 369, 401);
    textArea_->setFont(dialogFont(9.75, true, false));
    textArea_->setAlignment(Qt::AlignCenter);
    textArea_->setAcceptRichText(false);
    textArea_->setTabChangesFocus(true);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette backdrop = textArea_->palette();
    backdrop.setColor(QPalette::Base, QColor::fromRgb(0xFF000000u | look::kInstructionsBackground));
    textArea_->setPalette(backdrop);

    okButton_ = new QPushButton(tr("OK"), this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    okButton_->setGeometry(toQRect(look::kInstructionsOk));
    okButton_->setFont(dialogFont(8.25, true, false));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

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
    QLineEdit** boxes[] = {&line1_, &line2_, &line3_, &line4_, &line5_, &line6_};
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        const look::InstructionLine& line = look::kInstructionLines[i];
        *boxes[i] = makeLine(this, line.objectName, toQRect(line.place), lineFont, clear);
    }
    const look::InstructionLine& enjoy = look::kInstructionLines.back();
    enjoyLine_ =
        makeLine(this, enjoy.objectName, toQRect(enjoy.place), dialogFont(12, false, true), lineBackground());

    QWidget* tabOrder[] = {okButton_, textArea_, line1_, line2_, line3_, line4_, line5_, line6_, enjoyLine_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    okButton_->setFocus();

    // Screen readers announce each line box by its place in the text.
    textArea_->setAccessibleName(tr("Playing instructions"));
    const QList<QLineEdit*> lines{line1_, line2_, line3_, line4_, line5_, line6_, enjoyLine_};
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i]->setAccessibleName(tr("Instructions, line %1").arg(i + 1));
    okButton_->setAccessibleName(tr("OK"));
    okButton_->setAccessibleDescription(tr("Closes the instructions"));

    writeLines();
    narrowToFit({line1_, line2_, line3_, line4_, line5_, line6_});
}

void InstructionsDialog::writeLines() {
    const QList<QLineEdit*> boxes{line1_, line2_, line3_, line4_, line5_, line6_, enjoyLine_};
    for (qsizetype i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(QString::fromLatin1(look::kInstructionLines[static_cast<std::size_t>(i)].text));
    // Show each line from its start, not scrolled to the cursor at its end.
    for (QLineEdit* line : {line1_, line2_, line3_, line4_, line5_, line6_, enjoyLine_})
        line->setCursorPosition(0);
}

void InstructionsDialog::keyPressEvent(QKeyEvent* event) {
    // OK is also the cancel button: Esc presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        okButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InstructionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    okButton_->setFocus();
}

}  // namespace dulmar
