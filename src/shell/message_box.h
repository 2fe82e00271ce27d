// The program's plain message box: the given title and text, no icon,
// and one OK button that carries no picture either (the desktop's theme
// would put a check mark on it).
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace dulmar {

// A box or dialog takes only presses that begin while it is open: the
// system's repeats of a key held down from before (the Enter or Space that
// took the shot which opened it) never answer it.
void ignoreHeldKeys(QWidget* dialog);

// The box, made but not shown; parent owns it.
QMessageBox* makeMessageBox(QWidget* parent, const QString& title, const QString& text);

// Shows the box over parent and returns when it is acknowledged.
void showMessageBox(QWidget* parent, const QString& title, const QString& text);

}  // namespace dulmar
