#include "about_box.h"

#include <QCoreApplication>

#include "message_box.h"
#include "version.h"

namespace dulmar {

QString aboutTitle() { return QCoreApplication::translate("dulmar::AboutBox", "About Dulmar"); }

QString aboutText() {
    return QCoreApplication::translate("dulmar::AboutBox",
                                       "Dulmar %1\n\n"
                                       "Pocket billiards on an upright table with ten balls.\n\n"
                                       "Free software under the MIT licence.")
        .arg(QLatin1String(kVersion));
}

void showAboutBox(QWidget* parent) { showMessageBox(parent, aboutTitle(), aboutText()); }

}  // namespace dulmar
