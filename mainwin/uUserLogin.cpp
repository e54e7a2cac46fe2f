#include "mainwin/uUserLogin.h"

#include "digest/CryptoAPI.h"
#include "mainwin/TDialogStatusBar.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/uConst.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

TfrmUserLogin::TfrmUserLogin(QWidget *parent)
    : TButtonDialog(parent, QStringLiteral("frmUserLogin"), QStringLiteral("墨蕨账簿-用户登录"))
{
    auto *groupUserLogin = new QGroupBox(QStringLiteral("输入用户信息"), this);
    groupUserLogin->setObjectName(QStringLiteral("groupUserLogin"));

    auto *imgLogin = new QLabel(groupUserLogin);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setFixedSize(48, 48);
    QIcon logo;
    if (AppMain && QFileInfo::exists(AppMain->PicDir + QStringLiteral("applogo.ico")))
        logo = QIcon(AppMain->PicDir + QStringLiteral("applogo.ico"));
    if (logo.isNull())
        logo = StandardIcon(QStyle::SP_DialogApplyButton);
    imgLogin->setPixmap(logo.pixmap(48, 48));

    auto *lblUserName = MakeLabel(QStringLiteral("用户昵称："), groupUserLogin, "lblUserName");
    txtNickName = MakeEdit(groupUserLogin, "txtNickName", false, MaxTextLength);
    auto *lbl3 = MakeLabel(QStringLiteral("密码："), groupUserLogin, "lbl3");
    txtPassword = MakeEdit(groupUserLogin, "txtPassword", true, MaxTextLength);
    chkSkipLogin = new QCheckBox(QStringLiteral("下次跳过用户登录"), groupUserLogin);
    chkSkipLogin->setObjectName(QStringLiteral("chkSkipLogin"));
    lblUserName->setBuddy(txtNickName);
    lbl3->setBuddy(txtPassword);

    auto *grid = new QGridLayout(groupUserLogin);
    grid->addWidget(imgLogin, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblUserName, 0, 1);
    grid->addWidget(txtNickName, 0, 2);
    grid->addWidget(lbl3, 1, 1);
    grid->addWidget(txtPassword, 1, 2);
    grid->addWidget(chkSkipLogin, 2, 2);
    grid->setColumnMinimumWidth(2, 180);

    btnUserLoginOK = MakeButton(QStringLiteral("登录"), "btnUserLoginOK");
    btnQuit = MakeButton(QStringLiteral("离开"), "btnQuit");
    Assemble(groupUserLogin, btnUserLoginOK, btnQuit, new TDialogStatusBar(true, this));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtNickName, txtPassword);
    setTabOrder(txtPassword, chkSkipLogin);
    setTabOrder(chkSkipLogin, btnUserLoginOK);
    setTabOrder(btnUserLoginOK, btnQuit);

    connect(txtNickName, &QLineEdit::returnPressed, txtPassword, [this] { txtPassword->setFocus(); });
    connect(txtPassword, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { btnUserLoginOKClick(); }); });
    connect(btnUserLoginOK, &QPushButton::clicked, this, [this] { RunCommand([this] { btnUserLoginOKClick(); }); });
    connect(btnQuit, &QPushButton::clicked, this, [this] { btnQuitClick(); });
    connect(chkSkipLogin, &QCheckBox::clicked, this, [this](bool on) { chkSkipLoginClick(on); });
    txtPassword->setFocus();
}

void TfrmUserLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *shown = screen())
        move(shown->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    txtPassword->setFocus();
}

void TfrmUserLogin::btnUserLoginOKClick()
{
    TUser &user = *m_user;
    const QString usersIni = AppMain->UsersIni;
    const QString name = txtNickName->text();
    QString digest;
    DigestString(259, txtPassword->text(), digest);

    user.Status = usNotLoggedIn;
    int id = 0;
    // users.ini is read once; the loop visits the sections user1..user<count> that exist, so a
    // damaged count costs nothing. A number without a section is no registered user.
    const IniFile registry(usersIni);
    const int count = AppMain->GetUserCount();
    for (const int i : registry.numberedSections(QStringLiteral("user"), count)) {
        const QString section = QStringLiteral("user%1").arg(i);
        if (registry.value(section, QStringLiteral("NickName")).value_or(QString()) != name)
            continue;
        if (!SkipLoginMode && registry.value(section, QStringLiteral("PwdMD5")).value_or(QString()) != digest) {
            user.Status = usNotLoggedIn;
            continue;
        }
        user.Status = usLoggedIn;
        id = i;
    }
    if (user.Status != usLoggedIn) {
        Msg::warning(QStringLiteral("用户名或者密码错误，请重新输入。"), this);
        txtNickName->selectAll();
        txtNickName->setFocus();
        return;
    }

    // The user's files are reached only as files: a link in their place (the recovery at the
    // start leaves such a folder alone too) keeps the user from signing in until it is a file.
    const QString userDir = AppMain->UsersDir + QStringLiteral("user%1/").arg(id);
    const QStringList linked = UserRegistry::LinkedFiles(userDir, AppMain->ConfigDir);
    if (!linked.isEmpty()) {
        user.Status = usNotLoggedIn;
        Msg::warning(UserRegistry::LinkedFilesText(userDir, linked, false), this);
        return;
    }

    const QString section = QStringLiteral("user%1").arg(id);
    user.NickName = name;
    // In skip mode nothing was typed: the record keeps the stored digest, not that of an empty field.
    user.PwdMD5 = SkipLoginMode ? registry.value(section, QStringLiteral("PwdMD5")).value_or(QString()) : digest;
    user.UserID = id;
    user.Email = registry.value(section, QStringLiteral("Email")).value_or(QString());
    user.UserDir = userDir;
    user.MyIni = user.UserDir + QStringLiteral("my.ini");
    user.ListIni = user.UserDir + QStringLiteral("list.ini");
    user.ChartIni = user.UserDir + QStringLiteral("chart.ini");
    user.PlanIni = user.UserDir + QStringLiteral("plan.ini");
    if (!SkipLoginMode)
        WriteIniBool(usersIni, QStringLiteral("login"), QStringLiteral("skiplogin"), chkSkipLogin->isChecked());
    done(QDialog::Accepted);
}

void TfrmUserLogin::btnQuitClick()
{
    m_user->Status = usNotLoggedIn;
    done(QDialog::Rejected);
}

void TfrmUserLogin::chkSkipLoginClick(bool checked)
{
    if (checked)
        Msg::information(QStringLiteral("您可以在主窗口的\"设置\"-\"用户\"功能中\r\n恢复显示登录窗口。"), this);
}
