/*
 * Builds the new-user form, checks its three entries and hands a filled user record to
 * UserRegistry, which does the file work. The caller sets the record with SetUserRecord before the
 * form is used, and reads the outcome from its Status once the dialog is done. Validators created
 * in the constructor judge each field, and the OK handler asks them again before it touches the
 * record. A refused entry or a refused registration leaves the dialog open for another try.
 */
#include "mainwin/uNewUser.h"

#include "digest/CryptoAPI.h"
#include "mainwin/TDialogStatusBar.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TInputValidator.h"
#include "store/TSqlConnection.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/kwStr.h"
#include "store/uConst.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <optional>

#include <cstdio>

// Null until a first instance is constructed and again after that instance is destroyed, so users
// of the pointer must allow for null.
TfrmNewUser *frmNewUser = nullptr;

TfrmNewUser::TfrmNewUser(QWidget *parent)
    : TButtonDialog(parent, QStringLiteral("frmNewUser"), QStringLiteral("墨蕨账簿-建立新用户"))
{
    auto *groupNewUser = new QGroupBox(QStringLiteral("输入新用户信息"), this);
    groupNewUser->setObjectName(QStringLiteral("groupNewUser"));
    // The hints are long, so they wrap; without this their full text width would work against the
    // fixed width of the dialog.
    const auto Hint = [](const QString &text, QWidget *parent, const char *name) {
        QLabel *label = MakeLabel(text, parent, name);
        label->setStyleSheet(QStringLiteral("color: navy;"));
        label->setWordWrap(true);
        return label;
    };

    auto *lblUserName = MakeLabel(QStringLiteral("用户昵称："), groupNewUser, "lblUserName");
    txtNickName = MakeEdit(groupNewUser, "txtNickName");
    auto *lbl2 = Hint(QStringLiteral("(请用字母和数字输入您平时习惯的用户昵称，这将作为登录墨蕨账簿软件的用户名)"),
                      groupNewUser, "lbl2");
    lblValNickName = MakeLabel(QString(), groupNewUser, "lblValNickName");

    auto *lbl3 = MakeLabel(QStringLiteral("密码："), groupNewUser, "lbl3");
    // At most as many characters as the sign-in field takes.
    txtPassword = MakeEdit(groupNewUser, "txtPassword", true, TInputValidator::MaxLength);
    auto *lbl4 =
        Hint(QStringLiteral("(请用字母和数字输入长度在4-16位的密码，用来登录墨蕨账簿软件)"), groupNewUser, "lbl4");
    lblValPassword = MakeLabel(QString(), groupNewUser, "lblValPassword");

    auto *lbl1 = MakeLabel(QStringLiteral("电子邮件："), groupNewUser, "lbl1");
    txtEmail = MakeEdit(groupNewUser, "txtEmail");
    auto *lbl5 =
        Hint(QStringLiteral("(电子邮件将作为您唯一的标识，作为登录墨蕨账簿软件的用户名，将来可以用在在线服务上)"),
             groupNewUser, "lbl5");
    lblValEmail = MakeLabel(QString(), groupNewUser, "lblValEmail");

    lblUserName->setBuddy(txtNickName);
    lbl3->setBuddy(txtPassword);
    lbl1->setBuddy(txtEmail);

    auto *grid = new QGridLayout(groupNewUser);
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnStretch(2, 1);
    int row = 0;
    // One entry per input, in display order. A new input needs an entry here as well as a place in
    // the tab order and the Enter chain below.
    const struct {
        QLabel *label;
        QLineEdit *field;
        QLabel *check;
        QLabel *hint;
    } rows[] = {
        {lblUserName, txtNickName, lblValNickName, lbl2},
        {lbl3, txtPassword, lblValPassword, lbl4},
        {lbl1, txtEmail, lblValEmail, lbl5},
    };
    // Each input takes two grid rows: caption, field and check label on the first, the hint
    // beneath the field across columns 1 and 2. The password, second in the table, starts at row 2
    // and has its hint in row 3.
    for (const auto &r : rows) {
        grid->addWidget(r.label, row, 0);
        grid->addWidget(r.field, row, 1);
        grid->addWidget(r.check, row, 2);
        grid->addWidget(r.hint, row + 1, 1, 1, 2);
        row += 2;
    }

    btnNewUserOK = MakeButton(QStringLiteral("确认"), "btnNewUserOK");
    btnClose = MakeButton(QStringLiteral("放弃"), "btnClose");
    Assemble(groupNewUser, btnNewUserOK, btnClose, new TDialogStatusBar(false, this));
    setFixedWidth(560);

    // Each validator is tied to a field and its check label, so both must exist by now.
    valNickName = TInputValidator::NickName(txtNickName, lblValNickName, this);
    valNickName->setObjectName(QStringLiteral("valNickName"));
    valPassword = TInputValidator::Password(txtPassword, lblValPassword, this);
    valPassword->setObjectName(QStringLiteral("valPassword"));
    valEmail = TInputValidator::Email(txtEmail, lblValEmail, this);
    valEmail->setObjectName(QStringLiteral("valEmail"));

    // Each call places its second widget after its first, so the chain has to be built from front
    // to back.
    setTabOrder(txtNickName, txtPassword);
    setTabOrder(txtPassword, txtEmail);
    setTabOrder(txtEmail, btnNewUserOK);
    setTabOrder(btnNewUserOK, btnClose);

    connect(txtNickName, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { txtNickNameKeyPress(); }); });
    connect(txtPassword, &QLineEdit::returnPressed, txtEmail, [this] { txtEmail->setFocus(); });
    connect(txtEmail, &QLineEdit::returnPressed, btnNewUserOK, [this] { btnNewUserOK->setFocus(); });
    connect(btnNewUserOK, &QPushButton::clicked, this, [this] { RunCommand([this] { btnNewUserOKClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // A further instance does not displace the first one as the shared pointer.
    if (!frmNewUser)
        frmNewUser = this;
}

TfrmNewUser::~TfrmNewUser()
{
    // Destroying a further instance must leave the pointer to the first one intact.
    if (frmNewUser == this)
        frmNewUser = nullptr;
}

void TfrmNewUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing puts the focus in the nickname; later showings do not move it from
    // here.
    if (!m_shownBefore) {
        m_shownBefore = true;
        txtNickName->setFocus();
    }
}

// Shows the warning first, then selects the whole text and focuses the field, so that typing
// replaces the refused entry.
void TfrmNewUser::Refuse(const QString &message, QLineEdit *field)
{
    Msg::warning(message, this);
    field->selectAll();
    field->setFocus();
}

// Looks the name up trimmed, exactly as the OK handler does, so both give the same answer. A free
// name produces no message and leaves the focus where it is.
void TfrmNewUser::txtNickNameKeyPress()
{
    if (TUser::NickNameExists(AppMain->UsersIni, TrimCtl(txtNickName->text())))
        Refuse(QStringLiteral("用户名已经存在，请重新输入。"), txtNickName);
}

int TfrmNewUser::FirstFreeUserNumber(const QString &usersIni, const QString &usersDir, qint64 from)
{
    return UserRegistry::FirstFreeUserNumber(usersIni, usersDir, from);
}

bool TfrmNewUser::HoldsUserFiles(const QString &userDir)
{
    return UserRegistry::HoldsUserFiles(userDir);
}

// Stops at the first failed check, so one message appears at a time and the record is still
// unchanged. The duplicate test is repeated here because the nickname can be left without pressing
// Enter.
void TfrmNewUser::btnNewUserOKClick()
{
    // Names and addresses are kept trimmed: every reader sees them trimmed, so the duplicate
    // check must compare what will be read.
    const QString nick = TrimCtl(txtNickName->text());
    const QString email = TrimCtl(txtEmail->text());
    if (!valNickName->IsValid())
        return Refuse(QStringLiteral("用户名不规范，请重新输入。"), txtNickName);
    if (TUser::NickNameExists(AppMain->UsersIni, nick))
        return Refuse(QStringLiteral("用户名已经存在，请重新输入。"), txtNickName);
    if (!valPassword->IsValid())
        return Refuse(QStringLiteral("密码不合规范，请重新输入。"), txtPassword);
    if (!valEmail->IsValid())
        return Refuse(QStringLiteral("电子邮件格式不规范，请重新输入。"), txtEmail);

    // A record must have been set by now, as it is used without a null test. These fields are
    // filled before registration is tried, so after a refusal the record holds the new entries
    // while its Status is unchanged; the next attempt overwrites them.
    TUser &user = *m_user;
    user.NickName = nick;
    user.Email = email;
    user.Password = txtPassword->text();
    // The digest must be taken before the password is cleared on the next line, and both must
    // precede Register, which receives this record.
    DigestString(259, user.Password, user.PwdMD5);
    user.Password.clear(); // the clear password is not kept once its digest exists
    const UserRegistry::TRegistrationPlaces places{AppMain->AppDir, AppMain->UsersDir, AppMain->UsersIni,
                                                   AppMain->ConfigDir, AppMain->CopyFileIni};
    // An empty string means success; otherwise the text is the message for the user.
    const QString refused = UserRegistry::Register(user, places, AppMain->GetUserCount());
    if (!refused.isEmpty()) {
        Msg::warning(refused, this);
        return;
    }
    Msg::information(QStringLiteral("新用户创建成功。"), this);
    // Status is set before done(), because done() ends the dialog and the caller may read the
    // record straight afterwards.
    user.Status = usNewUserCreated;
    done(QDialog::Accepted);
}

void TfrmNewUser::btnCloseClick()
{
    // The dialog can be left without a record, in which case only the Rejected result tells the
    // outcome.
    if (m_user)
        m_user->Status = usNewUserAbandoned;
    done(QDialog::Rejected);
}
