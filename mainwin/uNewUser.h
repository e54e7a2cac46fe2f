#pragma once
// New-user window frmNewUser: registers a user of the installation (nickname, password, e-mail),
// creates the user folder users/user<N>/ with the template files of config/, and records the
// user in users.ini and in the user's my.ini.
//
// Created once at program start and kept: its fields keep their texts between showings. The
// outcome is reported through the user record it is given (SetUserRecord): Status 550 when a
// user was registered, 551 when the window was left with "放弃". At start that record is the
// program's CurrentUser; the main window's "新建用户" command gives it a record of its own, so
// the signed-in user's record is never overwritten.
//
// The new user takes the first free number above the user count: a number that users.ini lists,
// or whose folder holds a database or a my.ini, is never given again, whatever the count says.
//
// A registration is all or nothing (store/TUserRegistry.h): the user folder is written whole
// under a working name (templates, my.ini), synced, and renamed into place; then users.ini
// names the user, section and count in one save. When a step fails, what was made for it is
// removed again before the error is shown; a kill is finished or cleared at the next start.
//
// Keys: Enter in the nickname runs the duplicate check (and nothing else); Enter in the password
// and e-mail moves to the next field; no button is pressed by Enter on its own. Esc and closing
// the window run the same path as "放弃". The window has no close box.
#include "mainwin/TButtonDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TInputValidator;
class TUser;

class TfrmNewUser : public TButtonDialog {
    Q_OBJECT
public:
    explicit TfrmNewUser(QWidget *parent = nullptr);
    ~TfrmNewUser() override;

    void SetUserRecord(TUser *record) { m_user = record; }
    TUser *UserRecord() const { return m_user; }

    // As UserRegistry::FirstFreeUserNumber and HoldsUserFiles (store/TUserRegistry.h), which
    // do the registration's file work.
    static int FirstFreeUserNumber(const QString &usersIni, const QString &usersDir, qint64 from);
    static bool HoldsUserFiles(const QString &userDir);

    void btnNewUserOKClick();
    void btnCloseClick();
    void txtNickNameKeyPress();

    QLineEdit *txtNickName = nullptr;
    QLineEdit *txtPassword = nullptr;
    QLineEdit *txtEmail = nullptr;
    QLabel *lblValNickName = nullptr;
    QLabel *lblValPassword = nullptr;
    QLabel *lblValEmail = nullptr;
    QPushButton *btnNewUserOK = nullptr;
    QPushButton *btnClose = nullptr;
    TInputValidator *valNickName = nullptr;
    TInputValidator *valPassword = nullptr;
    TInputValidator *valEmail = nullptr;

protected:
    void LeaveCommand() override { btnCloseClick(); }
    void showEvent(QShowEvent *event) override;

private:
    void Refuse(const QString &message, QLineEdit *field);

    TUser *m_user = nullptr;
    bool m_shownBefore = false;
};

// The instance created at program start.
extern TfrmNewUser *frmNewUser;
