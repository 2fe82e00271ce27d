#include "shell/message_box.h"

#include <QAbstractButton>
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
    return box;
}

void showMessageBox(QWidget* parent, const QString& title, const QString& text) {
    std::unique_ptr<QMessageBox> box(makeMessageBox(parent, title, text));
    box->exec();
}

}  // namespace dulmar
