#include "shell/message_box.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>

#include <memory>

#include "shell/platform.h"

namespace dulmar {

QMessageBox* makeMessageBox(QWidget* parent, const QString& title, const QString& text) {
    // A title and a close button, no minimize or maximize: a message has
    // one size and goes with its window.
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent,
                                Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                    Qt::MSWindowsFixedSizeDialogHint);
    platform::refuseMaximize(box);
    // The button box gives standard buttons the theme's icon when the
    // style asks for it; the OK here is words only.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    // The box takes its width from its contents: the button row, which
    // spans it, holds it wide enough for the whole title where the title
    // bar needs more.
    if (const int width = platform::widthForTitle(title)) {
        const QMargins margins = box->layout()->contentsMargins();
        box->findChild<QDialogButtonBox*>()->setMinimumWidth(width - margins.left() - margins.right());
    }
    return box;
}

void showMessageBox(QWidget* parent, const QString& title, const QString& text) {
    std::unique_ptr<QMessageBox> box(makeMessageBox(parent, title, text));
    box->exec();
}

}  // namespace dulmar
