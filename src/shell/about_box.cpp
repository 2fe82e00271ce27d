/*
 * Translates the About box's title and text at each call and hands both to showMessageBox.
 */
#include "shell/about_box.h"

#include <QCoreApplication>

#include "look/look.h"
#include "shell/message_box.h"
#include "version.h"

namespace dulmar {

QString aboutTitle() { return QCoreApplication::translate("dulmar::AboutBox", look::kAboutTitle); }

QString aboutText() {
    // The version is filled in after the lookup, so the translation key doesn't change with it.
    return QCoreApplication::translate("dulmar::AboutBox", look::kAboutText).arg(QLatin1String(kVersion));
}

void showAboutBox(QWidget* parent) { showMessageBox(parent, aboutTitle(), aboutText()); }

}  // namespace dulmar
