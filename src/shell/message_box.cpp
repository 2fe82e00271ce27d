#include "shell/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <memory>

namespace dulmar {

QMessageBox* makeMessageBox(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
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
