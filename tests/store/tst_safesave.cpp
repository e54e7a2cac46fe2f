// Replacing a file on a full disk: the old file stays byte for byte and the error is raised.
//
// A full disk is made without root: a child process whose file-size limit (RLIMIT_FSIZE) is
// below the new file's size, with SIGXFSZ ignored, gets EFBIG from the write that passes the
// limit, as a full disk gives ENOSPC.
#include "TestMain.h"

#include "mainwin/TUserFileSync.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "store/Tools.h"

#include <QDir>

#include <csignal>
#include <sys/resource.h>

namespace {

// The child's file-size limit.
int limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A users.ini of 149 bytes, as in the report of an emptied registry.
QByteArray smallUsersIni()
{
    return "[User]\r\nUserCount=1\r\n[user1]\r\nUserID=1\r\nNickName=Alpha\r\n"
           "PwdMD5=0123456789abcdef0123456789abcdef\r\nEmail=alpha@example.com\r\n"
           "[login]\r\nskiplogin=0\r\n";
}

// An INI file of about 200 KB: bigger than any buffer between the program and the disk.
QByteArray largeIni()
{
    QByteArray bytes = "[list]\r\n";
    for (int i = 1; bytes.size() < 200 * 1024; ++i)
        bytes += "s" + QByteArray::number(i) + "=" + QByteArray(60, 'a' + char(i % 26)) + "\r\n";
    return bytes;
}

QStringList leftovers(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("target.ini"));
    names.removeAll(QStringLiteral("template.ini"));
    return names;
}

} // namespace

class TestSafeSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFullDiskKeepsTheOldFileAndRaisesTheError_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("limit");
        // The limit is below the size of the new file and above nothing else that is written.
        QTest::newRow("INI key, small file") << smallUsersIni() << "ini" << 100;
        QTest::newRow("INI key, large file") << largeIni() << "ini" << 64 * 1024;
        QTest::newRow("INI section erased, small file") << smallUsersIni() << "erase" << 40;
        QTest::newRow("INI batch, small file") << smallUsersIni() << "batch" << 100;
        QTest::newRow("user file copied from its template") << smallUsersIni() << "copy" << 64 * 1024;
        QTest::newRow("user file merged with its template") << smallUsersIni() << "merge" << 64 * 1024;
        QTest::newRow("whole file, small") << smallUsersIni() << "replace" << 100;
        QTest::newRow("whole file, large") << largeIni() << "replace" << 64 * 1024;
    }
    void aFullDiskKeepsTheOldFileAndRaisesTheError()
    {
        QFETCH(QByteArray, original);
        QFETCH(QString, how);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.ini"));
        const QString templ = dir.filePath(QStringLiteral("template.ini"));
        QVERIFY(TestEnv::writeFile(target, original));
        QVERIFY(TestEnv::writeFile(templ, "[version]\r\nver=2\r\ncopymode=bind\r\n[big]\r\n" + largeIni().mid(8)));
        QVERIFY(original.size() > 40);

        const QString expected = QStringLiteral("Unable to write to ") + target;
        const int result = TestEnv::runInChild([&]() -> int {
            if (limitFileSize(rlim_t(limit)) != 0)
                return 20;
            try {
                if (how == QLatin1String("ini")) {
                    WriteIniString(target, QStringLiteral("login"), QStringLiteral("lastlogin"),
                                   QStringLiteral("Alpha"));
                } else if (how == QLatin1String("erase")) {
                    EraseIniSection(target, QStringLiteral("login"));
                } else if (how == QLatin1String("batch")) {
                    TIniBatch batch(target);
                    batch.WriteInteger(QStringLiteral("User"), QStringLiteral("UserCount"), 2);
                    batch.WriteString(QStringLiteral("user2"), QStringLiteral("NickName"), QStringLiteral("Beta"));
                    batch.Save();
                } else if (how == QLatin1String("copy")) {
                    TUserFileSync::CopyFileAtomic(templ, target);
                } else if (how == QLatin1String("merge")) {
                    TUserFileSync::BindMerge(templ, target);
                } else {
                    QString reason;
                    const QByteArray bytes = original + original + QByteArray(limit, 'x');
                    if (SafeSave::replace(target, bytes, &reason))
                        return 2; // reported success
                    return reason.isEmpty() ? 3 : 0;
                }
            } catch (const EIniWriteError &e) {
                return e.message() == expected ? 0 : 4;
            } catch (const EInOutError &e) {
                return e.message().contains(target) ? 0 : 5;
            }
            return 2; // reported success
        });
        QCOMPARE(result, 0);
        QCOMPARE(TestEnv::readFile(target), original);
        QCOMPARE(leftovers(dir.path()), QStringList()); // no temporary file left behind
    }

    // The same writes without a limit succeed (the test above fails for the right reason).
    void withRoomTheWritesSucceed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.ini"));
        QVERIFY(TestEnv::writeFile(target, smallUsersIni()));
        WriteIniString(target, QStringLiteral("login"), QStringLiteral("lastlogin"), QStringLiteral("Alpha"));
        QCOMPARE(ReadIniString(target, QStringLiteral("login"), QStringLiteral("lastlogin"), QString()),
                 QStringLiteral("Alpha"));
        QVERIFY(SafeSave::replace(target, largeIni()));
        QCOMPARE(TestEnv::readFile(target), largeIni());
    }

    // A crash between writing the temporary file and renaming it leaves "<name>.XXXXXX" beside
    // the file; the next write of that file removes it, and nothing else.
    void orphanedTemporaryFilesGoAtTheNextWrite()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("my.ini"));
        QVERIFY(TestEnv::writeFile(target, "[a]\r\nk=1\r\n"));
        const QStringList orphans{QStringLiteral("my.ini.AbCdEf"), QStringLiteral("my.ini.qWeRtY")};
        const QStringList kept{QStringLiteral("my.ini.AbCdE1"),   QStringLiteral("my.ini.AbCdEfG"),
                               QStringLiteral("list.ini.AbCdEf"), QStringLiteral("my.ini.bak"),
                               QStringLiteral("my.ini.backup"),   QStringLiteral("my.ini.BACKUP"),
                               QStringLiteral("my.ini.Backup")};
        for (const QString &name : orphans + kept)
            QVERIFY(TestEnv::writeFile(dir.filePath(name), "[a]\r\nk="));
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("my.ini.FoLdEr"))));

        WriteIniString(target, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
        for (const QString &name : orphans)
            QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("my.ini.FoLdEr"))).isDir());
        QCOMPARE(TestEnv::readFile(target), QByteArray("[a]\r\nk=2\r\n"));
    }
};

MOJUE_TEST_MAIN(TestSafeSave)
#include "tst_safesave.moc"
