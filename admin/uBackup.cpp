#include "admin/uBackup.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"
#include "platform/TApplication.h"
#include "store/TFileSwap.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/TUserBackup.h"
#include "store/Tools.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uRecovery.h"
#include "store/uUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

TfrmBackup *frmBackup = nullptr;

namespace {

QString AppDir()
{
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

const char *const kStaged[] = {"users", "config"};

// A database's journal beside it in the staging: not restored (the live one's are removed).
bool IsCompanion(const QFileInfo &file)
{
    for (const char *end : {"-journal", "-wal", "-shm"}) {
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(end))
            && QFileInfo(file.dir().filePath(name.chopped(int(qstrlen(end))))).isFile())
            return true;
    }
    return false;
}

// The staged files to restore, relative to the staging folder ("users/user1/my.ini"), or the
// first problem found in the staging: a missing folder, a link, a damaged INI file or database.
QStringList StagedFiles(const QString &stage, const QString &appDir, QString *problem)
{
    QStringList files;
    const QString root = WithSlash(stage);
    for (const char *sub : kStaged) {
        const QFileInfo folder(root + QLatin1String(sub));
        if (!folder.isDir() || folder.isSymLink()) {
            *problem = QStringLiteral("暂存的备份中缺少 %1 文件夹：%2")
                           .arg(QLatin1String(sub), QDir::toNativeSeparators(folder.filePath()));
            return {};
        }
    }
    for (const char *sub : kStaged) {
        QDirIterator it(root + QLatin1String(sub),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString native = QDir::toNativeSeparators(info.filePath());
            const QString relative = info.filePath().mid(root.size());
            // The program's own working files are never restored (a record of an unfinished
            // change would be acted on at the next start).
            if (SafeSave::isWorkingPath(relative))
                continue;
            if (info.isSymLink() || (!info.isFile() && !info.isDir())) {
                *problem = native + QStringLiteral("：不是普通的文件或文件夹");
                return {};
            }
            if (info.isDir() || IsCompanion(info))
                continue;
            QString reason;
            if (info.fileName().endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
                reason = UserBackup::CheckIni(info.filePath());
            } else if (info.fileName() == QLatin1String(UserDatabaseFile)
                       && relative.startsWith(QLatin1String("users/"))) {
                const QString dbIni = info.dir().filePath(QStringLiteral("db.ini"));
                reason = UserBackup::CheckDatabase(
                    info.filePath(),
                    QFileInfo(dbIni).isFile() ? dbIni : appDir + relative.chopped(9) + QStringLiteral("db.ini"));
            }
            if (!reason.isEmpty()) {
                *problem = native + QStringLiteral("：") + reason;
                return {};
            }
            files << relative;
        }
    }
    return files;
}

// Copies the folder `from` as the folder `to`, file by file and each synced, folders and links
// as they are, leaving out the program's own working files: a backup or a staging never carries
// a record of an unfinished change, a prepared or temporary file, or an unfinished backup. A
// failure names the file under `shown` (the folder's name the user knows) in place of `to`.
void CopyTree(const QString &from, const QString &to, const QString &shown)
{
    if (!QDir().mkpath(to))
        throw EInOutError(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(to)));
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (SafeSave::isWorkingFileName(entry.fileName()))
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const QString targetShown = shown + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            QByteArray link(4096, Qt::Uninitialized);
            const ssize_t n =
                ::readlink(QFile::encodeName(entry.filePath()).constData(), link.data(), size_t(link.size()));
            if (n < 0 || n >= link.size()
                || ::symlink(QByteArray(link.constData(), n).constData(), QFile::encodeName(target).constData()) != 0)
                throw EInOutError(QStringLiteral("无法复制符号链接：%1（%2）")
                                      .arg(QDir::toNativeSeparators(entry.filePath()), SafeSave::describeError(errno)));
        } else if (entry.isDir()) {
            CopyTree(entry.filePath(), target, targetShown);
        } else if (entry.isFile()) {
            FileSwap::CopySynced(entry.filePath(), target, targetShown);
        }
    }
}

