#pragma once
// Base of the start-up dialogs (sign-in, new user): a fixed dialog without a close box that ends
// only through its own commands. Enter presses no button by itself (no auto-default buttons),
// except the push button that has the focus, as everywhere on the desktop; Esc and a close request of the window
// manager (Alt+F4) run the dialog's leave command. It also lays out the common frame: the content, the two buttons on
// the right, a status bar.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

class TButtonDialog : public QDialog {
    Q_OBJECT
public:
    TButtonDialog(QWidget *parent, const QString &name, const QString &caption);

public Q_SLOTS:
    void reject() override;

protected:
    // What "离开" / "放弃" does; Esc and closing the window do the same.
    virtual void LeaveCommand() = 0;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPushButton *MakeButton(const QString &caption, const char *name);
    static QLabel *MakeLabel(const QString &text, QWidget *parent, const char *name);
    static QLineEdit *MakeEdit(QWidget *parent, const char *name, bool password = false, int maxLength = 0);
    void Assemble(QWidget *content, QPushButton *ok, QPushButton *leave, QStatusBar *status);
};
