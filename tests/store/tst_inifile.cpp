// The INI layer through the one-shot functions every window uses.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "store/Tools.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The error text of a write, or "" when it did not throw.
template <typename F>
QString writeError(F write)
{
    // Only EIniWriteError is turned into text; an exception of another type passes through and
    // fails the calling test.
    try {
        write();
    } catch (const EIniWriteError &e) {
        return e.message();
    }
    // A write that succeeds gives a null string, so a test expecting a message fails on the
    // comparison when nothing was thrown.
    return QString();
}

} // namespace

// Qt Test runs the private slots one after another on one object, so they share m_dir and what
// earlier slots left in it. The tests therefore work on differently named files, and the
// "nofolder" path must never be created, because two tests rely on it being missing.
class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Only builds a path inside the temporary folder; the file does not exist until a test writes
    // it.
    QString file(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // One stored value read through one typed read; "default" means the call's default came back.
    void reads_data()
    {
        // The stored value is raw bytes so that a row can hold GBK text exactly as it lies on
        // disk. The "call" text picks the branch in reads(), and any name not listed there ends up
        // in the string read.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        // Both hex prefixes give the same number: 1F is 1 * 16 + 15 = 31.
        QTest::newRow("hex 0x") << QByteArray("0x1F") << "int"
                                << "31";
        QTest::newRow("hex $") << QByteArray("$1F") << "int"
                               << "31";
        // Hex may fill all 32 bits and is taken as a signed pattern, so eight F digits give -1,
        // while the decimal 2147483648 further down is refused as out of range.
        QTest::newRow("hex 32 bits") << QByteArray("0xFFFFFFFF") << "int"
                                     << "-1";
        // A prefix with no digits after it is not a zero; the default comes back.
        QTest::newRow("0x alone") << QByteArray("0x") << "int"
                                  << "default";
        QTest::newRow("$ alone") << QByteArray("$") << "int"
                                 << "default";
        // The whole text has to be a number; the leading 12 is not used on its own.
        QTest::newRow("trailing letters") << QByteArray("12a") << "int"
                                          << "default";
        QTest::newRow("empty int") << QByteArray("") << "int"
                                   << "default";
        // The lowest 32-bit value is still accepted; the next row is one above the highest,
        // 2147483647, and falls back to the default.
        QTest::newRow("negative") << QByteArray("-2147483648") << "int"
                                  << "-2147483648";
        QTest::newRow("too big") << QByteArray("2147483648") << "int"
                                 << "default";
        QTest::newRow("blanks around") << QByteArray("  42  ") << "int"
                                       << "42";
        // Any number other than 0 would do for true, here 2; text that is no number gives the
        // default instead of false.
        QTest::newRow("bool 2") << QByteArray("2") << "bool"
                                << "true";
        QTest::newRow("bool 0") << QByteArray("0") << "bool"
                                << "false";
        QTest::newRow("bool abc") << QByteArray("abc") << "bool"
                                  << "default";
        QTest::newRow("empty float") << QByteArray("") << "float"
                                     << "default";
        QTest::newRow("float") << QByteArray("-12.5") << "float"
                               << "-12.5";
        // The expected text comes from formatting with 15 significant digits in reads(): at
        // exponent 15 that format switches to scientific notation, so both spellings of the number
        // end as 1e+15.
        QTest::newRow("float 1E15") << QByteArray("1E15") << "float"
                                    << "1e+15";
        QTest::newRow("float 1e+15") << QByteArray("1e+15") << "float"
                                     << "1e+15";
        QTest::newRow("float .5") << QByteArray(".5") << "float"
                                  << "0.5";
        // The decimal separator is a point whatever the locale; a comma makes the text invalid.
        QTest::newRow("float comma") << QByteArray("1,5") << "float"
                                     << "default";
        // Infinity, NaN and hex floats are refused even though C number parsing knows them, so
        // callers get their default and not a value that breaks later arithmetic.
        QTest::newRow("float inf") << QByteArray("inf") << "float"
                                   << "default";
        QTest::newRow("float nan") << QByteArray("nan") << "float"
                                   << "default";
        QTest::newRow("float hex") << QByteArray("0x1p3") << "float"
                                   << "default";
        // 1e999 is beyond the range of a double, about 1.8e308, and gives the default, not
        // infinity.
        QTest::newRow("float overflow") << QByteArray("1e999") << "float"
                                        << "default";
        // The blanks outside the quotes go first, then the one matching pair of quotes; the
        // semicolon inside belongs to the value.
        QTest::newRow("quoted, ; kept") << QByteArray("  \"a;b\"  ") << "string"
                                        << "a;b";
        QTest::newRow("single quotes") << QByteArray("'x y'") << "string"
                                       << "x y";
        // Quotes are removed only as a matching pair, so a value that opens with one kind and
        // closes with the other keeps both.
        QTest::newRow("unmatched quotes") << QByteArray("\"x'") << "string"
                                          << "\"x'";
        QTest::newRow("inline ;") << QByteArray("a;b;c") << "string"
                                  << "a;b;c";
        // For strings a key with an empty value counts as present and gives "", unlike the int and
        // float reads above, where empty text gives the default.
        QTest::newRow("present but empty") << QByteArray("") << "string"
                                           << "";
        QTest::newRow("GBK") << QByteArray::fromHex("cfd6bdf0") << "string" << QStringLiteral("现金");
        // Slashes and a one-digit month are accepted, and a date without a time means midnight.
        QTest::newRow("date") << QByteArray("2009/3/31") << "datetime"
                              << "2009-03-31 00:00:00";
        QTest::newRow("date time") << QByteArray("2009-03-31 08:05:09") << "datetime"
                                   << "2009-03-31 08:05:09";
        // Missing seconds are read as 00, and the hour may have one digit.
        QTest::newRow("date HH:mm") << QByteArray("2009-03-31 8:05") << "datetime"
                                    << "2009-03-31 08:05:00";
        // A day that is not in the calendar is rejected, not rolled over into March.
        QTest::newRow("bad date") << QByteArray("2009-02-30") << "datetime"
                                  << "default";
    }
    void reads()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, call);
        QFETCH(QString, expected);
        const QString f = file(QStringLiteral("reads.ini"));
        // The same file is rewritten for each row, so a read that answered from the previous row's
        // content would fail here. The comment line in front must be skipped on the way to the
        // section.
        QVERIFY(TestEnv::writeFile(f, "; values\r\n[s]\r\nk=" + stored + "\r\n"));
        QString got;
        if (call == QLatin1String("int")) {
            // No row stores -7, so getting it back can only mean the default. A new row must not
            // use this value, nor -7.25 for floats or the date below.
            const int v = ReadIniInteger(f, "s", "k", -7);
            got = v == -7 ? QStringLiteral("default") : QString::number(v);
        } else if (call == QLatin1String("bool")) {
            // Both bool values are valid results, so one read could not show a default. Reading
            // with opposite defaults does: stored "2" gives true twice, while "abc" gives true and
            // false, and the difference marks the default.
            const bool a = ReadIniBool(f, "s", "k", true);
            const bool b = ReadIniBool(f, "s", "k", false);
            got = a != b ? QStringLiteral("default") : (a ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (call == QLatin1String("float")) {
            // -7.25 is exact in binary, so comparing with == is reliable. A NaN would not equal it
            // and would be printed as text, failing the row.
            const double v = ReadIniFloat(f, "s", "k", -7.25);
            got = v == -7.25 ? QStringLiteral("default") : QString::number(v, 'g', 15);
        } else if (call == QLatin1String("datetime")) {
            const QDateTime def(QDate(1999, 1, 1), QTime(1, 2, 3));
            const QDateTime v = ReadIniDateTime(f, "s", "k", def);
            got = v == def ? QStringLiteral("default") : v.toString("yyyy-MM-dd HH:mm:ss");
        } else {
            got = ReadIniString(f, "s", "k", QStringLiteral("default"));
        }
        QCOMPARE(got, expected);
    }

    void missingFileSectionOrKeyGiveTheDefault()
    {
        // Nothing has been written yet, so the first read meets a missing file.
        const QString f = file(QStringLiteral("missing.ini"));
        QCOMPARE(ReadIniString(f, "s", "k", "d"), QStringLiteral("d"));
        // Reading from an empty path quietly gives the default, while writing to one throws, as
        // writeErrors() checks.
        QCOMPARE(ReadIniString(QString(), "s", "k", "d"), QStringLiteral("d"));
        // The name k appears three times, but never as a key of [s]: once before any header, once
        // in a comment and once without an equals sign. That is why the key list below holds only
        // "other".
        QVERIFY(TestEnv::writeFile(f, "k=before any section\n[s]\nother=1\n;k=comment\nk\n"));
        QCOMPARE(ReadIniString(f, "s", "k", "d"), QStringLiteral("d"));
        QCOMPARE(ReadIniString(f, "t", "other", "d"), QStringLiteral("d"));
        QCOMPARE(ReadIniSectionKeys(f, "S"), QStringList{"other"});
    }

    void valuesAreCappedAt2047Characters()
    {
        const QString f = file(QStringLiteral("long.ini"));
        // 3000 characters go in and 2047 come back, with no error from the write or the read.
        WriteIniString(f, "s", "k", QString(3000, QLatin1Char('x')));
        QCOMPARE(ReadIniString(f, "s", "k", "").size(), 2047);
    }

    void namesIgnoreCaseAndTextIsGbk()
    {
        const QString f = file(QStringLiteral("case.ini"));
        WriteIniInteger(f, "User", "UserCount", 2);
        QCOMPARE(ReadIniInteger(f, "user", "usercount", 0), 2);
        WriteIniInteger(f, "USER", "usercount", 3); // replaces the line, keeps the stored spelling
        // Comparing the whole file also proves that the second write added neither a second
        // section nor a second key.
        QCOMPARE(TestEnv::readFile(f), QByteArray("[User]\r\nUserCount=3\r\n"));

        WriteIniString(f, "s", "k", QStringLiteral("现金"));
        // The bytes are "k=" followed directly by the same four GBK bytes as in the GBK row of
        // reads_data().
        QVERIFY(TestEnv::readFile(f).contains(QByteArray::fromHex("6b3dcfd6bdf0")));
        QCOMPARE(ReadIniString(f, "S", "K", ""), QStringLiteral("现金"));
        // Unicode case folding, not only ASCII (Greek letters are in GBK).
        WriteIniString(f, QStringLiteral("ΣΟΦΙΑ"), "k", "1");
        QCOMPARE(ReadIniString(f, QStringLiteral("σοφια"), "K", ""), QStringLiteral("1"));
    }

    void typedWritesStoreTheirText()
    {
        const QString f = file(QStringLiteral("typed.ini"));
        // Floats are stored with up to 15 significant digits and no needless decimals: 1000 stays
        // "1000", a third becomes fifteen 3s after the point, and 1e20 has too many digits for
        // plain notation.
        WriteIniFloat(f, "n", "thousand", 1000);
        WriteIniFloat(f, "n", "half", 0.5);
        WriteIniFloat(f, "n", "big", 1e20);
        WriteIniFloat(f, "n", "third", 1.0 / 3.0);
        WriteIniBool(f, "n", "yes", true);
        WriteIniBool(f, "n", "no", false);
        WriteIniInteger(f, "n", "neg", -5);
        // A time of exactly midnight is left out of the stored text; the read at the end of this
        // test puts it back, because a missing time means 00:00:00.
        WriteIniDateTime(f, "n", "midnight", QDateTime(QDate(2009, 3, 31), QTime(0, 0)));
        WriteIniDateTime(f, "n", "moment", QDateTime(QDate(2009, 3, 31), QTime(8, 5, 9)));
        QCOMPARE(TestEnv::readFile(f),
                 QByteArray("[n]\r\nthousand=1000\r\nhalf=0.5\r\nbig=1e+20\r\n"
                            "third=0.333333333333333\r\nyes=1\r\nno=0\r\nneg=-5\r\n"
                            "midnight=2009-03-31\r\nmoment=2009-03-31 08:05:09\r\n"));
        // 1e20 survives the trip through text exactly. The stored third would not, since 15 digits
        // are too few to restore every double.
        QCOMPARE(ReadIniFloat(f, "n", "big", 0), 1e20);
        QCOMPARE(ReadIniDateTime(f, "n", "midnight", QDateTime()), QDateTime(QDate(2009, 3, 31), QTime(0, 0)));
    }

    // Writes change only their own line; everything else stays byte for byte.
    void writesKeepTheRestOfTheFile()
    {
        const QString f = file(QStringLiteral("keep.ini"));
        // The sample mixes LF and CRLF ends, blanks around a key, a blank line, a comment
        // containing an equals sign and a header without keys, so that a rewrite that normalised
        // any of them would show up in the byte comparisons.
        const QByteArray original = "; comment = not a key\n"
                                    "[a]\r\n"
                                    "k=1\r\n"
                                    "  x = 2 \n"
                                    "\r\n"
                                    "[b]\r\n"
                                    "y=3\r\n"
                                    "[c]\r\n";
        QVERIFY(TestEnv::writeFile(f, original));
        // A section exists only once it has a key: [c] is just a header, so this says no, although
        // ReadIniSectionNames() below still lists it.
        QVERIFY(!IniSectionExists(f, "c"));
        QVERIFY(IniSectionExists(f, "B"));
        QVERIFY(IniValueExists(f, "a", "K"));
        QVERIFY(IniValueExists(f, "A", "x"));
        QVERIFY(!IniValueExists(f, "a", "y"));
        QCOMPARE(ReadIniSectionNames(f), (QStringList{"a", "b", "c"}));

        WriteIniString(f, "a", "K", "9");
        // The expected bytes are carried from step to step: each write is mirrored by one
        // replacement or addition, so the order of the steps matters.
        QByteArray expected = original;
        expected.replace("k=1\r\n", "k=9\r\n");
        QCOMPARE(TestEnv::readFile(f), expected);

        WriteIniString(f, "a", "new", "v"); // after the last key line of [a], before the blank line
        // The added line ends in CRLF although the line before it ends in a bare LF, which stays
        // as it was.
        expected.replace("  x = 2 \n", "  x = 2 \nnew=v\r\n");
        QCOMPARE(TestEnv::readFile(f), expected);

        // Erasing takes the header and its key lines; the blank line above belongs to [a] and
        // stays.
        EraseIniSection(f, "B");
        expected.replace("[b]\r\ny=3\r\n", "");
        QCOMPARE(TestEnv::readFile(f), expected);

        WriteIniString(f, "c", "z", "1"); // header-only section gets its first key under the header
        expected.append("z=1\r\n");
        QCOMPARE(TestEnv::readFile(f), expected);

        WriteIniString(f, "d", "w", "2"); // new section at the end
        expected.append("[d]\r\nw=2\r\n");
        QCOMPARE(TestEnv::readFile(f), expected);
    }

    void lastLineWithoutEndGetsOneBeforeNewLines()
    {
        const QString f = file(QStringLiteral("noend.ini"));
        QVERIFY(TestEnv::writeFile(f, "[a]\nk=1"));
        // The old last line has no end, so it first gets a CRLF; without that the new text would
        // run on as "k=1j=2". The LF after [a] is not changed.
        WriteIniString(f, "a", "j", "2");
        WriteIniString(f, "b", "m", "3");
        QCOMPARE(TestEnv::readFile(f), QByteArray("[a]\nk=1\r\nj=2\r\n[b]\r\nm=3\r\n"));
    }

    void duplicateHeadersAreOneSection()
    {
        const QString f = file(QStringLiteral("dup.ini"));
        // [S] and [s] are one section by name: its first header is empty and its second one holds
        // z and q, with [t] in between.
        QVERIFY(TestEnv::writeFile(f, "[S]\r\n[t]\r\nq=1\r\n[s]\r\nz=5\r\nq=6\r\n"));
        QCOMPARE(ReadIniString(f, "s", "z", ""), QStringLiteral("5"));
        // The keys of both headers count, so the section exists even though its first header has
        // none.
        QVERIFY(IniSectionExists(f, "S"));
        // The repeated section is listed once, at the place and in the spelling of its first
        // header.
        QCOMPARE(ReadIniSectionNames(f), (QStringList{"S", "t"}));
        QCOMPARE(ReadIniSectionKeys(f, "s"), (QStringList{"z", "q"}));
        WriteIniString(f, "s", "z", "7"); // the existing line, in the second header
        WriteIniString(f, "s", "n", "8"); // a new key: under the first header
        QCOMPARE(TestEnv::readFile(f), QByteArray("[S]\r\nn=8\r\n[t]\r\nq=1\r\n[s]\r\nz=7\r\nq=6\r\n"));
        // Erasing removes the lines of both headers; leaving the second would bring the section
        // back at the next read.
        EraseIniSection(f, "s");
        QCOMPARE(TestEnv::readFile(f), QByteArray("[t]\r\nq=1\r\n"));
    }

    void lineBreaksInNamesAndValuesBecomeBlanks()
    {
        const QString f = file(QStringLiteral("inject.ini"));
        // Each CR and each LF becomes one blank, so the CRLF leaves two blanks before "[evil]" and
        // the single LF leaves one before "x=1". A break kept as it was would start a new section
        // in the file.
        WriteIniString(f, "s", "k", "a\r\n[evil]\nx=1");
        WriteIniString(f, "s", "acct\nname", "v");
        QCOMPARE(TestEnv::readFile(f), QByteArray("[s]\r\nk=a  [evil] x=1\r\nacct name=v\r\n"));
        QCOMPARE(ReadIniSectionNames(f), QStringList{"s"});
    }

    void writeErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason"); // said in Chinese after "Unable to write to <path>"
        // This path lies in a writable folder, so the rows using it can fail only because of the
        // section or key name.
        const QString ok = m_dir.filePath(QStringLiteral("ok.ini"));
        const QString name = QStringLiteral("小节名或键名不能这样写入设置文件");
        QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("nofolder/x.ini")) << "s"
                                        << "k"
                                        << "文件所在的文件夹不存在";
        QTest::newRow("empty path") << QString() << "s"
                                    << "k"
                                    << "文件名为空";
        // A line "a=b=v" could not be told from key "a" with the value "b=v", so such a key is
        // refused before anything is written.
        QTest::newRow("key with =") << ok << "s"
                                    << "a=b" << name;
        // Written as a key, this would look like a section header, and the next row's key would
        // look like a comment.
        QTest::newRow("key starting [") << ok << "s"
                                        << "[a" << name;
        QTest::newRow("key starting ;") << ok << "s"
                                        << ";a" << name;
        // A key of blanks only counts as empty.
        QTest::newRow("empty key") << ok << "s"
                                   << " " << name;
        QTest::newRow("section with ]") << ok << "s]x"
                                        << "k" << name;
    }
    void writeErrors()
    {
        QFETCH(QString, path);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        // The message has three parts separated by CRLF: the English line with the path, the
        // Chinese reason, and the assurance that the old content is unchanged.
        QCOMPARE(writeError([&] { WriteIniString(path, section, key, "v"); }),
                 QStringLiteral("Unable to write to ") + path + QStringLiteral("\r\n无法写入这个文件：") + reason
                     + QStringLiteral("。\r\n文件中原有的内容没有改变。"));
        // The file must either not exist or not contain the value that was to be written.
        QVERIFY(!QFile::exists(path) || !TestEnv::readFile(path).contains("v"));
    }

    // Permission checks run in a child process as an unprivileged user (as root, permissions
    // would not bind and the checks could not fail).
    void eraseOnAMissingFolderFailsOnlyWhenThereIsSomethingToErase()
    {
        const QString missing = m_dir.filePath(QStringLiteral("nofolder/x.ini"));
        EraseIniSection(missing, "s"); // nothing to remove: no write, no error
        // Each early return has its own code, so the final comparison with 0 shows which step in
        // the child went wrong.
        const int result = TestEnv::runUnprivileged([](const QString &folder) -> int {
            const QString dir = folder + QStringLiteral("/ro");
            if (!QDir().mkpath(dir))
                return 10;
            const QString f = dir + QStringLiteral("/r.ini");
            WriteIniString(f, "s", "k", "1");
            // The folder, not the file, loses its write permission; the erase must still fail with
            // the no-permission text, and the key must still be readable afterwards.
            QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(dir).isWritable())
                return 11; // the permissions do not bind
            if (writeError([&] { EraseIniSection(f, "s"); })
                != QStringLiteral("Unable to write to ") + f
                    + QStringLiteral("\r\n无法写入这个文件：没有写入权限。\r\n文件中原有的内容没有改变。"))
                return 12;
            if (ReadIniString(f, "s", "k", "") != QStringLiteral("1"))
                return 13;
            // Write permission is given back because without it the file in this folder could not
            // be deleted by its owner.
            QFile(dir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return 0;
        });
        // -1 means the child could not be run as another user, which skips the test and does not
        // fail it.
        if (result == -1)
            QSKIP("no unprivileged user to run the check as");
        QCOMPARE(result, 0);
    }

    void anUnreadableFileIsNeverReplaced()
    {
        const int result = TestEnv::runUnprivileged([](const QString &folder) -> int {
            const QString f = folder + QStringLiteral("/locked.ini");
            WriteIniString(f, "User", "UserCount", "2");
            WriteIniString(f, "user1", "NickName", "Alpha");
            // The owner may now write but not read. A write that took the unreadable file for an
            // empty one would replace it and lose both users' entries.
            QFile(f).setPermissions(QFileDevice::WriteOwner);
            if (QFile(f).open(QIODevice::ReadOnly))
                return 10; // the permissions do not bind
            if (writeError([&] { WriteIniString(f, "login", "lastlogin", "1"); })
                != QStringLiteral("Unable to write to ") + f
                    + QStringLiteral("\r\n无法写入这个文件：文件无法读取，为免丢失其中的内容没有写入。\r\n"
                                     "文件中原有的内容没有改变。"))
                return 11;
            // Reading is allowed again only to check that the old entry survived the refused
            // write.
            QFile(f).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (ReadIniString(f, "user1", "NickName", "") != QStringLiteral("Alpha"))
                return 12;
            return 0;
        });
        if (result == -1)
            QSKIP("no unprivileged user to run the check as");
        QCOMPARE(result, 0);
    }

    // Repeated one-shot reads of an unchanged file parse it once; our own writes keep the
    // parsed file; a change made behind our back is always seen, even one that keeps the size
    // and the modification time.
    void parsedFilesAreCachedAndEveryChangeIsSeen()
    {
        const QString f = file(QStringLiteral("cache.ini"));
        QVERIFY(TestEnv::writeFile(f, "[Plan]\r\nCount=1\r\nLastID=1\r\n"));
        // The counter is shared by all reads in the process, so only its growth from here on is
        // compared.
        const qint64 before = IniFile::parsedFiles();
        for (int i = 0; i < 50; ++i)
            QCOMPARE(ReadIniInteger(f, "plan", "lastid", 0), 1);
        QCOMPARE(IniFile::parsedFiles() - before, qint64(1));

        WriteIniInteger(f, "Plan", "LastID", 2); // parsed once more for the write, not after it
        QCOMPARE(ReadIniInteger(f, "Plan", "LastID", 0), 2);
        QVERIFY(IniSectionExists(f, "plan"));
        // The growth is still 1, so neither the write nor the two reads after it added a parse.
        QCOMPARE(IniFile::parsedFiles() - before, qint64(1));

        // Another program writes the same number of bytes and puts the old times back.
        struct stat st {};
        // The times are taken before the change so they can be put back afterwards.
        QCOMPARE(::stat(QFile::encodeName(f).constData(), &st), 0);
        // Only the digit differs, 7 for 2, so the size stays the same.
        QVERIFY(TestEnv::writeFile(f, "[Plan]\r\nCount=1\r\nLastID=7\r\n"));
        // utimensat() expects the access time first and the modification time second. The inode's
        // change time cannot be set this way.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), times, 0), 0);
        QCOMPARE(ReadIniInteger(f, "Plan", "LastID", 0), 7);

        // Replaced, removed, unreadable: each is seen at the next read.
        QVERIFY(TestEnv::writeFile(f + ".new", "[Plan]\r\nLastID=8\r\n"));
        // A rename puts a different file under the same path in one step, without the old file
        // being written to.
        QVERIFY(::rename(QFile::encodeName(f + ".new").constData(), QFile::encodeName(f).constData()) == 0);
        QCOMPARE(ReadIniInteger(f, "Plan", "LastID", 0), 8);
        QVERIFY(QFile::remove(f));
        // Once the file is gone the default 0 must come back, not the 8 from the parsed copy.
        QCOMPARE(ReadIniInteger(f, "Plan", "LastID", 0), 0);
    }

    void ownerOnlyFilesStayOwnerOnly()
    {
        const QString f = file(QStringLiteral("private.ini"));
        // The path is marked before the file exists; the first write creates it and the second
        // changes it, and the mode must hold after both.
        IniFile::makeOwnerOnly(f);
        WriteIniString(f, "user", "PwdMD5", "0123");
        WriteIniString(f, "user", "Email", "a@b.c");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(f).constData(), &st), 0);
        // The mask drops the file type bits; 0600 leaves read and write for the owner and nothing
        // for group or others.
        QCOMPARE(st.st_mode & 0777, 0600u);
    }
};

// The .moc include after this line supplies the meta-object code for Q_OBJECT, needed here because
// the class is declared in a .cpp file.
MOJUE_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
