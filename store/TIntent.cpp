/*
 * Keeps a small JSON record in a folder while an operation that a kill could cut short is running,
 * and settles what is left at the next start. Begin puts the record on disk before the caller
 * changes anything and Finish removes it afterwards, so a record still present means unfinished
 * work. RecoverAll walks the program and user folders; Recover takes each record from Pending to
 * the handler registered for its kind. The kind table is shared by the whole process, so kinds
 * must be registered before recovery runs. Records that cannot be used are renamed aside, not
 * deleted.
 */
#include "store/TIntent.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"
#include "store/TUserRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kind "restore" gives ".mojue-intent-restore.json", so a folder holds at most one record of a
// kind. The leading dot hides the file, so listings must ask for QDir::Hidden.
const QString kPrefix = QStringLiteral(".mojue-intent-");
const QString kSuffix = QStringLiteral(".json");

// A record is a few hundred bytes (a restore's list of files a few thousand); anything far
// larger is not one of ours.
constexpr qint64 kMaxRecordBytes = 1 << 20;

// An empty title makes messages fall back to the kind's own word; an empty check means the data
// goes to the handler unchecked.
struct TKind {
    QString title;
    TIntent::Check check;
    TIntent::Handler handler;
};

// A static inside the function is built on first use, so registering works even while other
// statics are still being initialised.
QMap<QString, TKind> &Kinds()
{
    static QMap<QString, TKind> kinds;
    return kinds;
}

// Kinds are the program's own words: letters, digits, "-" and "_".
bool PlainKind(const QString &kind)
{
    // The kind becomes part of a file name: without "/" and "." it cannot lead out of the folder.
    // An empty kind fails too.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(kind).hasMatch();
}

// The record's bytes, read without following a link in its place; nothing when it is not a
// regular file of a record's size.
std::optional<QByteArray> ReadRecord(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; such a file is then
    // turned away by the type test below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    // Tested on the open descriptor, so it is about the very file that is read, and before the
    // buffer is sized from st_size.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxRecordBytes;
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        // A read may return less than asked for. An end of file before the expected size refuses
        // the whole record; a part of one is never returned.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// Moves the record aside under a name no start looks for; where it is now.
QString MoveAside(const TIntent &intent)
{
    const QString path = TIntent::RecordPath(intent.Folder, intent.Kind);
    const QString base = path + TIntent::SetAsideMarker() + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString aside = base;
    // exists() follows links and is false for a dangling one, hence the second test: rename would
    // replace whatever has the name. The second record set aside within one second ends in "-2".
    for (int n = 2; (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink()) && n < 100; ++n)
        aside = base + QStringLiteral("-%1").arg(n);
    const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    if (moved)
        SafeSave::syncFolder(intent.Folder);
    StepPoint::reach("intent set aside");
    // After a failed rename the record is still at its old path, which is what the user is then
    // told.
    return moved ? aside : path;
}

// Moves the record aside and tells the user.
QString SetAside(const TIntent &intent, const QString &title, const QString &why)
{
    const QString where = MoveAside(intent);
    const QString what = title.isEmpty() ? QStringLiteral("一项操作（%1）").arg(intent.Kind) : title;
    return QStringLiteral("上次的%1可能没有完成，程序没有按记录它的文件改动任何文件：%2。\r\n"
                          "这份记录保留在：%3\r\n请检查%1所涉及的数据是否完整。")
        .arg(what, why, Native(where));
}

} // namespace

QString TIntent::RecordPath(const QString &folder, const QString &kind)
{
    return QDir(folder).filePath(kPrefix + kind + kSuffix);
}

QString TIntent::SetAsideMarker()
{
    return QStringLiteral(".set-aside-");
}

