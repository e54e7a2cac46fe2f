#pragma once
// The update check: reads the vendor's small update information file and compares its version
// number with the program's. That is all it does: nothing named in the file is downloaded,
// installed or run; a newer version only yields the address of its download page.
//
// The information file is UTF-8 text in INI form (names without regard to case):
//   [Update]
//   VersionNumber=3013              required, an integer; newer when above the program's
//   VersionDate=2011-01-20          optional, shown only
//   VersionName=3.0.13              optional, shown in the question
//   DownloadPage=https://...        optional; only an http or https address is kept
// A relative DownloadPage is taken relative to the information file's address.
#include "platform/TNetFetch.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

struct TUpdateInfo {
    int VersionNumber = 0;
    QString VersionDate;
    QString VersionName;
    QUrl DownloadPage; // empty unless a valid http(s) address
};

// Parses the information file; false when it has no integer VersionNumber in [Update].
bool ParseUpdateInfo(const QByteArray &text, const QUrl &fileAddress, TUpdateInfo *info);

class TAutoUpgrader : public QObject {
    Q_OBJECT
public:
    enum Result { NewerAvailable, NoUpdate, Error };
    Q_ENUM(Result)

    explicit TAutoUpgrader(QObject *parent = nullptr);

    int VersionNumber = 0; // the program's own

    // Starts a check of the information file at infoFile without waiting; tag comes back with
    // the result, so each check keeps what it was started for. False (nothing started) while a
    // check with the same tag runs. An empty address starts nothing and reports Error.
    bool Check(const QUrl &infoFile, int tag);
    bool Running(int tag) const { return m_running.contains(tag); }

Q_SIGNALS:
    void CheckDone(int tag, TAutoUpgrader::Result result, const TUpdateInfo &info);

private:
    QHash<int, TNetFetch *> m_running;
};
