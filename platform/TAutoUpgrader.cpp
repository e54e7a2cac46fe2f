/*
 * Fetches a small text, reads its [Update] section and reports how the version number there
 * compares with the program's. Check starts one TNetFetch per tag and returns; the Finished
 * handler later parses the body and emits CheckDone. The table of running fetches links the two
 * and refuses a second check under a tag still in use.
 */
#include "platform/TAutoUpgrader.h"

#include <QStringList>

namespace {

constexpr qint64 kMaxInfoBytes = 64 * 1024;

} // namespace

bool ParseUpdateInfo(const QByteArray &text, const QUrl &fileAddress, TUpdateInfo *info)
{
    QHash<QString, QString> values; // keys of [Update], lower case
    QString section;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // trimmed() leaves a byte order mark in place, and a section heading behind one would not
        // be recognised.
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' (-1) or without a name (0). The first '=' divides, so "a=b=c"
        // gives "b=c".
        if (eq <= 0 || section != QLatin1String("update"))
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        // The first of duplicate names wins.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }

    bool ok = false;
    const int number = values.value(QStringLiteral("versionnumber")).toInt(&ok);
    // A missing number fails here too, as empty text does not convert; info is then left
    // untouched.
    if (!ok || number <= 0)
        return false;
    TUpdateInfo parsed;
    parsed.VersionNumber = number;
    parsed.VersionDate = values.value(QStringLiteral("versiondate"));
    parsed.VersionName = values.value(QStringLiteral("versionname"));
    const QString page = values.value(QStringLiteral("downloadpage"));
    if (!page.isEmpty()) {
        const QUrl url = fileAddress.resolved(QUrl(page, QUrl::StrictMode));
        if (TNetFetch::IsWebAddress(url))
            parsed.DownloadPage = url;
    }
    *info = parsed;
    return true;
}

TAutoUpgrader::TAutoUpgrader(QObject *parent) : QObject(parent) {}

bool TAutoUpgrader::Check(const QUrl &infoFile, int tag)
{
    if (m_running.contains(tag))
        return false;
    auto *fetch = new TNetFetch(this);
    fetch->MaxBytes = kMaxInfoBytes;
    m_running.insert(tag, fetch);
    connect(fetch, &TNetFetch::Finished, this,
            [this, fetch, tag, infoFile](TNetFetch::Outcome outcome, const QByteArray &body, int) {
                // Removed before the signal, so a receiver of CheckDone can start the same tag
                // again.
                m_running.remove(tag);
                // The fetch is still emitting its signal here, so it must not be deleted at once.
                fetch->deleteLater();
                TUpdateInfo info;
                Result result = Error;
                // With 3012 as the program's number, 3013 gives NewerAvailable and 3012 NoUpdate;
                // a failed fetch or parse keeps Error.
                if (outcome == TNetFetch::Ok && ParseUpdateInfo(body, infoFile, &info))
                    result = info.VersionNumber > VersionNumber ? NewerAvailable : NoUpdate;
                Q_EMIT CheckDone(tag, result, info);
            });
    fetch->Get(infoFile); // an empty or non-web address finishes with an error, sending nothing
    return true;
}
