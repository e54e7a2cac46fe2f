#include "store/TIntent.h"

#include "platform/Errors.h"
#include "platform/SafeSave.h"
#include "platform/StepPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

namespace {

const QString kPrefix = QStringLiteral(".mojue-intent-");
const QString kSuffix = QStringLiteral(".json");

QMap<QString, TIntent::Handler> &Handlers()
{
    static QMap<QString, TIntent::Handler> handlers;
    return handlers;
}

// Kinds are the program's own words: letters, digits, "-" and "_".
bool PlainKind(const QString &kind)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(kind).hasMatch();
}

} // namespace

QString TIntent::RecordPath(const QString &folder, const QString &kind)
{
    return QDir(folder).filePath(kPrefix + kind + kSuffix);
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
    if (!SafeSave::replace(path, QJsonDocument(json).toJson(QJsonDocument::Indented), &error)
        || !SafeSave::syncFolder(folder, &error))
        throw EInOutError(QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path) + QStringLiteral("：")
                          + error);
    StepPoint::reach("intent written");
    return intent;
}

void TIntent::Finish() const
{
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
    const QStringList names = dir.entryList(QStringList{kPrefix + QLatin1Char('*') + kSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString kind = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (!PlainKind(kind))
            continue;
        TIntent intent;
        intent.Kind = kind;
        intent.Folder = folder;
        QFile file(dir.filePath(name));
        // A record is a few hundred bytes; anything far larger is not one of ours.
        if (file.open(QIODevice::ReadOnly) && file.size() < (1 << 20)) {
            const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
            if (json.value(QStringLiteral("kind")).toString() == kind)
                intent.Data = json.value(QStringLiteral("data")).toObject().toVariantMap();
        }
        records << intent;
    }
    return records;
}

void TIntent::Register(const QString &kind, Handler handler)
{
    Handlers().insert(kind, std::move(handler));
}

void TIntent::Unregister(const QString &kind)
{
    Handlers().remove(kind);
}

QStringList TIntent::Recover(const QString &folder)
{
    // What a kill while a record was written left beside it.
    // (SafeSave removes only the names that carry its own marker.)
    const QStringList temporaries =
        QDir(folder).entryList(QStringList{kPrefix + QLatin1Char('*') + kSuffix + QStringLiteral("?*")},
                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : temporaries)
        SafeSave::removeOrphanedTemporaries(
            QDir(folder).filePath(name.left(name.indexOf(kSuffix) + kSuffix.size())));
    QStringList told;
    for (const TIntent &intent : Pending(folder)) {
        const auto handler = Handlers().constFind(intent.Kind);
        if (handler == Handlers().constEnd())
            continue;
        try {
            const QString text = (*handler)(intent);
            intent.Finish();
            if (!text.isEmpty())
                told << text;
        } catch (const EMojueError &e) {
            told << e.message();
        }
    }
    return told;
}

QStringList TIntent::RecoverAll(const QString &appDir)
{
    QStringList told = Recover(appDir);
    const QDir users(QDir(appDir).filePath(QStringLiteral("users")));
    static const QRegularExpression userFolder(QStringLiteral("^user[0-9]+$"));
    for (const QString &name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!userFolder.match(name).hasMatch() || QFileInfo(users.filePath(name)).isSymLink())
            continue;
        told << Recover(users.filePath(name));
    }
    return told;
}
