// The program's plain message box: the given title and text, no icon,
// and one OK button that carries no picture either (the desktop's theme
// would put a check mark on it).
#pragma once

#include <QString>

class QWidget;

namespace dulmar {

// Shows the box over parent and returns when it is acknowledged.
void showMessageBox(QWidget* parent, const QString& title, const QString& text);

}  // namespace dulmar
