// The program's plain message box: the given title and text, no icon,
// and one OK button that carries no picture either (the desktop's theme
// would put a check mark on it).
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace dulmar {

// The box, made but not shown; parent owns it.
QMessageBox* makeMessageBox(QWidget* parent, const QString& title, const QString& text);

// Shows the box over parent and returns when it is acknowledged.
void showMessageBox(QWidget* parent, const QString& title, const QString& text);

}  // namespace dulmar
