// The modal "Playing Instructions" dialog. Each opening
// builds it afresh and writes its seven lines, so nothing a user typed
// survives a closing.
#pragma once

#include <QDialog>

#include "look/look.h"

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace dulmar {

class InstructionsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = look::kInstructionsWidth;
    static constexpr int kClientHeight = look::kInstructionsHeight;

    explicit InstructionsDialog(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void writeLines();

    QTextEdit* textArea_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QLineEdit* line1_ = nullptr;
    QLineEdit* line2_ = nullptr;
    QLineEdit* line3_ = nullptr;
    QLineEdit* line4_ = nullptr;
    QLineEdit* line5_ = nullptr;
    QLineEdit* line6_ = nullptr;
    QLineEdit* enjoyLine_ = nullptr;
};

}  // namespace dulmar