TIntent TIntent::Begin(const QString &folder, const QString &kind, const QVariantMap &data)
{
    if (!PlainKind(kind))
        throw EInOutError(QStringLiteral("无效的操作记录类型：") + kind);
    TIntent intent;
    intent.Kind = kind;
    intent.Folder = folder;
    intent.Data = data;
    QJsonObject json;
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    const QString path = RecordPath(folder, kind);
    QString error;
    // The folder is synced as well, since a new name may not survive a crash without it. Callers
    // may touch their files only once Begin has returned. Calling it again for the same kind
    // replaces the earlier record.
    if (!SafeSave::replace(path, QJsonDocument(json).toJson(QJsonDocument::Indented), &error)
        || !SafeSave::syncFolder(folder, &error))
        throw ERecordNotWritten(
            QStringLiteral("无法在文件夹“%1”中写入（%2），这项操作没有进行，数据没有改变。").arg(Native(folder), error),
            error);
    StepPoint::reach("intent written");
    return intent;
}

void TIntent::Finish() const
{
    // A record that is already gone is no error, so finishing twice does no harm.
    const QString path = RecordPath(Folder, Kind);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw EInOutError(QStringLiteral("无法删除文件 ") + QDir::toNativeSeparators(path));
    SafeSave::syncFolder(Folder);
    StepPoint::reach("intent removed");
}

QList<TIntent> TIntent::Pending(const QString &folder)
{
    QList<TIntent> records;
    const QDir dir(folder);
    // The pattern ends at ".json", which leaves out records set aside and temporaries with a
    // longer ending.
    const QStringList names = dir.entryList(QStringList{kPrefix + QLatin1Char('*') + kSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString kind = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (!PlainKind(kind))
            continue;
        TIntent intent;
        intent.Kind = kind;
        intent.Folder = folder;
        // Stays false unless everything below holds; the record is returned all the same, so that
        // Recover can report it.
        intent.Readable = false;
        if (const std::optional<QByteArray> bytes = ReadRecord(dir.filePath(name))) {
            QJsonParseError parsed{};
            const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parsed);
            const QJsonObject json = document.object();
            // The kind inside must match the one in the name, so a record copied under another
            // name never reaches the wrong handler.
            if (parsed.error == QJsonParseError::NoError && document.isObject()
                && json.value(QStringLiteral("kind")).toString() == kind
                && json.value(QStringLiteral("data")).isObject()) {
                intent.Data = json.value(QStringLiteral("data")).toObject().toVariantMap();
                intent.Readable = true;
            }
        }
        records << intent;
    }
    return records;
}

void TIntent::Register(const QString &kind, const QString &title, Check check, Handler handler)
{
    Kinds().insert(kind, TKind{title, std::move(check), std::move(handler)});
}

void TIntent::Register(const QString &kind, Handler handler)
{
    Register(kind, QString(), Check(), std::move(handler));
}

void TIntent::Unregister(const QString &kind)
{
    Kinds().remove(kind);
}

