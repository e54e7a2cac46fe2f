#include "mainwin/uNewUser.h"

#include "digest/CryptoAPI.h"
#include "mainwin/TDialogStatusBar.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"
#include "platform/TApplication.h"
#include "platform/TInputValidator.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TUserRegistry.h"
#include "store/Tools.h"
#include "store/kwStr.h"
#include "store/uConst.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <optional>

#include <cstdio>

TfrmNewUser *frmNewUser = nullptr;

TfrmNewUser::TfrmNewUser(QWidget *parent)
    : TButtonDialog(parent, QStringLiteral("frmNewUser"), QStringLiteral("墨蕨账簿-建立新用户"))
{
    auto *groupNewUser = new QGroupBox(QStringLiteral("输入新用户信息"), this);
    groupNewUser->setObjectName(QStringLiteral("groupNewUser"));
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

    valNickName = TInputValidator::NickName(txtNickName, lblValNickName, this);
    valNickName->setObjectName(QStringLiteral("valNickName"));
    valPassword = TInputValidator::Password(txtPassword, lblValPassword, this);
    valPassword->setObjectName(QStringLiteral("valPassword"));
    valEmail = TInputValidator::Email(txtEmail, lblValEmail, this);
    valEmail->setObjectName(QStringLiteral("valEmail"));

    setTabOrder(txtNickName, txtPassword);
    setTabOrder(txtPassword, txtEmail);
    setTabOrder(txtEmail, btnNewUserOK);
    setTabOrder(btnNewUserOK, btnClose);

    connect(txtNickName, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { txtNickNameKeyPress(); }); });
    connect(txtPassword, &QLineEdit::returnPressed, txtEmail, [this] { txtEmail->setFocus(); });
    connect(txtEmail, &QLineEdit::returnPressed, btnNewUserOK, [this] { btnNewUserOK->setFocus(); });
    connect(btnNewUserOK, &QPushButton::clicked, this, [this] { RunCommand([this] { btnNewUserOKClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    if (!frmNewUser)
        frmNewUser = this;
}

TfrmNewUser::~TfrmNewUser()
{
    if (frmNewUser == this)
        frmNewUser = nullptr;
}

void TfrmNewUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        txtNickName->setFocus();
    }
}

void TfrmNewUser::Refuse(const QString &message, QLineEdit *field)
{
    Msg::warning(message, this);
    field->selectAll();
    field->setFocus();
}

void TfrmNewUser::txtNickNameKeyPress()
{
    if (TUser::NickNameExists(AppMain->UsersIni, TrimCtl(txtNickName->text())))
        Refuse(QStringLiteral("用户名已经存在，请重新输入。"), txtNickName);
}

void TfrmNewUser::CopyTemplates(const QString &userDir)
{
    for (const QString &name : UserRegistry::TemplateNames(AppMain->CopyFileIni)) {
        if (!QFileInfo(AppMain->ConfigDir + name).isFile())
            continue; // names without a template are skipped without a message
        CopyFileBlocks(AppMain->ConfigDir + name, userDir + name);
    }
}

bool TfrmNewUser::MoveAsideLeftover(const QString &userDir)
{
    QString folder = userDir;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (HoldsUserFiles(folder))
        return false; // a user's files are never moved
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = folder + QStringLiteral(".incomplete-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) && n < 100; ++n)
        aside = folder + QStringLiteral(".incomplete-") + stamp + QStringLiteral("-%1").arg(n);
    return !QFileInfo::exists(aside) && QDir().rename(folder, aside);
}

bool TfrmNewUser::HoldsUserFiles(const QString &userDir)
{
    QString folder = userDir;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfo info(folder);
    // A link, a file or anything else in the folder's place is never taken over.
    if (SafeSave::isSymLink(folder) || (info.exists() && !info.isDir()))
        return true;
    for (const char *name : {UserDatabaseFile, "my.ini"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path) || SafeSave::isSymLink(path))
            return true;
    }
    return false;
}

int TfrmNewUser::FirstFreeUserNumber(const QString &usersIni, const QString &usersDir, qint64 from)
{
    // Whatever users.ini says (a damaged count, a damaged file), a number is taken while
    // users.ini holds its section or its folder holds a user's files. Each number passed over is
    // one of those, so the search ends after the sections and folders there are.
    const IniFile registry(usersIni);
    for (qint64 n = qMax<qint64>(1, from); n < std::numeric_limits<int>::max(); ++n) {
        const QString number = QString::number(n);
        if (registry.sectionHasKeys(QStringLiteral("user") + number))
            continue;
        const QString folder = usersDir + QStringLiteral("user") + number;
        if ((QFileInfo::exists(folder) || SafeSave::isSymLink(folder)) && HoldsUserFiles(folder))
            continue;
        return int(n);
    }
    return 0;
}

namespace {

// The record of a registration removed. One that cannot be removed stays for the next start,
// which finds the user registered whole or the folder gone, and changes nothing.
void FinishRecord(const TIntent &intent)
{
    try {
        intent.Finish();
    } catch (const EMojueError &) {
    }
}

} // namespace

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

    TUser &user = *m_user;
    user.NickName = nick;
    user.Email = email;
    user.Password = txtPassword->text();
    DigestString(259, user.Password, user.PwdMD5);
    user.Password.clear(); // the clear password is not kept once its digest exists
    const int count = AppMain->GetUserCount();
    const int number = FirstFreeUserNumber(AppMain->UsersIni, AppMain->UsersDir, count + qint64(1));
    if (number <= 0) {
        Msg::warning(QStringLiteral("创建用户路径错误。"), this);
        return;
    }
    user.UserID = number;
    user.UserDir = AppMain->UsersDir + QStringLiteral("user%1/").arg(user.UserID);
    // No registered user has this number and its folder holds no user's files: a folder found
    // there was left by a registration that was interrupted. It is moved aside; the next start
    // clears it when it holds nothing but a registration's files.
    if (QFileInfo::exists(user.UserDir) && !MoveAsideLeftover(user.UserDir)) {
        Msg::warning(QStringLiteral("用户路径已经存在。"), this);
        return;
    }
    // The folder is written whole under a working name and put in place only then: a kill
    // before that leaves the working folder, which the next start clears.
    const QStringList templates = UserRegistry::TemplateNames(AppMain->CopyFileIni);
    const QString working = UserRegistry::MakeWorkingFolder(AppMain->UsersDir, number);
    user.Status = working.isEmpty() ? usDirFailed : usDirCreated;
    if (user.Status == usDirFailed) {
        Msg::warning(QStringLiteral("创建用户路径错误。"), this);
        return;
    }
    const QString myIniName = QStringLiteral("my.ini");
    try {
        CopyTemplates(working + QLatin1Char('/'));
        user.MyIni = working + QLatin1Char('/') + myIniName;
        user.SaveToMyIni(); // synced with its folder, like every copied file
        StepPoint::reach("registration: folder written");
    } catch (...) {
        UserRegistry::RemoveRegistrationFolder(working, templates);
        throw;
    }
    user.MyIni = user.UserDir + myIniName;

    // From the rename on, the record says which user the folder in place is: a kill before
    // users.ini names the user is finished at the next start.
    std::optional<TIntent> intent;
    try {
        intent = UserRegistry::BeginRegistration(AppMain->AppDir, number);
    } catch (...) {
        UserRegistry::RemoveRegistrationFolder(working, templates);
        throw;
    }
    const QString folder = QDir::cleanPath(user.UserDir);
    bool inPlace = false;
    try {
        // rename() would replace an empty folder of that name: it must not be there.
        if (QFileInfo::exists(folder) || SafeSave::isSymLink(folder)
            || ::rename(QFile::encodeName(working).constData(), QFile::encodeName(folder).constData()) != 0)
            throw EInOutError(QStringLiteral("无法建立用户文件夹 ") + QDir::toNativeSeparators(folder));
        inPlace = true;
        SafeSave::syncFolder(AppMain->UsersDir);
        StepPoint::reach("registration: folder in place");
        // The user's section and the raised count in one save, synced with its folder.
        user.SaveToUsersIni(AppMain->UsersIni, number);
    } catch (...) {
        // users.ini is unchanged: the folder made above goes, so the next try gets the same number.
        UserRegistry::RemoveRegistrationFolder(inPlace ? folder : working, templates);
        FinishRecord(*intent);
        throw;
    }
    FinishRecord(*intent);
    Msg::information(QStringLiteral("新用户创建成功。"), this);
    user.Status = usNewUserCreated;
    done(QDialog::Accepted);
}

void TfrmNewUser::btnCloseClick()
{
    if (m_user)
        m_user->Status = usNewUserAbandoned;
    done(QDialog::Rejected);
}
