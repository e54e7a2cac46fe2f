/*
 * Builds the dialog and turns its button clicks into calls of ProgramBackup, which copies the
 * folders and keeps the list of backups. FormCreate runs at the end of the constructor and fills
 * two working values: m_backupDir, the parent folder used by the backup and restore handlers, and
 * m_names, the names shown in the list. A backup makes the folder if needed, copies, and then
 * records the name. A restore only stages the chosen copy; ApplyPendingRestore, a static call that
 * needs no window, finishes it later.
 */
#include "admin/uBackup.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "store/TProgramBackup.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBackup *frmBackup = nullptr;

namespace {

QString AppDir()
{
    // AppMain may be null or its path empty, and then GetAppDir() answers. The three helpers below
    // follow the same pattern and build on each other: with no AppMain, the list of backups is
    // AppDir() + backup/ + baklog.ini. Paths are joined by plain concatenation, so a folder has to
    // end in a slash.
    return AppMain && !AppMain->AppDir.isEmpty() ? AppMain->AppDir : GetAppDir();
}

QString MainIni()
{
    return AppMain && !AppMain->MainIni.isEmpty() ? AppMain->MainIni : AppDir() + QStringLiteral("main.ini");
}

QString DefaultBackupDir()
{
    return AppMain && !AppMain->BackupDir.isEmpty() ? AppMain->BackupDir : AppDir() + QStringLiteral("backup/");
}

QString BakLogIni()
{
    return AppMain && !AppMain->BakLogIni.isEmpty() ? AppMain->BakLogIni
                                                    : DefaultBackupDir() + QStringLiteral("baklog.ini");
}

QLabel *Label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    if (!name.isEmpty())
        b->setObjectName(name);
    return b;
}

} // namespace

