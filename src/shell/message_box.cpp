#include "shell/message_box.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>

#include <memory>

#include "shell/platform.h"

namespace dulmar {

namespace {

// Filters a dialog's own key events and those of its children: a repeat
// is dropped before a button sees it. Qt flags most repeats; X11's come
// as a release and a press at one moment, which may be unflagged, so a
// press at the very moment of that key's release is one too (the rule the
// session keeps for the table's keys).
class HeldKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            released_ = key->key();
            releasedAt_ = key->timestamp();
        }
        if (key->isAutoRepeat()) return true;
        return type != QEvent::KeyRelease && key->key() == released_ && key->timestamp() == releasedAt_;
    }

private:
    int released_ = 0;
    quint64 releasedAt_ = 0;
};

}  // namespace

void ignoreHeldKeys(QWidget* dialog) {
    // Keys go to the focused child: each child made by now is filtered too.
    auto* filter = new HeldKeyFilter(dialog);
    dialog->installEventFilter(filter);
    for (QWidget* child : dialog->findChildren<QWidget*>()) child->installEventFilter(filter);
}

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
    ignoreHeldKeys(box);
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
