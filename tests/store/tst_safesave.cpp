// Replacing a file on a full disk: the old file stays byte for byte and the error is raised.
//
// A full disk is made without root: a child process whose file-size limit (RLIMIT_FSIZE) is
// below the new file's size, with SIGXFSZ ignored, gets EFBIG from the write that passes the
// limit, as a full disk gives ENOSPC.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "store/TUserFileSync.h"
#include "store/Tools.h"

#include <QDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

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

        // The file-size limit gives EFBIG where a full disk gives ENOSPC.
        const QString expected = QStringLiteral("Unable to write to ") + target
            + QStringLiteral("\r\n无法写入这个文件：文件太大。\r\n文件中原有的内容没有改变。");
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

    // On a disk that is really full (a small file system of its own over the folder), or with a
    // link in place of the file, an INI write says so after the error's own words.
    void theWriteErrorSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("why");
        QTest::newRow("full disk") << "full"
                                   << "磁盘空间不足";
        QTest::newRow("a link in place of the file") << "link"
                                                     << "是符号链接，程序不会通过它写入文件";
    }
    void theWriteErrorSaysWhy()
    {
        QFETCH(QString, how);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("users.ini"));
        QVERIFY(TestEnv::writeFile(dir.filePath(QStringLiteral("elsewhere.ini")), smallUsersIni()));
        if (how == QLatin1String("link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.ini")), target));
        else
            QVERIFY(TestEnv::writeFile(target, smallUsersIni()));
        QTemporaryDir out;
        const QString said = out.filePath(QStringLiteral("said"));
        auto write = [&] {
            try {
                WriteIniString(target, QStringLiteral("login"), QStringLiteral("lastlogin"),
                               QString(5000, QLatin1Char('a')));
            } catch (const EIniWriteError &e) {
                TestEnv::writeFile(said, e.message().toUtf8());
                return 0;
            }
            return 3;
        };
        const int end = how == QLatin1String("full") ? TestEnv::runOnSmallDisk(dir.path(), 0, write) : write();
        if (end == -1)
            QSKIP("no file system can be mounted here to fill");
        QCOMPARE(end, 0);
        QCOMPARE(QString::fromUtf8(TestEnv::readFile(said)),
                 QStringLiteral("Unable to write to ") + target + QStringLiteral("\r\n无法写入这个文件：") + why
                     + QStringLiteral("。\r\n文件中原有的内容没有改变。"));
        QCOMPARE(TestEnv::readFile(dir.filePath(QStringLiteral("elsewhere.ini"))), smallUsersIni());
        QCOMPARE(TestEnv::readFile(target), smallUsersIni());
        // No temporary file is left beside them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("elsewhere.ini"), QStringLiteral("users.ini")}));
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

    // A crash between writing the temporary file and renaming it leaves
    // "<name>.mojue-tmp-XXXXXX" beside the file; the next write of that file removes it. Files
    // without the program's marker are the user's: never removed, whatever their names.
    void orphanedTemporaryFilesGoAtTheNextWrite()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("my.ini"));
        QVERIFY(TestEnv::writeFile(target, "[a]\r\nk=1\r\n"));
        const QStringList orphans{QStringLiteral("my.ini.mojue-tmp-AbCdEf"), QStringLiteral("my.ini.mojue-tmp-q1eR7y")};
        const QStringList kept{QStringLiteral("my.ini.AbCdEf"),
                               QStringLiteral("my.ini.OldVer"),
                               QStringLiteral("my.ini.AbCdE1"),
                               QStringLiteral("my.ini.AbCdEfG"),
                               QStringLiteral("list.ini.myCopy"),
                               QStringLiteral("list.ini.iPhone"),
                               QStringLiteral("my.ini.bak"),
                               QStringLiteral("my.ini.Backup"),
                               QStringLiteral("my.ini.mojue-tmp-1"),
                               QStringLiteral("my.ini.mojue-tmp-AbCdEfG"),
                               QStringLiteral("list.ini.mojue-tmp-AbCdEf")};
        for (const QString &name : orphans + kept)
            QVERIFY(TestEnv::writeFile(dir.filePath(name), "[a]\r\nk="));
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("my.ini.mojue-tmp-FoLdEr"))));

        WriteIniString(target, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
        for (const QString &name : orphans)
            QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("my.ini.mojue-tmp-FoLdEr"))).isDir());
        QCOMPARE(TestEnv::readFile(target), QByteArray("[a]\r\nk=2\r\n"));
    }

    // The user's own copies beside list.ini and my.ini survive every kind of write the program
    // makes to those files.
    void aUsersCopiesBesideTheFilesSurviveEveryWrite()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("list.ini"));
        const QString templ = dir.filePath(QStringLiteral("template.ini"));
        QVERIFY(TestEnv::writeFile(list, "[a]\r\nk=1\r\n"));
        QVERIFY(TestEnv::writeFile(templ, "[version]\r\nver=2\r\n"));
        const QStringList mine{QStringLiteral("list.ini.myCopy"), QStringLiteral("list.ini.iPhone"),
                               QStringLiteral("list.ini.OldVer")};
        for (const QString &name : mine)
            QVERIFY(TestEnv::writeFile(dir.filePath(name), "mine"));
        WriteIniString(list, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
        TUserFileSync::CopyFileAtomic(templ, list);
        TUserFileSync::BindMerge(templ, list);
        CopyFileBlocks(templ, list);
        for (const QString &name : mine)
            QCOMPARE(TestEnv::readFile(dir.filePath(name)), QByteArray("mine"));
    }

    // A symbolic link in place of a file the program writes is never followed: the write is
    // refused, the link and what it points to (even outside the folder, even nothing) stay.
    void aLinkInPlaceOfTheFileIsNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dangling");
        for (const char *how : {"ini", "batch", "erase", "replace", "copy", "blocks", "merge", "owner"}) {
            QTest::addRow("%s, link to a file", how) << QString::fromLatin1(how) << false;
            QTest::addRow("%s, dangling link", how) << QString::fromLatin1(how) << true;
        }
    }
    void aLinkInPlaceOfTheFileIsNeverWrittenThrough()
    {
        QFETCH(QString, how);
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString link = dir.filePath(QStringLiteral("my.ini"));
        const QString target = outside.filePath(QStringLiteral("theirs.ini"));
        const QString templ = dir.filePath(QStringLiteral("template.ini"));
        const QByteArray theirs = "[login]\r\nskiplogin=0\r\n";
        QVERIFY(TestEnv::writeFile(templ, "[version]\r\nver=2\r\n[new]\r\nk=v\r\n"));
        if (!dangling) {
            QVERIFY(TestEnv::writeFile(target, theirs));
            QVERIFY(QFile::setPermissions(target,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther));
        }
        QVERIFY(QFile::link(target, link));

        bool refused = false;
        try {
            if (how == QLatin1String("ini")) {
                WriteIniString(link, QStringLiteral("login"), QStringLiteral("lastlogin"), QStringLiteral("Alpha"));
            } else if (how == QLatin1String("batch")) {
                TIniBatch batch(link);
                batch.WriteInteger(QStringLiteral("User"), QStringLiteral("UserCount"), 2);
                batch.Save();
            } else if (how == QLatin1String("erase")) {
                EraseIniSection(link, QStringLiteral("login"));
            } else if (how == QLatin1String("replace")) {
                QString reason;
                refused = !SafeSave::replace(link, "x", &reason) && !reason.isEmpty();
            } else if (how == QLatin1String("copy")) {
                TUserFileSync::CopyFileAtomic(templ, link);
            } else if (how == QLatin1String("blocks")) {
                CopyFileBlocks(templ, link);
            } else if (how == QLatin1String("merge")) {
                TUserFileSync::BindMerge(templ, link);
            } else {
                IniFile::makeOwnerOnly(link);
                refused = true; // nothing to tell: it just leaves the link alone
            }
        } catch (const EMojueError &) {
            refused = true;
        }
        QVERIFY(refused || (how == QLatin1String("erase") && dangling)); // nothing to erase: nothing written
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        if (dangling) {
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(TestEnv::readFile(target), theirs);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0644u);
        }
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 dangling ? QStringList() : QStringList{QStringLiteral("theirs.ini")});
        QStringList here =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QCOMPARE(here, (QStringList{QStringLiteral("my.ini"), QStringLiteral("template.ini")}));
    }

    // The sign-in's sync leaves a link in place of a user copy alone: a dangling chart.ini link
    // makes no file wherever it points.
    void theSyncLeavesALinkInPlaceOfAUserCopyAlone()
    {
        QTemporaryDir config;
        QTemporaryDir user;
        QTemporaryDir outside;
        const QString copyFile = config.filePath(QStringLiteral("copyfile.ini"));
        QVERIFY(TestEnv::writeFile(copyFile, "[user_file]\r\nfilecount=2\r\nfile1=chart.ini\r\nfile2=list.ini\r\n"));
        QVERIFY(TestEnv::writeFile(config.filePath(QStringLiteral("chart.ini")), "[version]\r\nver=3\r\n"));
        QVERIFY(TestEnv::writeFile(config.filePath(QStringLiteral("list.ini")), "[version]\r\nver=3\r\n"));
        const QString nowhere = outside.filePath(QStringLiteral("chart.ini"));
        const QString theirs = outside.filePath(QStringLiteral("list.ini"));
        QVERIFY(TestEnv::writeFile(theirs, "[version]\r\nver=1\r\n"));
        QVERIFY(QFile::link(nowhere, user.filePath(QStringLiteral("chart.ini"))));
        QVERIFY(QFile::link(theirs, user.filePath(QStringLiteral("list.ini"))));
        TUserFileSync::Sync(copyFile, config.path() + QLatin1Char('/'), user.path() + QLatin1Char('/'));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(TestEnv::readFile(theirs), QByteArray("[version]\r\nver=1\r\n"));
        QVERIFY(QFileInfo(user.filePath(QStringLiteral("chart.ini"))).isSymLink());
        QVERIFY(QFileInfo(user.filePath(QStringLiteral("list.ini"))).isSymLink());
    }
};

MOJUE_TEST_MAIN(TestSafeSave)
#include "tst_safesave.moc"
