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
QFont dialogFont(const look::DialogFont& f) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(f.points);
    font.setBold(f.bold);
    font.setItalic(f.italic);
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
// it is narrowed (never shrunk) until the longest line fits its box, in
// the look's steps.
void narrowToFit(const QList<QLineEdit*>& lines) {
    QFont font = lines.front()->font();
    auto widest = [&lines](const QFont& f) {
        const QFontMetricsF metrics(f);
        qreal w = 0;
        for (const QLineEdit* line : lines) w = std::max(w, metrics.horizontalAdvance(line->text()));
        return w;
    };
    const qreal room = lines.front()->width() - look::kInstructionsLineMargins;
    constexpr int kStep = look::kInstructionsNarrowingStep;
    for (int stretch = 100; stretch > look::kInstructionsNarrowest && widest(font) > room; stretch -= kStep)
        font.setStretch(stretch - kStep);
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
    textArea_->setGeometry(toQRect(look::kInstructionsBackdrop));
    textArea_->setFont(dialogFont(look::kInstructionsBackdropFont));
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
    okButton_->setFont(dialogFont(look::kInstructionsOkFont));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // Behind the six line boxes, which paint no background of their own.
    auto* linePanel = new QWidget(this);
    linePanel->setObjectName(QStringLiteral("linePanel"));
    linePanel->setGeometry(toQRect(look::kInstructionsLinePanel));
    linePanel->setAutoFillBackground(true);
    QPalette panelPalette = linePanel->palette();
    panelPalette.setColor(QPalette::Window, lineBackground());
    linePanel->setPalette(panelPalette);

    const QFont lineFont = dialogFont(look::kInstructionsLineFont);
    const QColor clear(Qt::transparent);
    QLineEdit** boxes[] = {&line1_, &line2_, &line3_, &line4_, &line5_, &line6_};
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        const look::InstructionLine& line = look::kInstructionLines[i];
        *boxes[i] = makeLine(this, line.objectName, toQRect(line.place), lineFont, clear);
    }
    const look::InstructionLine& enjoy = look::kInstructionLines.back();
    enjoyLine_ = makeLine(this, enjoy.objectName, toQRect(enjoy.place),
                          dialogFont(look::kInstructionsEnjoyFont), lineBackground());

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
