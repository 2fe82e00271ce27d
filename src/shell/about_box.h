// Help > About Dulmar: the program's name, version, what it is and its
// licence. It only informs: nothing in the game changes behind it.
#pragma once

#include <QString>

class QWidget;

namespace dulmar {

QString aboutTitle();
QString aboutText();

// Shows the box over parent and returns when it is closed.
void showAboutBox(QWidget* parent);

}  // namespace dulmar