// Copies the folder source into destination, as destination/<its name>; a failure names the
// file as in shownDestination when that is given.
void CopyFolderInto(const QString &source, const QString &destination, const QString &shownDestination = QString())
{
    const QString from = QDir::cleanPath(source);
    if (!QFileInfo(from).isDir() || QFileInfo(from).isSymLink())
        throw EInOutError(QStringLiteral("找不到文件夹：%1").arg(source));
    const QString to = WithSlash(destination) + QFileInfo(from).fileName();
    // A copy into the folder itself would copy its own copy again, level after level.
    if (WithSlash(QFileInfo(to).absoluteFilePath()).startsWith(WithSlash(QFileInfo(from).absoluteFilePath())))
        throw EInOutError(QStringLiteral("不能把文件夹 %1 复制到它自己里面：%2").arg(source, destination));
    const QString shown = shownDestination.isEmpty() ? to : WithSlash(shownDestination) + QFileInfo(from).fileName();
    CopyTree(from, to, shown);
}

// Whether path lies inside folder (or is it).
bool IsInside(const QString &path, const QString &folder)
{
    const QString p = WithSlash(QFileInfo(path).absoluteFilePath());
    const QString f = WithSlash(QFileInfo(folder).absoluteFilePath());
    return p.startsWith(f);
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
        FormCreate();
    } catch (const std::exception &) {
    }
}

TfrmBackup::~TfrmBackup()
{
    if (frmBackup == this)
        frmBackup = nullptr;
}

QString TfrmBackup::StageDir()
{
    return AppDir() + QStringLiteral("tempRestore/");
}

bool TfrmBackup::IsBackupEntry(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QStringList TfrmBackup::ReadBakLog() const
{
    QStringList names;
    QFile file(BakLogIni());
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QString name = QString::fromLatin1(line).trimmed();
        if (IsBackupEntry(name))
            names.append(name);
    }
    return names;
}

void TfrmBackup::WriteBakLog(const QStringList &names) const
{
    const QString path = BakLogIni();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray text;
    for (const QString &name : names)
        text += name.toLatin1() + "\r\n";
    QString error;
    if (!SafeSave::replace(path, text, &error))
        throw EInOutError(QStringLiteral("无法写入文件：%1（%2）").arg(path, error));
}

void TfrmBackup::FormCreate()
{
    m_backupDir = DefaultBackupDir();
    QString shown = m_backupDir;
    if (CurrentUser && !CurrentUser->MyIni.isEmpty())
        shown = ReadIniString(CurrentUser->MyIni, QStringLiteral("Backup"), QStringLiteral("LocalPath"), m_backupDir);
    lblLocalBackupDir->setText(shown);

    const bool logExists = QFileInfo::exists(BakLogIni());
    m_names.clear();
    lstBackupDirs->clear();
    for (const QString &name : ReadBakLog()) {
        if (QFileInfo(m_backupDir + name).isDir()) {
            m_names.append(name);
            lstBackupDirs->addItem(name);
        }
    }
    if (logExists)
        WriteBakLog(m_names);
}

void TfrmBackup::btnSetupBackupDirClick()
{
    const QString chosen = FileDialogs::getExistingDirectory(this, QString(), m_backupDir);
    if (chosen.isEmpty())
        return;
    m_backupDir = WithSlash(chosen);
    if (CurrentUser && CurrentUser->Status == usLoggedIn)
        WriteIniString(CurrentUser->MyIni, QStringLiteral("Backup"), QStringLiteral("LocalPath"), m_backupDir);
    lblLocalBackupDir->setText(m_backupDir);
    Msg::plain(QStringLiteral("setup dir ok"), this);
}

