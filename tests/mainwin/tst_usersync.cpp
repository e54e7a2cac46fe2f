// Synchronisation of a user's INI files with the templates of config/ ("over" and "bind").
#include "TestMain.h"

#include "MainwinFixture.h"
#include "platform/Errors.h"
#include "store/TUserFileSync.h"
#include "store/Tools.h"

using namespace Fixture;

// Most tests here write a template under config/ and a user copy under users/user1/, call Sync()
// and compare the user copy byte by byte, so that line endings, order of sections and undecodable
// bytes count as well as the values.
class TestUserSync : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_config, m_user, m_list;

    // Writes the list that Sync() works through, with entries numbered from 1: {"a.ini", "b.ini"}
    // gives filecount=2, file1=a.ini and file2=b.ini.
    void List(const QStringList &names)
    {
        QString text = QStringLiteral("[user_file]\nfilecount=%1\n").arg(names.size());
        for (int i = 0; i < names.size(); ++i)
            text += QStringLiteral("file%1=%2\n").arg(i + 1).arg(names[i]);
        WriteText(m_list, text);
    }
    void Sync() { TUserFileSync::Sync(m_list, m_config, m_user); }

private Q_SLOTS:
    void init()
    {
        // Assigning a new directory destroys the one of the test before, which removes its files;
        // each test thus starts with empty folders.
        m_dir = std::make_unique<QTemporaryDir>();
        // The tests append file names directly to these paths, so the closing slash has to stay.
        m_config = m_dir->path() + "/config/";
        m_user = m_dir->path() + "/users/user1/";
        QDir().mkpath(m_config);
        QDir().mkpath(m_user);
        m_list = m_config + "copyfile.ini";
    }

    void bindAppendsMissingSectionsByteExact()
    {
        List({"list.ini"});
        WriteBytes(m_config + "list.ini",
                   "[a]\r\nk1=v1\r\n[b]\r\nx=1\r\ny=2\r\n[version]\r\nver=3\r\ncopymode=bind\r\n");
        WriteBytes(m_user + "list.ini", "[a]\nk1=mine\n; mine\n[version]\nver=2\n");
        Sync();
        // Version 2 is below 3, so the bind runs: k1=mine and the comment stay, ver rises to 3 in
        // place, and the absent [b] goes to the end. The LF endings of the user copy come out as
        // CRLF, and copymode is not carried into the existing [version].
        QCOMPARE(ReadBytes(m_user + "list.ini"),
                 QByteArray("[a]\r\nk1=mine\r\n; mine\r\n[version]\r\nver=3\r\n[b]\r\nx=1\r\ny=2\r\n"));
    }

    void bindKeepsUndecodableBytesAndCarriesTemplateBytes()
    {
        List({"list.ini"});
        // "消费卡" in GBK, with the value as the INI read gives it (blanks and quotes gone).
        WriteBytes(m_config + "list.ini",
                   "[shouzhi_paymode]\r\ncount=4\r\ns4 = \"\xcf\xfb\xb7\xd1\xbf\xa8\" "
                   "\r\n[version]\r\nver=2\r\ncopymode=bind\r\n");
        const QByteArray mine = "[note]\r\nraw=\x81\xff\x80\r\n[version]\r\nver=1\r\n";
        WriteBytes(m_user + "list.ini", mine);
        Sync();
        // The user's bytes pass through unchanged apart from the version number, while the
        // template's `s4 = "..." ` arrives as `s4=...`, with its GBK bytes intact.
        QCOMPARE(ReadBytes(m_user + "list.ini"),
                 QByteArray(mine).replace("ver=1", "ver=2")
                     + "[shouzhi_paymode]\r\ncount=4\r\ns4=\xcf\xfb\xb7\xd1\xbf\xa8\r\n");
    }

    void keylessHeaderCountsAsMissing()
    {
        List({"list.ini"});
        WriteBytes(m_config + "list.ini", "[b]\r\nx=1\r\n[version]\r\nver=2\r\ncopymode=bind\r\n");
        WriteBytes(m_user + "list.ini", "[b]\r\n[version]\r\nver=1\r\n");
        Sync();
        // The empty [b] stays where it is and a second [b] with the key is appended, so the file
        // then holds the header twice.
        QCOMPARE(ReadBytes(m_user + "list.ini"), QByteArray("[b]\r\n[version]\r\nver=2\r\n[b]\r\nx=1\r\n"));
        // The read has to look past the first, empty [b] to find x in the second one.
        QCOMPARE(ReadIniString(m_user + "list.ini", "b", "x", ""), QStringLiteral("1"));
    }

    void versionsAndModes_data()
    {
        QTest::addColumn<QByteArray>("templ");
        QTest::addColumn<QByteArray>("mine");
        QTest::addColumn<QByteArray>("expected");
        // [version] comes last in this text, so a row can append a copymode line and have it land
        // in that section.
        const QByteArray t3 = "[a]\r\nk=t\r\n[version]\r\nver=3\r\n";
        const QByteArray u2 = "[a]\r\nk=u\r\n[version]\r\nver=2\r\n";
        QTest::newRow("mode missing: over") << t3 << u2 << t3;
        QTest::newRow("same version") << QByteArray(t3 + "copymode=over\r\n")
                                      << QByteArray("[a]\r\nk=u\r\n[version]\r\nver=3\r\n")
                                      << QByteArray("[a]\r\nk=u\r\n[version]\r\nver=3\r\n");
        // The user copy is newer (4 against 3) and is kept, even though it lacks the template's
        // [a].
        QTest::newRow("older template") << t3 << QByteArray("[version]\r\nver=4\r\n")
                                        << QByteArray("[version]\r\nver=4\r\n");
        // The mode is compared with case: "Bind" counts as an unknown mode, and the older user
        // copy is left as it is.
        QTest::newRow("Bind in other case") << QByteArray(t3 + "copymode=Bind\r\n") << u2 << u2;
        QTest::newRow("unknown mode") << QByteArray(t3 + "copymode=merge\r\n") << u2 << u2;
        // A user copy without [version] counts as older. Since the whole section is missing, it is
        // appended complete with copymode, unlike in a copy that already has a [version].
        QTest::newRow("bind without user version")
            << QByteArray("[a]\r\nk=t\r\n[version]\r\nver=3\r\ncopymode=bind\r\n") << QByteArray("[a]\r\nk=u\r\n")
            << QByteArray("[a]\r\nk=u\r\n[version]\r\nver=3\r\ncopymode=bind\r\n");
    }
    void versionsAndModes()
    {
        QFETCH(QByteArray, templ);
        QFETCH(QByteArray, mine);
        QFETCH(QByteArray, expected);
        List({"plan.ini"});
        WriteBytes(m_config + "plan.ini", templ);
        WriteBytes(m_user + "plan.ini", mine);
        Sync();
        QCOMPARE(ReadBytes(m_user + "plan.ini"), expected);
        Sync(); // a second sign-in changes nothing more
        QCOMPARE(ReadBytes(m_user + "plan.ini"), expected);
    }

    void missingCopiesAreRecreatedOnlyForIniNames()
    {
        List({"db.ini", "x.INI", "notes.txt", "gone.ini", "../escape.ini"});
        for (const char *name : {"db.ini", "x.INI", "notes.txt"})
            WriteBytes(m_config + name, "[version]\r\nver=1\r\n");
        WriteBytes(m_dir->path() + "/users/escape.ini", "[version]\r\nver=1\r\n");
        Sync(); // gone.ini is missing in both places: skipped without an error
        // x.INI and notes.txt exist in config/ and are listed, yet are not copied: the extension
        // must be .ini in lower case.
        QCOMPARE(QDir(m_user).entryList(QDir::Files), QStringList{"db.ini"});
        QCOMPARE(ReadBytes(m_user + "db.ini"), QByteArray("[version]\r\nver=1\r\n"));
    }

    void failedOverCopyLeavesTheUserCopy()
    {
        WriteBytes(m_user + "list.ini", "[a]\r\nk=mine\r\n");
        // On Linux this file opens, but reading it from offset 0 fails, so the copy breaks off
        // while reading and not at the opening.
        QVERIFY(QFile::link("/proc/self/mem", m_config + "broken.ini"));
        QVERIFY_THROWS_EXCEPTION(EInOutError,
                                 TUserFileSync::CopyFileAtomic(m_config + "broken.ini", m_user + "list.ini"));
        QCOMPARE(ReadBytes(m_user + "list.ini"), QByteArray("[a]\r\nk=mine\r\n"));
        // Listing the folder also shows that the failed copy left no partial or temporary file
        // beside the user's own.
        QCOMPARE(QDir(m_user).entryList(QDir::Files), QStringList{"list.ini"});
    }
};

MOJUE_TEST_MAIN(TestUserSync)
#include "tst_usersync.moc"
