// File, shell, word and list-box helpers.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/ShellOpen.h"
#include "platform/TListWidgets.h"
#include "store/Tools.h"
#include "store/kwStr.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <unistd.h>

namespace {

// Returns the rows in display order, so that one comparison checks both the content and the order
// of a box.
QStringList texts(const QListWidget &box)
{
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list << box.item(i)->text();
    return list;
}

} // namespace

// One temporary folder serves the whole class, so files stay from one test, and from one data row,
// to the next. A test that needs a missing path must use a name that no other test creates.
class TestTools : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void findComponentByTagReturnsTheFirstCreated()
    {
        QWidget window;
        auto *panel = new QWidget(&window);
        // Nested one level deeper than `second` but created earlier. The search must go down into
        // the panel before it moves on to the window's next child; a level-by-level search would
        // return `second`.
        auto *first = new QLineEdit(panel);
        first->setProperty("tag", 1002);
        auto *second = new QLineEdit(&window);
        second->setProperty("tag", 1002);
        auto *other = new QLabel(&window);
        other->setProperty("tag", QStringLiteral("1003")); // a text that reads as the number
        new QLabel(&window);                               // no tag at all
        QCOMPARE(FindComponentByTag(&window, 1002), first);
        QCOMPARE(FindComponentByTag(&window, 1003), other);
        QCOMPARE(FindComponentByTag(&window, 1004), nullptr);
        QCOMPARE(FindComponentByTag(nullptr, 1002), nullptr);
        window.setProperty("tag", 7); // the window itself is not one of its components
        QCOMPARE(FindComponentByTag(&window, 7), nullptr);
    }

    void appDirHonoursTheEnvironmentAndEndsInSlash()
    {
        // A null array means the variable was not set at all, which differs from set but empty.
        // The restoring step below relies on that.
        const QByteArray old = qgetenv("MOJUE_APP_DIR");
        qputenv("MOJUE_APP_DIR", "/opt/mojue");
        QCOMPARE(GetAppDir(), QStringLiteral("/opt/mojue/"));
        qputenv("MOJUE_APP_DIR", "/opt/mojue/");
        QCOMPARE(GetAppDir(), QStringLiteral("/opt/mojue/"));
        // With no variable set, the folder of the running executable is the fallback, again with a
        // closing slash.
        qunsetenv("MOJUE_APP_DIR");
        QCOMPARE(GetAppDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        if (!old.isNull())
            qputenv("MOJUE_APP_DIR", old);
        // The answer has changed several times within one process by now, so GetAppDir must work
        // it out anew and not keep the result of an earlier call.
        TestEnv::ProgramFolder folder;
        QCOMPARE(GetAppDir(), folder.path());
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("words"); // words 1..count+1 (the last one beyond the text)
        // A run of delimiters separates only once, and delimiters at the ends make no empty words.
        // So ",a,,b," has two words, and asking for the third gives an empty text.
        QTest::newRow("runs and ends") << ",a,,b," << QChar(',') << 2 << QStringList{"a", "b", ""};
        QTest::newRow("a,,b") << "a,,b" << QChar(',') << 2 << QStringList{"a", "b", ""};
        QTest::newRow("plugin line") << "Site:abc:x" << QChar(':') << 3 << QStringList{"Site", "abc", "x", ""};
        QTest::newRow("no delimiter") << "Name" << QChar(':') << 1 << QStringList{"Name", ""};
        QTest::newRow("empty") << "" << QChar(',') << 0 << QStringList{""};
        QTest::newRow("only delimiters") << ",,," << QChar(',') << 0 << QStringList{""};
        QTest::newRow("chinese") << QStringLiteral("现金,信用卡") << QChar(',') << 2
                                 << QStringList{QStringLiteral("现金"), QStringLiteral("信用卡"), ""};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QChar, delimiter);
        QFETCH(int, count);
        QFETCH(QStringList, words);
        // The cast keeps only the low byte of the character, so the delimiter column must hold
        // plain ASCII characters.
        const TCharSet set{char(delimiter.unicode())};
        QCOMPARE(CountWords(text, set), count);
        // Words are numbered from 1, and the last pass asks for one word beyond the text. For
        // "Site:abc:x" the count is 3, and the pass with i = 3 asks for word 4 and expects an
        // empty text.
        for (int i = 0; i < words.size(); ++i)
            QCOMPARE(GetNthWord(i + 1, text, set), words[i]);
        // Number 0 lies before the first word and gives an empty text, not an error.
        QCOMPARE(GetNthWord(0, text, set), QString());
    }

    void textHelpers()
    {
        // The text is filtered and not read as a number: the sign, the comma and the point vanish,
        // and the digits 1, 2 and 5 close up to 125.
        QCOMPARE(KeepDigits("-1,2.5"), QStringLiteral("125"));
        QCOMPARE(KeepDigits("   "), QString());
        QCOMPARE(KeepDigits(QStringLiteral("余额：１２3元")), QStringLiteral("3")); // full-width digits dropped
        // Spaces and control characters are stripped as one mixed run, so the space in front of
        // \x01 goes as well.
        QCOMPARE(TrimCtl(QStringLiteral("\t\r\n 现金 \x01")), QStringLiteral("现金"));
        QCOMPARE(TrimCtlLeft(" a "), QStringLiteral("a "));
        QCOMPARE(TrimCtlRight(" a "), QStringLiteral(" a"));
        QCOMPARE(TrimCtl(QStringLiteral("\u3000a\u3000")), QStringLiteral("\u3000a\u3000")); // only codes 0..32
        QCOMPARE(DropLastChar("abc"), QStringLiteral("ab"));
        QCOMPARE(DropLastChar(""), QString());
    }

    void joinAndSplit()
    {
        QCOMPARE(JoinWithSemicolons({}), QString());
        QCOMPARE(JoinWithSemicolons({"a"}), QStringLiteral("a"));
        QCOMPARE(JoinWithSemicolons({"a", "", "b"}), QStringLiteral("a;;b"));
        // Starts with an old entry, to show that the split replaces the list and does not append
        // to it.
        QStringList list{"old"};
        // Splitting does not undo joining when an item is empty. The double semicolon counts as
        // one separator, so "a;;b" gives a and b, and the requested length of 3 is then filled up
        // with an empty text at the end.
        SplitSemicolons("a;;b", 3, list);
        QCOMPARE(list, (QStringList{"a", "b", ""}));
        // The count also cuts: with 2 asked for, the third item "c" is dropped.
        SplitSemicolons("a;b;c", 2, list);
        QCOMPARE(list, (QStringList{"a", "b"}));
        SplitSemicolons("", 0, list);
        QVERIFY(list.isEmpty());
    }

    void copyFileBlocks_data()
    {
        QTest::addColumn<int>("size");
        // Measured in the 2048 bytes of the next row, 5000 is two full blocks and a rest of 904,
        // so a short last block is covered too.
        QTest::newRow("5000 bytes") << 5000;
        QTest::newRow("exactly one block") << 2048;
        QTest::newRow("empty") << 0;
    }
    void copyFileBlocks()
    {
        QFETCH(int, size);
        QByteArray data(size, Qt::Uninitialized);
        // Gives the bytes 3, 10, 17 and so on, wrapping at 256, so neighbouring bytes always
        // differ and a lost or doubled byte shows in the comparison.
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + 3);
        const QString src = m_dir.filePath("src.bin");
        const QString dst = m_dir.filePath("dst.bin");
        QVERIFY(TestEnv::writeFile(src, data));
        QVERIFY(TestEnv::writeFile(dst, QByteArray(9000, 'x'))); // a longer destination is replaced whole
        CopyFileBlocks(src, dst);
        QCOMPARE(TestEnv::readFile(dst), data);
    }

    void copyFileBlocksOntoItselfKeepsTheFile_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("same path") << "same.bin";
        QTest::newRow("other spelling") << "./sub/../same.bin";
        QTest::newRow("symbolic link") << "link.bin";
        QTest::newRow("hard link") << "hard.bin";
    }
    // Opening the destination for writing would normally empty the file before the source is read.
    // The rows reach one file under four names, and comparing the path texts would catch only the
    // first of them.
    void copyFileBlocksOntoItselfKeepsTheFile()
    {
        QFETCH(QString, destination);
        // The spelling "./sub/../same.bin" passes through this folder, so the system can resolve
        // it only if the folder exists.
        QVERIFY(QDir(m_dir.path()).mkpath("sub"));
        const QString src = m_dir.filePath("same.bin");
        const QByteArray data(5000, 'z');
        QVERIFY(TestEnv::writeFile(src, data));
        // The body runs once per row in the same folder, and making a link fails if its name is
        // taken. On the first row there is nothing to remove, so the result is ignored.
        QFile::remove(m_dir.filePath("link.bin"));
        QFile::remove(m_dir.filePath("hard.bin"));
        QVERIFY(QFile::link(src, m_dir.filePath("link.bin")));
        // QFile::link makes a symbolic link on Unix, so the hard link needs the POSIX call, which
        // returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(src).constData(), QFile::encodeName(m_dir.filePath("hard.bin")).constData()),
                 0);
        CopyFileBlocks(src, m_dir.path() + "/" + destination);
        QCOMPARE(TestEnv::readFile(src), data);
    }

    void copyFileBlocksFailures()
    {
        QVERIFY_THROWS_EXCEPTION(EInOutError, CopyFileBlocks(m_dir.filePath("none"), m_dir.filePath("x")));
        // A missing source must be noticed before the destination is created, or an empty file
        // would be left behind.
        QVERIFY(!QFile::exists(m_dir.filePath("x")));
        QVERIFY(TestEnv::writeFile(m_dir.filePath("s"), "abc"));
        // The folder "no" does not exist. The copy reports that as an error and does not create
        // the folder.
        QVERIFY_THROWS_EXCEPTION(EInOutError, CopyFileBlocks(m_dir.filePath("s"), m_dir.filePath("no/x")));
    }

    void copyFileBlocksKeepsAnOwnerOnlySourcePrivate()
    {
        const QString src = m_dir.filePath("my.ini");
        QVERIFY(TestEnv::writeFile(src, "[user]\r\n"));
        // Takes away all access for group and others. A newly created file commonly gets wider
        // rights, so the copy has to take the source's restriction into account.
        QFile::setPermissions(src, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString dst = m_dir.filePath("copy-my.ini");
        CopyFileBlocks(src, dst);
        // Masks out everything but the two read rights and expects nothing to remain; the other
        // permission bits are not compared.
        QCOMPARE(QFile::permissions(dst) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void deleteDirectoryRemovesTheTreeInOneCall()
    {
        const QString root = m_dir.filePath("20090331_120000");
        QVERIFY(QDir().mkpath(root + "/sub/deeper"));
        for (const char *name : {"/a.ini", "/b.ini", "/zi.vudeva", "/sub/c", "/sub/deeper/d"})
            QVERIFY(TestEnv::writeFile(root + name, "x"));
        const QString before = QDir::currentPath();
        // Makes the parent of the doomed folder the current one, so that a deletion that changes
        // directory on its way would be noticed.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        DeleteDirectory(root);
        QVERIFY(!QFileInfo::exists(root));
        // currentPath gives the path with links resolved, so the expected side must be canonical
        // too, in case the temporary folder is reached through a link.
        QCOMPARE(QDir::currentPath(), QDir(m_dir.path()).canonicalPath()); // never moved
        DeleteDirectory(root);                                             // a second call is a harmless no-op
        // QDir reads an empty path as the current folder, which is m_dir at this point, so an
        // empty argument must not be taken for a folder to delete.
        DeleteDirectory(QString());
        // The current directory belongs to the whole process, so it is put back for the tests that
        // follow.
        QDir::setCurrent(before);
    }

    void listFilesByExt()
    {
        // The closing slash is part of the argument, and the expected results are this text with
        // the bare name added.
        const QString folder = m_dir.filePath("plugin") + "/";
        // A folder whose name ends in .txt is listed like a file, so callers cannot assume that
        // each entry can be read.
        QVERIFY(QDir().mkpath(folder + "dir.txt"));
        for (const char *name : {"a.txt", "B.TXT", ".hidden.txt", "c.txt.bak", "d.ini"})
            QVERIFY(TestEnv::writeFile(folder + name, "x"));
        // Only the last extension counts, in either case, and hidden names are included: "B.TXT"
        // and ".hidden.txt" match while "c.txt.bak" does not.
        QStringList got = ListFilesByExt(folder, "txt");
        // Puts the result into a fixed order, so the test does not depend on the order in which
        // the folder is read.
        got.sort();
        QCOMPARE(got, (QStringList{folder + ".hidden.txt", folder + "B.TXT", folder + "a.txt", folder + "dir.txt"}));
        QCOMPARE(ListedFiles().size(), 4);
        QVERIFY(ListFilesByExt(m_dir.filePath("none/"), "txt").isEmpty());
        // ListedFiles reflects the latest call, so a listing that finds nothing must also clear
        // the four names of the one before.
        QVERIFY(ListedFiles().isEmpty());
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("ini") << "db.ini" << true;
        QTest::newRow("database") << "zi.vudeva" << true;
        QTest::newRow("chinese") << QStringLiteral("账簿.ini") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << "../users.ini" << false;
        // Contains no slash, so a check for separators alone would let it through, although it
        // names the parent folder.
        QTest::newRow("dots alone") << ".." << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("sub folder") << "a/b.ini" << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainFileName(name), plain);
    }

    void shellCopyFilesCopiesIntoTheFolder()
    {
        // The last part of the source path is carried over: copying ".../config" into "shelldst"
        // fills "shelldst/config" and does not spill its content into "shelldst" itself.
        const QString src = m_dir.filePath("shellsrc/config");
        QVERIFY(QDir().mkpath(src + "/sub"));
        QVERIFY(TestEnv::writeFile(src + "/users.ini", "new"));
        QVERIFY(TestEnv::writeFile(src + "/sub/x", "x"));
        const QString dst = m_dir.filePath("shelldst");
        QVERIFY(QDir().mkpath(dst + "/config"));
        QVERIFY(TestEnv::writeFile(dst + "/config/users.ini", "old"));
        // Has no counterpart in the source. It must survive, because the copy merges into an
        // existing folder and does not replace it.
        QVERIFY(TestEnv::writeFile(dst + "/config/keep", "k"));
        ShellCopyFiles(nullptr, src, dst);
        QCOMPARE(TestEnv::readFile(dst + "/config/users.ini"), QByteArray("new"));
        QCOMPARE(TestEnv::readFile(dst + "/config/sub/x"), QByteArray("x"));
        QCOMPARE(TestEnv::readFile(dst + "/config/keep"), QByteArray("k"));
        ShellCopyFiles(nullptr, src + "/users.ini", dst + "/single"); // a file, into a new folder
        QCOMPARE(TestEnv::readFile(dst + "/single/users.ini"), QByteArray("new"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, ShellCopyFiles(nullptr, m_dir.filePath("none"), dst));
    }

    void shellCopyFilesKeepsLinksAndRefusesItsOwnInside()
    {
        const QString users = m_dir.filePath("loop/users");
        QVERIFY(QDir().mkpath(users + "/user1"));
        QVERIFY(TestEnv::writeFile(users + "/user1/my.ini", "m"));
        // A real folder with content outside the copied tree, so that following the link would
        // produce a folder in the copy where a link is expected.
        const QString outside = m_dir.filePath("loop/outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(TestEnv::writeFile(outside + "/secret", "s"));
        QVERIFY(QFile::link(outside, users + "/user1/link"));
        // Into its own subfolder: refused before anything is made.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ShellCopyFiles(nullptr, users, users + "/user1/bk"));
        // The refusal must come before the target folder is created. Otherwise the copy would meet
        // its own output while walking the source, and a failed call would leave a stray folder.
        QVERIFY(!QFileInfo::exists(users + "/user1/bk"));
        // Copying a folder into itself would mean creating "users/users", which is inside the
        // source as well, so the same rule applies.
        QVERIFY_THROWS_EXCEPTION(EInOutError, ShellCopyFiles(nullptr, users, users));
        // A link is copied as a link, not as the folder it points to.
        const QString dst = m_dir.filePath("loop/copy");
        ShellCopyFiles(nullptr, users, dst);
        QCOMPARE(TestEnv::readFile(dst + "/users/user1/my.ini"), QByteArray("m"));
        QVERIFY(QFileInfo(dst + "/users/user1/link").isSymLink());
    }

    void shellDeleteToRecycleBin()
    {
        const QString f = m_dir.filePath("trash-me.txt");
        QVERIFY(TestEnv::writeFile(f, "x"));
        QVERIFY(ShellDeleteToRecycleBin(nullptr, f)); // the tests' trash: recorded, never the real one
        QVERIFY(!QFile::exists(f));
        // Looks only at the last entry, since the record may already hold paths from earlier
        // calls.
        QCOMPARE(Shell::trashedPaths().last(), f);
        // A missing file is reported by the return value, unlike in ShellCopyFiles, which throws.
        QVERIFY(!ShellDeleteToRecycleBin(nullptr, m_dir.filePath("none")));
    }

    void shellOpen_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://example.org/feed" << true;
        // The scheme is matched without regard to case. QUrl turns it into lower case, on the
        // expected side of the comparison as well.
        QTest::newRow("https") << "HTTPS://example.org/" << true;
        QTest::newRow("mailto") << "mailto:a@example.org" << true;
        QTest::newRow("file scheme") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("other scheme") << "smb://host/share" << false;
        // From here to "missing" the target is a short key that the test body replaces with a path
        // in the temporary folder.
        QTest::newRow("document") << "doc" << true;
        QTest::newRow("executable") << "exe" << false;
        QTest::newRow("desktop entry") << "desktop" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("empty") << "" << false;
    }
    void shellOpen()
    {
        QFETCH(QString, target);
        QFETCH(bool, opened);
        const QString doc = m_dir.filePath("report.csv");
        const QString exe = m_dir.filePath("tool.sh");
        const QString desktop = m_dir.filePath("evil.desktop");
        QVERIFY(TestEnv::writeFile(doc, "a;b"));
        QVERIFY(TestEnv::writeFile(exe, "#!/bin/sh\n"));
        // Adds the execute right to those the file already has; this row covers refusal of a file
        // that can be run.
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        // Gets no execute right here, so this row shows that a desktop entry must be refused on
        // other grounds than that right.
        QVERIFY(TestEnv::writeFile(desktop, "[Desktop Entry]\n"));
        const QMap<QString, QString> local{{"doc", doc},
                                           {"exe", exe},
                                           {"desktop", desktop},
                                           {"folder", m_dir.path()},
                                           {"missing", m_dir.filePath("nothing.pdf")}};
        // A target that is not a key is its own default, so addresses and the empty text pass
        // through unchanged.
        const QString arg = local.value(target, target);
        // Both records outlast a row, so they are emptied first and the checks below see this call
        // alone.
        Shell::clearOpened();
        Msg::clearShown();
        QCOMPARE(ShellOpen(arg), opened);
        if (opened) {
            // A local document is opened as a file URL made from its path, although a target
            // already written as a file URL is refused.
            const QUrl expected = local.contains(target) ? QUrl::fromLocalFile(arg) : QUrl(arg);
            QCOMPARE(Shell::openedUrls(), QList<QUrl>{expected});
            QVERIFY(Msg::shownTexts().isEmpty());
        } else {
            QVERIFY(Shell::openedUrls().isEmpty());
            // A refusal must not be silent, and must not be reported twice: one message, shown as
            // a warning.
            QCOMPARE(Msg::shownMessages().size(), 1);
            QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        }
    }

    // Each case: items, selected row (-1 none), operation, items after, selected row after.
    void listBoxes_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("up from first") << abc << 0 << "up" << abc << 0;
        // The selection travels with the moved item: "c" goes from row 2 to row 1 and stays
        // selected, so repeated moves act on the same item.
        QTest::newRow("up") << abc << 2 << "up" << QStringList{"a", "c", "b"} << 1;
        QTest::newRow("down from last") << abc << 2 << "down" << abc << 2;
        QTest::newRow("down") << abc << 0 << "down" << QStringList{"b", "a", "c"} << 1;
        QTest::newRow("up, none selected") << abc << -1 << "up" << abc << -1;
        QTest::newRow("down, none selected") << abc << -1 << "down" << abc << -1;
        QTest::newRow("delete, none selected") << abc << -1 << "delete" << abc << -1;
        QTest::newRow("down in empty list") << QStringList{} << -1 << "down" << QStringList{} << -1;
        QTest::newRow("delete only item") << QStringList{"a"} << 0 << "delete" << QStringList{} << -1;
        // After a deletion the row above is selected, but never less than row 0 while items
        // remain: deleting row 2 selects 1, row 1 selects 0, and row 0 selects the new row 0. An
        // emptied box has no selection.
        QTest::newRow("delete first") << abc << 0 << "delete" << QStringList{"b", "c"} << 0;
        QTest::newRow("delete middle") << abc << 1 << "delete" << QStringList{"a", "c"} << 0;
        QTest::newRow("delete last") << abc << 2 << "delete" << QStringList{"a", "b"} << 1;
    }
    void listBoxes()
    {
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        QFETCH(QString, operation);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        QListWidget box;
        box.addItems(items);
        box.setCurrentRow(selected);
        // Setting the current row can select it too, so the selection is cleared and then set
        // explicitly. With -1 there is no item to fetch, hence the condition that follows.
        box.clearSelection();
        if (selected >= 0)
            box.item(selected)->setSelected(true);
        Msg::clearShown();
        // Any text other than "up" or "down" runs the deletion, so a misspelt operation in a new
        // row would not be reported as such.
        if (operation == QLatin1String("up"))
            ListBoxMoveUp(&box);
        else if (operation == QLatin1String("down"))
            ListBoxMoveDown(&box);
        else
            ListBoxDeleteSelected(&box);
        QCOMPARE(texts(box), after);
        const QList<QListWidgetItem *> sel = box.selectedItems();
        // Reads the selection and not the current row, and turns an empty selection into the -1
        // that the table uses for none.
        QCOMPARE(sel.isEmpty() ? -1 : box.row(sel.first()), selectedAfter);
        // Holds for the rows where nothing can be done as well: a move at the edge or without a
        // selection is ignored without a message.
        QVERIFY(Msg::shownTexts().isEmpty());
    }
};

MOJUE_TEST_MAIN(TestTools)
#include "tst_tools.moc"