// Lowercase hex, or empty when the file is missing or cannot be read; the two cases look the same
// to callers.
QByteArray TIntent::FileSha(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// `sha` is the file's checksum before the step. Unchanged means Apply. Otherwise the step runs on
// a copy: if a step that sets a value to 5 leaves the copy as it was, the 5 was already there and
// the answer is Done; if it alters the copy, the file has other content and is Stale. This needs a
// step that writes identical bytes when repeated.
TIntent::TReplay TIntent::ReplayState(const QString &file, const QByteArray &sha,
                                      const std::function<void(const QString &copy)> &step)
{
    const QByteArray now = FileSha(file);
    if (now == sha)
        return TReplay::Apply;
    // Applied to a copy: a step that was done already changes nothing.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QFileInfo(file).fileName());
    // A missing file is not copied; the step then gets a path where nothing exists yet.
    if (!dir.isValid() || (QFileInfo::exists(file) && !QFile::copy(file, copy)))
        return TReplay::Stale;
    try {
        step(copy);
    } catch (const EMojueError &) {
        return TReplay::Stale;
    }
    return FileSha(copy) == now ? TReplay::Done : TReplay::Stale;
}

bool TIntent::HasKeys(const QVariantMap &data, std::initializer_list<std::pair<QString, int>> keys)
{
    for (const auto &[key, type] : keys) {
        const auto it = data.constFind(key);
        if (it == data.constEnd())
            return false;
        const int found = it->typeId();
        const bool number = found == QMetaType::Double || found == QMetaType::LongLong || found == QMetaType::Int;
        // A whole number read from JSON can come back as LongLong instead of Double, so asking for
        // Double accepts any of the three number types. Other types must match exactly.
        if (type == QMetaType::Double ? !number : found != type)
            return false;
    }
    return true;
}

QStringList TIntent::Recover(const QString &folder)
{
    // What a kill while a record was written left beside it.
    // (SafeSave removes only the names that carry its own marker.)
    const QStringList temporaries =
        QDir(folder).entryList(QStringList{kPrefix + QLatin1Char('*') + kSuffix + QStringLiteral("?*")},
                               QDir::Files | QDir::Hidden | QDir::System);
    // Cuts "<record>.json<ending>" back to the record's path, from which SafeSave finds the
    // leftovers.
    for (const QString &name : temporaries)
        SafeSave::removeOrphanedTemporaries(
            QDir(folder).filePath(name.left(name.indexOf(kSuffix) + kSuffix.size())));
    QStringList told;
    // Pending returns a finished list, so records can be renamed or removed during the loop.
    for (const TIntent &intent : Pending(folder)) {
        const auto kind = Kinds().constFind(intent.Kind);
        // A record of an unregistered kind stays untouched until a start that knows it.
        if (kind == Kinds().constEnd())
            continue;
        if (!intent.Readable) {
            told << SetAside(intent, kind->title, QStringLiteral("这份记录已损坏（无法完整读出）"));
            continue;
        }
        if (kind->check && !kind->check(intent.Data)) {
            told << SetAside(intent, kind->title, QStringLiteral("这份记录缺少这类操作必需的内容"));
            continue;
        }
        try {
            const QString text = kind->handler(intent);
            // Finished only after the handler returns: a kill in between runs the handler again,
            // so it must cope with work already done.
            intent.Finish();
            if (!text.isEmpty())
                told << text;
        } catch (const ERecordRefused &e) {
            told << SetAside(intent, kind->title, e.message());
        } catch (const ERecordSetAside &e) {
            told << e.message() + QStringLiteral("\r\n这份记录保留在：%1").arg(Native(MoveAside(intent)));
        } catch (const EMojueError &e) {
            // The record keeps its place here, so the next start tries again.
            told << e.message();
        }
    }
    return told;
}

QStringList TIntent::RecoverAll(const QString &appDir)
{
    // What a save cut short left beside the files of the program folder, of its settings and
    // backup list, and of every user folder.
    const QDir app(appDir);
    // The empty name stands for the program folder itself.
    for (const char *folder : {"", "config", "backup"})
        SafeSave::removeOrphanedTemporariesIn(app.filePath(QLatin1String(folder)));
    QStringList told = Recover(appDir);
    const QDir users(app.filePath(QStringLiteral("users")));
    static const QRegularExpression userFolder(QStringLiteral("^user[0-9]+$"));
    // A user folder that is a link to a folder is followed, as the sign-in follows it; a user's
    // file that is a link is acted through by neither: that folder's records wait.
    for (const QString &name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = users.filePath(name);
        if (!userFolder.match(name).hasMatch() || !QFileInfo(folder).isDir())
            continue;
        // Checked before any cleaning, so a folder with linked files is left wholly alone; the
        // user hears of it only when records are waiting there.
        const QStringList linked = UserRegistry::LinkedFiles(folder, app.filePath(QStringLiteral("config")));
        if (!linked.isEmpty()) {
            if (!Pending(folder).isEmpty())
                told << UserRegistry::LinkedFilesText(folder, linked, true);
            continue;
        }
        SafeSave::removeOrphanedTemporariesIn(folder);
        told << Recover(folder);
    }
    return told;
}