void TfrmBackup::btnBackupLocalClick()
{
    if (QFileInfo(m_backupDir).isDir()) {
        Msg::plain(QStringLiteral("backup dir exist"), this);
    } else if (QDir().mkpath(m_backupDir)) {
        Msg::plain(QStringLiteral("create backup dir sucess"), this);
    } else {
        Msg::plain(QStringLiteral("create backup dir error"), this);
        return;
    }
    try {
        const QString name = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString target = m_backupDir + name;
        const QString app = AppDir();
        // A backup folder inside what is copied would copy itself.
        if (IsInside(m_backupDir, app + QStringLiteral("config"))
            || IsInside(m_backupDir, app + QStringLiteral("users")))
            throw EInOutError(QStringLiteral("备份路径在要备份的文件夹里面：") + QDir::toNativeSeparators(m_backupDir));
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            throw EInOutError(QStringLiteral("同名的备份已经存在：") + QDir::toNativeSeparators(target));
        // Written under a name of the program's own and given its dated name only once whole;
        // what an earlier killed backup left under such a name goes first.
        for (const QString &left :
             QDir(m_backupDir)
                 .entryList(QStringList{QString::fromLatin1(UserBackup::UnfinishedBackupMarker) + QLatin1Char('*')},
                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            RemoveTree(m_backupDir + left);
        const QString temp = m_backupDir + QString::fromLatin1(UserBackup::UnfinishedBackupMarker) + name;
        try {
            if (!QDir().mkpath(temp))
                throw EInOutError(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(target));
            CopyFolderInto(app + QStringLiteral("config"), temp, target);
            StepPoint::reach("backup folder copied");
            CopyFolderInto(app + QStringLiteral("users"), temp, target);
            StepPoint::reach("backup folder copied");
            SafeSave::syncFileSystem(temp);
            if (!QDir().rename(temp, target))
                throw EInOutError(QStringLiteral("无法写入文件夹：") + QDir::toNativeSeparators(target));
            SafeSave::syncFolder(m_backupDir);
        } catch (...) {
            RemoveTree(temp);
            throw;
        }
        Msg::plain(QStringLiteral("copy dir ok"), this);
        QStringList names = ReadBakLog();
        names.append(name);
        WriteBakLog(names);
        Msg::plain(QStringLiteral("backup ok"), this);
    } catch (const EMojueError &e) {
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
    if (!item || !item->isSelected()) {
        Msg::plain(QStringLiteral("you chose nothing"), this);
        return;
    }
    try {
        const QString source = m_backupDir + item->text();
        const QString stage = StageDir();
        // What an earlier staging left must be gone, or it would be applied with this one.
        if (!RemoveTree(stage) || !QDir().mkpath(stage))
            throw EInOutError(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(stage));
        CopyFolderInto(source + QStringLiteral("/config"), stage);
        CopyFolderInto(source + QStringLiteral("/users"), stage);
        SafeSave::syncFileSystem(stage); // the staging is whole on the disk before it is marked
        WriteIniBool(MainIni(), QStringLiteral("Restore"), QStringLiteral("NeedRestore"), true);
        Msg::plain(QStringLiteral("restore to temp restore ok, you need to restart program"), this);
    } catch (const EMojueError &e) {
        Msg::plain(QStringLiteral("restore error\r\n") + e.message(), this);
    } catch (const std::exception &) {
        Msg::plain(QStringLiteral("restore error"), this);
    }
}

void TfrmBackup::ApplyPendingRestore()
{
    try {
        if (!ReadIniBool(MainIni(), QStringLiteral("Restore"), QStringLiteral("NeedRestore"), false))
            return;
    } catch (const std::exception &) {
        return;
    }
    bool ok = false;
    QString why;
    try {
        const QString stage = StageDir();
        const QString app = AppDir();
        if (!QFileInfo(stage).isDir() || QFileInfo(QDir::cleanPath(stage)).isSymLink())
            throw EInOutError(QStringLiteral("找不到暂存的备份：") + QDir::toNativeSeparators(stage));
        // Both staged folders are checked whole before anything is replaced.
        QString problem;
        const QStringList staged = StagedFiles(stage, app, &problem);
        if (!problem.isEmpty())
            throw EInOutError(problem);
        QList<FileSwap::TItem> items;
        for (const QString &file : staged)
            items.append({file, stage + file});
        {
            // No connection stays open on a database file of users/ while it is replaced.
            std::vector<std::unique_ptr<TDatabaseFileRelease>> released;
            QStringList done;
            for (TSqlConnection *c : TSqlConnection::OpenConnections()) {
                const QString file = c->filePath();
                if (done.contains(file) || !IsInside(file, app + QStringLiteral("users")))
                    continue;
                done.append(file);
                released.push_back(std::make_unique<TDatabaseFileRelease>(file));
            }
            const TIntent intent =
                FileSwap::Replace(app, Recovery::PendingRestoreKind(), items, {}, Recovery::PendingRestoreFollowed);
            Recovery::ResetRestoreFlags(MainIni());
            // Only now, and for good: it holds only copies. A kill while it goes leaves the
            // record, and the next start removes the rest.
            RemoveTree(stage);
            intent.Finish();
            for (auto &r : released)
                r->Reopen();
        }
        ok = true;
    } catch (const EMojueError &e) {
        why = e.message();
    } catch (const std::exception &) {
    }
    try {
        Recovery::ResetRestoreFlags(MainIni());
    } catch (const std::exception &) {
        ok = false;
    }
    Msg::plain(ok ? QStringLiteral("restore ok")
                  : QStringLiteral("restore error") + (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why));
}
