// frmInstructBox: the modal "Playing Instructions" dialog. Each opening
// builds it afresh and writes its seven lines, so nothing a user typed
// survives a closing.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace dulmar {

class frmInstructBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 369;
    static constexpr int kClientHeight = 255;

    explicit frmInstructBox(QWidget* parent);

public slots:
    void cmdOK_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    QTextEdit* txtInstruct_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QLineEdit* Text2_ = nullptr;
    QLineEdit* Text3_ = nullptr;
    QLineEdit* Text4_ = nullptr;
    QLineEdit* Text5_ = nullptr;
    QLineEdit* Text6_ = nullptr;
    QLineEdit* Text8_ = nullptr;
};

}  // namespace dulmar