TfrmBackup::TfrmBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("数据备份和恢复"));

    auto *backup = new QGroupBox(QStringLiteral("数据备份"), this);
    auto *backupLayout = new QGridLayout(backup);
    lblLocalBackupDir = new QLabel(backup);
    lblLocalBackupDir->setObjectName(QStringLiteral("lblLocalBackupDir"));
    // A folder name may hold characters that Qt would take for rich text; plain text shows the
    // path as it is.
    lblLocalBackupDir->setTextFormat(Qt::PlainText);
    btnBackupLocal = Button(QStringLiteral("btnBackupLocal"), QStringLiteral("在本机生成数据备份..."), backup);
    btnSetupBackupDir = Button(QStringLiteral("btnSetupBackupDir"), QStringLiteral("设定本机备份路径..."), backup);
    btn1 = Button(QStringLiteral("btn1"), QStringLiteral("生成数据备份到指定路径..."), backup);
    backupLayout->addWidget(Label(QStringLiteral("本地备份路径："), backup), 0, 0);
    backupLayout->addWidget(lblLocalBackupDir, 0, 1, 1, 2);
    backupLayout->addWidget(btnBackupLocal, 1, 0);
    backupLayout->addWidget(btnSetupBackupDir, 1, 1);
    backupLayout->addWidget(btn1, 1, 2);

    auto *restore = new QGroupBox(QStringLiteral("数据还原"), this);
    auto *restoreLayout = new QGridLayout(restore);
    lstBackupDirs = new QListWidget(restore);
    lstBackupDirs->setObjectName(QStringLiteral("lstBackupDirs"));
    btnRestoreLocal = Button(QStringLiteral("btnRestoreLocal"), QStringLiteral("恢复选中的本机数据备份"), restore);
    restoreLayout->addWidget(Label(QStringLiteral("数据备份日期："), restore), 0, 0);
    restoreLayout->addWidget(lstBackupDirs, 1, 0, 5, 1);
    restoreLayout->addWidget(btnRestoreLocal, 1, 1);
    restoreLayout->addWidget(Button(QString(), QStringLiteral("检查选中的本机数据备份"), restore), 2, 1);
    restoreLayout->addWidget(Button(QString(), QStringLiteral("删除选中的本机数据备份"), restore), 3, 1);
    restoreLayout->addWidget(Button(QString(), QStringLiteral("恢复U盘的数据备份..."), restore), 4, 1);
    restoreLayout->addWidget(Button(QString(), QStringLiteral("检查U盘的数据备份..."), restore), 5, 1);

    auto *state = new QGroupBox(QStringLiteral("备份和恢复状态"), this);
    auto *stateLayout = new QGridLayout(state);
    stateLayout->addWidget(Label(QStringLiteral("当前操作路径："), state), 0, 0);
    stateLayout->addWidget(Label(QStringLiteral("操作状态："), state), 1, 0);
    stateLayout->setColumnStretch(1, 1);

    btnClose = Button(QStringLiteral("btnClose"), QStringLiteral("关闭"), this);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnBackupLocal, &QPushButton::clicked, this, [this] { RunCommand([this] { btnBackupLocalClick(); }); });
    connect(btnSetupBackupDir, &QPushButton::clicked, this,
            [this] { RunCommand([this] { btnSetupBackupDirClick(); }); });
    connect(btnRestoreLocal, &QPushButton::clicked, this, [this] { RunCommand([this] { btnRestoreLocalClick(); }); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(backup);
    layout->addWidget(restore, 1);
    layout->addWidget(state);
    layout->addLayout(buttons);
    resize(520, 440);

    // Creation never stops the program's start: a backup folder or baklog.ini that cannot be
    // read leaves the list empty.
    try {
        // Comes last in the constructor because it writes into the label and the list made above.
        FormCreate();
    } catch (const std::exception &) {
    }
}

TfrmBackup::~TfrmBackup()
{
    // The global pointer is cleared only when it points at this window, so destroying another
    // instance does not lose it.
    if (frmBackup == this)
        frmBackup = nullptr;
}

QString TfrmBackup::StageDir()
{
    return AppDir() + QStringLiteral("tempRestore/");
}

void TfrmBackup::FormCreate()
{
    m_backupDir = DefaultBackupDir();
    QString shown = m_backupDir;
    // With no user signed in there is no personal ini file to read, and the label shows
    // m_backupDir. A file without LocalPath gives the same text, since m_backupDir is also the
    // default handed to the read.
    if (CurrentUser && !CurrentUser->MyIni.isEmpty())
        shown = ReadIniString(CurrentUser->MyIni, QStringLiteral("Backup"), QStringLiteral("LocalPath"), m_backupDir);
    lblLocalBackupDir->setText(shown);

    // One result serves three places: it is kept in m_names, fills the list box and goes back to
    // PruneBackupList. The box is cleared first, so a second call does not show the names twice.
    m_names = ProgramBackup::ListedBackups(BakLogIni(), m_backupDir);
    lstBackupDirs->clear();
    lstBackupDirs->addItems(m_names);
    ProgramBackup::PruneBackupList(BakLogIni(), m_names);
}

void TfrmBackup::btnSetupBackupDirClick()
{
    const QString chosen = FileDialogs::getExistingDirectory(this, QString(), m_backupDir);
    if (chosen.isEmpty())
        return;
    // The handlers append a name directly, as in m_backupDir + item->text(), so the trailing slash
    // has to be there.
    m_backupDir = WithSlash(chosen);
    // The choice is remembered only for a signed-in user; otherwise it lasts as long as this
    // window.
    if (CurrentUser && CurrentUser->Status == usLoggedIn)
        WriteIniString(CurrentUser->MyIni, QStringLiteral("Backup"), QStringLiteral("LocalPath"), m_backupDir);
    lblLocalBackupDir->setText(m_backupDir);
    Msg::plain(QStringLiteral("setup dir ok"), this);
}

void TfrmBackup::btnBackupLocalClick()
{
    // A folder that existed and one just made both go on to the copy after their message. Only
    // NotMade ends the command, because there is nowhere to copy to.
    switch (ProgramBackup::MakeBackupDir(m_backupDir)) {
    case ProgramBackup::TBackupDir::Existed:
        Msg::plain(QStringLiteral("backup dir exist"), this);
        break;
    case ProgramBackup::TBackupDir::Made:
        Msg::plain(QStringLiteral("create backup dir sucess"), this);
        break;
    case ProgramBackup::TBackupDir::NotMade:
        Msg::plain(QStringLiteral("create backup dir error"), this);
        return;
    }
    try {
        // Fixed-width fields from the year down to the second make the text order of the names
        // their time order; a backup taken at 14:07:09 has a name ending in 140709.
        const QString name = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        ProgramBackup::Backup(AppDir(), m_backupDir, name);
        Msg::plain(QStringLiteral("copy dir ok"), this);
        // The name is recorded only after the copy: an exception from Backup skips this line, so a
        // failed copy is not listed.
        ProgramBackup::AddToBackupList(BakLogIni(), name);
        Msg::plain(QStringLiteral("backup ok"), this);
    } catch (const EMojueError &e) {
        // This handler stands first because it has a reason to show; other exceptions get the bare
        // text below.
        Msg::plain(QStringLiteral("copy error\r\n") + e.message(), this);
    } catch (const std::exception &) {
        Msg::plain(QStringLiteral("copy error"), this);
    }
}

void TfrmBackup::btnRestoreLocalClick()
{
    if (lstBackupDirs->count() == 0) {
        Msg::plain(QStringLiteral("no backups"), this);
        return;
    }
    QListWidgetItem *item = lstBackupDirs->currentItem();
    // In a Qt list the current item and the selected one can differ. An item that is current but
    // not highlighted does not count as a choice.
    if (!item || !item->isSelected()) {
        Msg::plain(QStringLiteral("you chose nothing"), this);
        return;
    }
    try {
        ProgramBackup::Stage(m_backupDir + item->text(), StageDir(), MainIni());
        Msg::plain(QStringLiteral("restore to temp restore ok, you need to restart program"), this);
    } catch (const EMojueError &e) {
        Msg::plain(QStringLiteral("restore error\r\n") + e.message(), this);
    } catch (const std::exception &) {
        Msg::plain(QStringLiteral("restore error"), this);
    }
}

void TfrmBackup::ApplyPendingRestore()
{
    const ProgramBackup::TApplied applied = ProgramBackup::ApplyPending(AppDir(), MainIni());
    if (!applied.pending)
        return;
    // The conditional binds looser than +, so the reason belongs to the failure branch alone.
    // Success gives just "restore ok"; a failure with a reason gives "restore error", a line break
    // and the reason.
    Msg::plain(applied.ok ? QStringLiteral("restore ok")
                          : QStringLiteral("restore error")
                       + (applied.why.isEmpty() ? QString() : QStringLiteral("\r\n") + applied.why));
}
