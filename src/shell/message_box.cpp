#include "message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace dulmar {

void showMessageBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    // The button box gives standard buttons the theme's icon when the
    // style asks for it; the OK here is words only.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

}  // namespace dulmar
