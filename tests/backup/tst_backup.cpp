// The second backup window and the pending restore: backups of the whole config/ and users/,
// a restore staged in the program folder's tempRestore/, and its application at the next sign-in.
//
// With MOJUE_SCREENSHOT_DIR set, aRestoreStagedOnTheScreen walks the whole way on the real
// windows with real message boxes and saves each step there (on a real display, with
// -platform xcb and a window manager, the whole screen); without it that test is skipped.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "admin/uBackup.h"
#include "entry/uShouZhiInput.h"
#include "mainwin/uMain.h"
#include "mainwin/uProgram.h"
#include "pages/TShouZhiPage.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/StepPoint.h"
#include "platform/TDBGrid.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uRecovery.h"
#include "store/uUser.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <sqlite3.h>

using Fixture::ReadBytes;
using Fixture::WriteBytes;

namespace {

// The first lines of the plain boxes (a failure's reason follows on the next line).
QStringList FirstLines(const QStringList &texts)
{
    // Cuts each text at its first CR LF; a text without one stays whole. "copy error\r\n<reason>"
    // becomes "copy error", so a test can compare the sequence of boxes and check the reason
    // apart.
    QStringList out;
    for (const QString &t : texts)
        out << t.section(QStringLiteral("\r\n"), 0, 0);
    return out;
}

// "relative path:hash" of every file under the folders of the program folder.
QStringList TreeState(const QString &root, const QStringList &folders = {"config", "users"})
{
    // The state is a list of contents, not of dates or permissions, and an empty folder does not
    // show in it. Hidden files are included, so a working file left behind makes two states
    // differ.
    QStringList out;
    for (const QString &folder : folders) {
        QDirIterator it(root + folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The root is cut off, so it has to end in a slash. The same tree under another root,
            // such as the staging or a dated backup, then gives equal entries like
            // "users/user1/list.ini:<hash>".
            out << path.mid(root.size()) + QLatin1Char(':') + QString::fromLatin1(TestEnv::fileHash(path));
        }
    }
    // The directory iterator promises no order; sorting makes two lists comparable with ==.
    out.sort();
    return out;
}

// Copies the files below from to the same places below to. Both names must end alike, with or
// without a slash: "x/config/users.ini" less "x/config" leaves "/users.ini" to append. QFile::copy
// does not overwrite, so a file already at the target stays as it is; callers that need an exact
// copy remove the target first. Empty folders are not copied.
void CopyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
}

// A user database holding the ledger with the rows' notes.
void MakeDatabase(const QString &path, const QStringList &notes)
{
    // An old file is removed first, because "create table" would fail on a database that already
    // has the table.
    QFile::remove(path);
    TSqlConnection c;
    c.open(path);
    c.execute(QStringLiteral("create table shouzhi (id integer primary key autoincrement, date varchar(10), note "
                             "varchar(200))"));
    // The ids are given in the order of the notes, which is the order Notes reads them back in.
    for (const QString &note : notes)
        c.execute(QStringLiteral("insert into shouzhi (date, note) values ('2024-01-01', ?)"), {note});
}

// The notes of the ledger in id order, joined by commas: a database made with {"old1", "old2"}
// gives "old1,old2".
QString Notes(const QString &db)
{
    TSqlConnection c;
    c.open(db);
    QStringList out;
    const auto rows = c.select(QStringLiteral("select note from shouzhi order by id"));
    for (int r = 0; r < rows->rowCount(); ++r)
        out << rows->text(r, 0);
    return out.join(QLatin1Char(','));
}

// SQLite answers a sound database with the single row "ok" and a damaged one with its first
// problem, so comparing with "ok" is enough.
QString IntegrityOf(const QString &db)
{
    TSqlConnection c;
    c.open(db);
    return c.select(QStringLiteral("pragma integrity_check"))->text(0, 0);
}

// A plain box has no icon and the program's title. Any other box gets a mark in front of its text,
// so comparing texts also fails when the icon or the caption is wrong.
QStringList PlainTexts()
{
    QStringList out;
    for (const Msg::Shown &s : Msg::shownMessages()) {
        if (s.icon == Msg::NoIcon && s.caption == Msg::programTitle())
            out << s.text;
        else
            out << QStringLiteral("<not plain> ") + s.text;
    }
    return out;
}

// "NeedRestore|LastRestore" of main.ini, "-" for a missing key.
QString Flags(const QString &mainIni)
{
    // Existence is asked first, so a missing key and an empty value can be told apart. A staged
    // restore that was not applied yet reads "1|-", an applied or refused one "0|1".
    auto value = [&](const char *key) {
        return IniValueExists(mainIni, "Restore", key) ? ReadIniString(mainIni, "Restore", key, "")
                                                       : QStringLiteral("-");
    };
    return value("NeedRestore") + QLatin1Char('|') + value("LastRestore");
}

// While it lives, message boxes are real boxes on the screen instead of the test responder's
// records: each one is saved as <prefix>-<n> once it has been up for a moment, its caption and
// text are kept, and it is answered with its default button, as a user reading it would.
class TRealBoxes {
public:
    // The responder is switched off before the timer starts. The timer goes on firing inside the
    // event loop of an open box, which is how a box that blocks its caller can still be answered.
    explicit TRealBoxes(const QString &prefix) : m_prefix(prefix)
    {
        Msg::installTestResponder(false);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(100);
    }
    // Puts the recording responder back, so tests keep the object in a small scope around just the
    // clicks whose boxes should be real.
    ~TRealBoxes()
    {
        m_timer.stop();
        Msg::installTestResponder(true);
    }
    // "caption: text" of every box answered, oldest first.
    QStringList Boxes() const { return m_boxes; }

private:
    void Tick()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Saving the picture below may let events through; m_busy keeps a timer tick that arrives
        // then from answering the same box twice.
        if (m_busy || !box || !box->isVisible())
            return;
        // The first tick that sees a box only notes it. Four more ticks pass and the fifth
        // answers, so at 100 ms each a box stays up for about half a second and is fully drawn
        // when it is saved.
        if (box != m_box) {
            m_box = box;
            m_ticks = 0;
            return;
        }
        if (++m_ticks < 5)
            return;
        m_busy = true;
        // Caption and text are taken before the click, since the box may be gone after it. The box
        // is added before the picture is named, so numbering starts at 1.
        m_boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        TestEnv::ScreenShot(box, qPrintable(m_prefix + QLatin1Char('-') + QString::number(m_boxes.size())));
        if (QPushButton *b = box->defaultButton())
            b->click();
        else
            box->accept();
        // Forgotten once answered, because a later box may be created at the same address and must
        // be counted as a new one.
        m_box = nullptr;
        m_busy = false;
    }

    QString m_prefix;
    QTimer m_timer;
    QStringList m_boxes;
    // Only compared with the active box, never used to reach into it, so it does no harm if that
    // box has been destroyed.
    QMessageBox *m_box = nullptr;
    int m_ticks = 0;
    bool m_busy = false;
};

} // namespace

// Each test works in a fresh temporary program folder and either clicks in the window or calls
// TfrmBackup::ApplyPendingRestore directly, as the sign-in would. The outcome is judged by the
// boxes shown (PlainTexts), the two Restore keys of main.ini (Flags) and the files on disk
// (ReadBytes, TreeState). Tests that kill the program do so in a child process, then look at what
// it left and play the next start in this one.
class TestBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv::ProgramFolder> m_folder;
    // Path of the program folder in use, ending in a slash, so names are simply appended. Stage()
    // and MainIni() follow it when a test points it at another folder.
    QString T;

    QString Stage() const { return T + "tempRestore/"; }
    QString MainIni() const { return T + "main.ini"; }
    // A program folder with the window's paths, as the main window's creation sets them.
    std::unique_ptr<TfrmMain> MakeMain() { return std::make_unique<TfrmMain>(); }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        T = m_folder->path();
        Msg::clearShown();
        Shell::clearOpened();
    }
    void cleanup()
    {
        m_folder.reset();
        // Takes away a date fixed by the test, so the next one does not inherit it.
        Clock::setFixed(QDateTime());
    }

    // ---- pending restore ----

    void pendingRestore_data()
    {
        QTest::addColumn<QString>("need"); // NeedRestore as stored, "-" missing
        QTest::addColumn<int>("staging");  // 0 none, 1 complete, 2 users only (config missing)
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("reason"); // the second line of the box
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("usersCopied");
        // After a successful restore NeedRestore is 0 and LastRestore is 1.
        QTest::newRow("staged") << "1" << 1 << QStringList{"restore ok"} << ""
                                << "0|1" << true;
        // A staging folder alone changes nothing: without the flag no file is touched and no box
        // appears.
        QTest::newRow("not staged") << "-" << 1 << QStringList{} << ""
                                    << "-|-" << false;
        // LastRestore stays missing here, because it is written only when a restore was tried.
        QTest::newRow("flag off") << "0" << 1 << QStringList{} << ""
                                  << "0|-" << false;
        // A failed restore clears the flag as well, so the same error does not come back at each
        // sign-in.
        QTest::newRow("staging folder gone") << "1" << 0 << QStringList{"restore error"} << "找不到暂存的备份："
                                             << "0|1" << false;
        // Both folders are checked before anything is replaced.
        QTest::newRow("users/ without config/")
            << "1" << 2 << QStringList{"restore error"} << "暂存的备份中缺少 config 文件夹："
            << "0|1" << false;
    }

    void pendingRestore()
    {
        QFETCH(QString, need);
        QFETCH(int, staging);
        QFETCH(QString, reason);
        QFETCH(bool, usersCopied);
        auto main = MakeMain();
        WriteBytes(T + "users/user1/my.ini", "[user]\r\nName=old\r\n");
        WriteBytes(T + "users/user1/keep.txt", "kept");
        WriteBytes(T + "users/user2/my.ini", "user2");
        const QByteArray oldUsersIni = ReadBytes(T + "config/users.ini");
        // A "-" in the row means the key is not written to main.ini at all.
        if (need != "-")
            WriteIniString(MainIni(), "Restore", "NeedRestore", need);
        // Both kinds of staging get users/, but only kind 1 also gets config/ below, so kind 2 is
        // the incomplete one.
        if (staging >= 1)
            WriteBytes(Stage() + "users/user1/my.ini", "[user]\r\nName=X\r\n");
        if (staging == 1)
            WriteBytes(Stage() + "config/users.ini", "[User]\r\nUserCount=0\r\n");

        TfrmBackup::ApplyPendingRestore();

        QTEST(FirstLines(PlainTexts()), "boxes");
        if (!reason.isEmpty())
            QVERIFY2(PlainTexts().value(0).section("\r\n", 1).startsWith(reason), qPrintable(PlainTexts().value(0)));
        QTEST(Flags(MainIni()), "flags");
        QCOMPARE(ReadBytes(T + "users/user1/my.ini"),
                 usersCopied ? QByteArray("[user]\r\nName=X\r\n") : QByteArray("[user]\r\nName=old\r\n"));
        // config/ changes only when the restore was asked for and the staging was whole; in the
        // other rows users.ini keeps its old bytes.
        QCOMPARE(ReadBytes(T + "config/users.ini"),
                 staging == 1 && need == "1" ? QByteArray("[User]\r\nUserCount=0\r\n") : oldUsersIni);
        QCOMPARE(ReadBytes(T + "users/user1/keep.txt"), QByteArray("kept")); // a merge: other files stay
        QCOMPARE(ReadBytes(T + "users/user2/my.ini"), QByteArray("user2"));
        // A staging that was applied is removed, so it cannot be applied a second time.
        if (need == "1" && staging == 1)
            QVERIFY(!QFileInfo::exists(Stage()));
        // No record of an unfinished change may remain, whether the restore went through, was
        // refused or was not asked for.
        QVERIFY(TIntent::Pending(T).isEmpty());
    }

    // A staging that is not whole is refused before anything changes, naming the file and why.
    void badStagingsAreRefused_data()
    {
        QTest::addColumn<QString>("file"); // in the staging
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("0-byte zi.vudeva") << "users/user1/zi.vudeva"
                                          << "empty"
                                          << "文件是空的（0 字节）";
        // Only the word for "database" is expected, which leaves the exact wording of the damage
        // open.
        QTest::newRow("cut-off zi.vudeva") << "users/user1/zi.vudeva"
                                           << "cut"
                                           << "数据库";
        // This file is a sound SQLite database, so looking at the file format is not enough to
        // refuse it; the ledger table has to be looked for.
        QTest::newRow("zi.vudeva without the ledger") << "users/user1/zi.vudeva"
                                                      << "tables"
                                                      << "没有数据表 shouzhi";
        QTest::newRow("0-byte users.ini") << "config/users.ini"
                                          << "empty"
                                          << "文件是空的（0 字节）";
        QTest::newRow("0-byte db.ini") << "users/user1/db.ini"
                                       << "empty"
                                       << "文件是空的（0 字节）";
        QTest::newRow("no config/") << "config"
                                    << "remove"
                                    << "暂存的备份中缺少 config 文件夹";
        QTest::newRow("no users/") << "users"
                                   << "remove"
                                   << "暂存的备份中缺少 users 文件夹";
        QTest::newRow("a link") << "users/user1/list.ini"
                                << "link"
                                << "不是普通的文件或文件夹";
    }
    void badStagingsAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        Fixture::MakeUsers(T, {{"Alpha"}});
        // 300 rows make the database large enough to cut in half and still keep its beginning, so
        // it looks like a database whose end is lost, not like some other kind of file.
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many << QStringLiteral("第%1笔").arg(i);
        MakeDatabase(T + "users/user1/zi.vudeva", {"old"});
        CopyTree(T + "config", Stage() + "config");
        CopyTree(T + "users", Stage() + "users");
        MakeDatabase(Stage() + "users/user1/zi.vudeva", many);
        // Makes the staging differ from the live files, so that anything applied from it would
        // show in the comparison at the end.
        WriteIniString(Stage() + "users/user1/list.ini", "shouzhi_applyto", "s1", "恢复的");
        const QString damaged = Stage() + file;
        if (damage == "empty") {
            WriteBytes(damaged, "");
        } else if (damage == "cut") {
            const QByteArray bytes = ReadBytes(damaged);
            QVERIFY(bytes.size() > 8192);
            WriteBytes(damaged, bytes.left(bytes.size() / 2));
        } else if (damage == "tables") {
            // Removed first, or the new table would be added to the good database and the ledger
            // would still be there.
            QFile::remove(damaged);
            TSqlConnection other;
            other.open(damaged);
            other.execute("create table other (x)");
        } else if (damage == "remove") {
            QDir(damaged).removeRecursively();
        } else {
            // A link cannot be made where a file of that name exists, so the staged file makes
            // room for it.
            QFile::remove(damaged);
            QVERIFY(QFile::link(T + "config/list.ini", damaged));
        }
        WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
        // Taken after the staging is damaged and before the restore runs. It covers config/ and
        // users/ of the program folder, not the staging.
        const QStringList before = TreeState(T);
        auto main = MakeMain();
        TfrmBackup::ApplyPendingRestore();
        const QString box = PlainTexts().value(0);
        QCOMPARE(FirstLines(PlainTexts()), QStringList{"restore error"});
        QVERIFY2(box.contains(reason), qPrintable(box));
        // The box shows the path in the platform's own form, so the expected one is cleaned and
        // converted in the same way.
        QVERIFY2(box.contains(QDir::toNativeSeparators(QDir::cleanPath(damaged))), qPrintable(box));
        QCOMPARE(TreeState(T), before);
        // A refusal counts as a try: the flag goes off and LastRestore is set.
        QCOMPARE(Flags(MainIni()), QStringLiteral("0|1"));
        QVERIFY(QFileInfo::exists(Stage())); // kept for a look; the next staging replaces it
        QVERIFY(TIntent::Pending(T).isEmpty());
    }

    // The staged database replaces a live one that has a hot journal beside it: the journal
    // is not played into the restored file.
    void aHotJournalBesideTheLiveDatabase()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        const QString db = T + "users/user1/zi.vudeva";
        MakeDatabase(db, {"old1", "old2"});
        CopyTree(T + "config", Stage() + "config");
        CopyTree(T + "users", Stage() + "users");
        MakeDatabase(Stage() + "users/user1/zi.vudeva", {"restored"});
        // Runs in a child process, because the transaction has to be cut off by a kill, which
        // would end the test as well.
        const int end = TestEnv::runInChild([&] {
            sqlite3 *h = nullptr;
            sqlite3_open(QFile::encodeName(db).constData(), &h);
            // With a cache of one page SQLite has to write changed pages into the database file
            // before the commit, having saved the old ones in the journal. That makes the journal
            // hot: the next program to open the file would roll it back.
            sqlite3_exec(h, "pragma cache_size = 1; begin; create table filler (x);", nullptr, nullptr, nullptr);
            // 400 rows of 3000 bytes are about 1.2 MB, far more than the cache holds.
            for (int i = 0; i < 400; ++i)
                sqlite3_exec(h, "insert into filler values (randomblob(3000));", nullptr, nullptr, nullptr);
            // SIGKILL gives the process no chance to clean up, so the transaction is neither
            // committed nor rolled back and the journal stays.
            std::raise(SIGKILL);
            return 0;
        });
        // runInChild reports death by a signal as 1000 plus the signal's number, which keeps it
        // apart from ordinary exit codes.
        QCOMPARE(end, 1000 + SIGKILL);
        QVERIFY(QFileInfo(db + "-journal").size() > 0);
        WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
        auto main = MakeMain();
        TfrmBackup::ApplyPendingRestore();
        QCOMPARE(PlainTexts(), QStringList{"restore ok"});
        // Checked before the database is opened below, because SQLite itself removes a hot journal
        // when it recovers a file, which would hide one left by the restore.
        QVERIFY(!QFileInfo::exists(db + "-journal"));
        QCOMPARE(IntegrityOf(db), QStringLiteral("ok"));
        // The staged row alone: neither the two old rows nor pages from the old journal came
        // through.
        QCOMPARE(Notes(db), QStringLiteral("restored"));
    }

    // A pending-restore record whose file can be neither finished nor found: the next start
    // says so and marks the restore pending again; the sign-in applies the staging whole.
    void aPendingRestoreThatCannotBeFinishedIsAppliedAgainAtSignIn()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        CopyTree(T + "config", Stage() + "config");
        CopyTree(T + "users", Stage() + "users");
        WriteIniString(Stage() + "users/user1/list.ini", "shouzhi_applyto", "s1", "恢复的");
        // The new file lost, the live one as the record found it.
        const QVariantList files{
            QVariantMap{{"path", "users/user1/list.ini"},
                        {"db", false},
                        {"sha", QString(64, QLatin1Char('0'))},
                        {"old", QString::fromLatin1(TestEnv::fileHash(T + "users/user1/list.ini"))}}};
        // The record says the files were being replaced, but no prepared new list.ini lies beside
        // the live one, so recovery cannot carry the change through.
        TIntent::Begin(T, QStringLiteral("pendingrestore"), {{"phase", "commit"}, {"files", files}});
        // Switched off on purpose, so the 1 found after the recovery can only have been written by
        // it.
        WriteIniString(MainIni(), "Restore", "NeedRestore", "0");
        Recovery::RegisterAll();
        const QStringList texts = TIntent::RecoverAll(T);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("登录后将从暂存的备份重新恢复")), qPrintable(texts.first()));
        QCOMPARE(Flags(MainIni()).left(1), QStringLiteral("1"));
        // The record is used up even though its change could not be finished; from here on the
        // flag alone keeps the restore alive.
        QVERIFY(TIntent::Pending(T).isEmpty());
        auto main = MakeMain();
        TfrmBackup::ApplyPendingRestore();
        QCOMPARE(PlainTexts(), QStringList{"restore ok"});
        QCOMPARE(ReadIniString(T + "users/user1/list.ini", "shouzhi_applyto", "s1", ""), QStringLiteral("恢复的"));
    }

    // A kill at every step of a pending restore, then the next start and its sign-in: after the
    // start the files are wholly old or wholly new and the user is told which; after the
    // sign-in they are wholly new. users.ini is never empty.
    void aKillAtEveryStepOfAPendingRestore()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        MakeDatabase(T + "users/user1/zi.vudeva", {"old1", "old2"});
        WriteBytes(T + "users/user1/my.ini", "[user]\r\nName=Alpha\r\n");
        CopyTree(T + "config", Stage() + "config");
        CopyTree(T + "users", Stage() + "users");
        // The live database, the staged database and both changed ini files differ, so a mixture
        // of old and new files matches neither of the two states compared below.
        MakeDatabase(Stage() + "users/user1/zi.vudeva", {"restored"});
        WriteIniString(Stage() + "users/user1/list.ini", "shouzhi_applyto", "s1", "恢复的");
        WriteIniString(Stage() + "config/users.ini", "login", "lastlogin", "恢复的");
        // The starting point of each round is kept outside the program folder, where neither the
        // restore nor a kill can reach it.
        QTemporaryDir pristine;
        const QString P = pristine.path() + "/";
        for (const char *folder : {"config", "users", "tempRestore"})
            CopyTree(T + folder, P + folder);
        const QStringList oldState = TreeState(T);
        const QStringList stagedState = TreeState(Stage());
        // Brings back the situation before the restore. The folders are removed before copying
        // because CopyTree keeps existing files, records of a killed round are deleted so recovery
        // sees only this round's, and main.ini is written anew so LastRestore is gone too.
        auto reset = [&] {
            for (const char *folder : {"config", "users", "tempRestore"}) {
                QDir(T + folder).removeRecursively();
                CopyTree(P + folder, T + folder);
            }
            for (const TIntent &left : TIntent::Pending(T))
                QFile::remove(TIntent::RecordPath(T, left.Kind));
            QFile::remove(MainIni());
            WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
        };
        auto main = MakeMain();
        // One run without a kill gives the state that counts as wholly new. It is taken from the
        // result and not from the staging, since a restore merges into what is there.
        reset();
        TfrmBackup::ApplyPendingRestore();
        QCOMPARE(PlainTexts(), QStringList{"restore ok"});
        const QStringList newState = TreeState(T);
        QVERIFY(newState != oldState);
        // The databases, by contrast, must be exactly the staged ones; the filter keeps just their
        // "path:hash" entries.
        QCOMPARE(TreeState(T, {"users", "config"}).filter("zi.vudeva"), stagedState.filter("zi.vudeva"));

        int killed = 0;
        QStringList told;
        // Round n kills the child at its nth step point. When the number passes the last step the
        // child finishes by itself, returns 0 and ends the loop, so the count of steps need not be
        // known here.
        for (int point = 1;; ++point) {
            reset();
            Msg::clearShown();
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(point);
                TfrmBackup::ApplyPendingRestore();
                // 3 means the restore ran to its end but showed other boxes than expected; the
                // check below accepts neither that nor any other code.
                return PlainTexts() == QStringList{"restore ok"} ? 0 : 3;
            });
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(QString::number(end)));
            // Asked before RecoverAll, which uses the record up.
            const bool pending = !TIntent::Pending(T).isEmpty();
            // The next start.
            Recovery::RegisterAll();
            const QStringList texts = TIntent::RecoverAll(T);
            const QString at = QStringLiteral("killed at point %1: %2").arg(point).arg(texts.join(" | "));
            const QStringList state = TreeState(T);
            QVERIFY2(state == oldState || state == newState, qPrintable(at));
            QVERIFY(QFileInfo(T + "config/users.ini").size() > 0);
            QCOMPARE(IntegrityOf(T + "users/user1/zi.vudeva"), QStringLiteral("ok"));
            // The user is told something exactly when a record was found; a kill before the record
            // was written or after it was removed gives no message.
            QCOMPARE(texts.size(), pending ? 1 : 0);
            if (pending) {
                told << texts.first();
                // The two sides have to agree: the message says the restore is now complete only
                // with the new files in place, and the old state must not be announced as done.
                QVERIFY2(texts.first().contains(QStringLiteral("现已完成")) == (state == newState), qPrintable(at));
            }
            // If the old files are back, the restore must still be marked, or the sign-in below
            // would skip it without a word.
            if (state == oldState)
                QCOMPARE(Flags(MainIni()).left(1), QStringLiteral("1")); // still pending
            // The sign-in.
            Msg::clearShown();
            // Applies the staging after a round that ended in the old state. After one that
            // already reached the new state, it must leave the files as they are.
            TfrmBackup::ApplyPendingRestore();
            QVERIFY2(TreeState(T) == newState, qPrintable(at));
            QCOMPARE(Flags(MainIni()).left(1), QStringLiteral("0"));
            QVERIFY(!QFileInfo::exists(Stage()));
            // No prepared or temporary file may stay beside the user's files, hidden ones
            // included.
            QCOMPARE(QDir(T + "users/user1").entryList({"*.mojue-*"}, QDir::Files | QDir::Hidden), QStringList());
            if (end == 0)
                break;
            ++killed;
            // Ends the test if the child keeps being killed without ever getting through.
            QVERIFY(point < 300);
        }
        // Guards the test itself: without step points being hit, the first round would finish at
        // once and everything above would pass without a single kill.
        QVERIFY2(killed >= 20, qPrintable(QString::number(killed)));
        // Both outcomes must have come up, the one rolled back and the one completed, so the
        // rounds covered kills on either side of the point of no return.
        QVERIFY(told.join("|").contains(QStringLiteral("数据文件没有改变")));
        QVERIFY(told.join("|").contains(QStringLiteral("现已完成")));
    }

    void restoreAtSignInThenTheStartUpGoesOn_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("restore ok") << false;
        QTest::newRow("restore error") << true;
    }

    void restoreAtSignInThenTheStartUpGoesOn()
    {
        QFETCH(bool, broken);
        // skiplogin=1 signs Alpha in without the sign-in window, so the start-up runs through on
        // its own.
        Fixture::MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=1\nlastlogin=Alpha\n");
        WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
        // QFile::copy does not create folders, so the target folder is made first.
        QDir().mkpath(Stage() + "users/user1");
        QVERIFY(QFile::copy(T + "users/user1/list.ini", Stage() + "users/user1/list.ini"));
        WriteIniString(Stage() + "users/user1/list.ini", "shouzhi_applyto", "s1", "恢复的");
        // The broken row leaves config/ out of the staging, which is enough for the restore to be
        // refused.
        if (!broken) {
            QDir().mkpath(Stage() + "config");
            QVERIFY(QFile::copy(T + "config/users.ini", Stage() + "config/users.ini"));
        }
        TfrmMain *main = Program::CreateStartupWindows();
        std::unique_ptr<TfrmMain> owner(main);
        QVERIFY(frmBackup);
        main->show();
        // Sign-in happens while events are processed after show(), so its end is waited for.
        QTRY_COMPARE(CurrentUser->Status, int(usLoggedIn));
        QTRY_COMPARE(main->windowTitle(), QStringLiteral("墨蕨账簿-收支")); // the pages opened after it
        QCOMPARE(FirstLines(PlainTexts()), QStringList{broken ? "restore error" : "restore ok"});
        // A staging without config/ is refused whole: nothing of it is applied.
        QCOMPARE(ReadIniString(CurrentUser->ListIni, "shouzhi_applyto", "s1", "") == QStringLiteral("恢复的"), !broken);
        QCOMPARE(Flags(MainIni()), QStringLiteral("0|1"));
        QCOMPARE(main->panUsername->text(), QStringLiteral("当前用户: Alpha"));
        // Destroying the main window must also clear the global pointer to the backup window, or
        // the next start would find a dangling one.
        owner.reset();
        QVERIFY(!frmBackup);
    }

    void openConnectionsAreClosedWhileTheDatabaseIsReplaced()
    {
        // A user signed in with the ledger open; the staged database holds one row, the current
        // one two. After the restore the ledger's engine works on the restored file: a row
        // written then is in the file that is on disk.
        TLedgerFixture f;
        // Stage(), MainIni() and the paths below now point into this folder; init sets the path
        // anew for the next test.
        T = f.folder.path(); // the fixture's own program folder
        f.AddRow("2024-01-01", "支出", 1);
        const QString db = CurrentUser->UserDir + "zi.vudeva";
        QDir().mkpath(Stage() + "users/user1");
        QDir().mkpath(Stage() + "config");
        {
            // The staged copy, taken while the connection is idle.
            QVERIFY(QFile::copy(db, Stage() + "users/user1/zi.vudeva"));
        }
        // Added after the staged copy was made, so this row tells the two databases apart: two
        // rows before the restore, one after it.
        f.AddRow("2024-01-02", "支出", 2);
        QCOMPARE(f.Count(), 2);
        WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
        // Counted before the restore, so the check afterwards shows that as many connections are
        // open again as were closed for it.
        const int open = int(TSqlConnection::OpenConnections().size());
        QVERIFY(open >= 1);

        TfrmBackup::ApplyPendingRestore();

        QCOMPARE(PlainTexts(), QStringList{"restore ok"});
        QCOMPARE(int(TSqlConnection::OpenConnections().size()), open); // reopened
        QCOMPARE(f.Count(), 1);
        // Written through the ledger that was open all along. If its connection still held the
        // replaced file, the row would go there and the fresh connection below would count 1 and
        // not 2.
        f.AddRow("2024-01-03", "支出", 3);
        TSqlConnection fresh;
        fresh.open(db);
        QCOMPARE(fresh.select("select count(*) from shouzhi")->text(0, 0), QStringLiteral("2"));
    }

    // The program's own working files (records of unfinished changes, prepared and temporary
    // files, unfinished backups, records set aside) never travel: a backup of the window, a
    // staging and a staged restore applied at sign-in all leave them out.
    void workingFilesNeverTravel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("backed up") << "backup";
        QTest::newRow("staged") << "stage";
        QTest::newRow("restored at sign-in") << "apply";
    }
    void workingFilesNeverTravel()
    {
        QFETCH(QString, how);
        Fixture::MakeUsers(T, {{"Alpha"}});
        // One name for each kind of working file, among them a folder and a file under config/, so
        // both copied folders and whole subfolders are covered.
        const QStringList working{"users/user1/.mojue-intent-restore.json", "users/user1/zi.vudeva.mojue-new",
                                  "config/users.ini.mojue-tmp-AbC123",
                                  "users/user1/.mojue-backup-20240101_000000/my.ini",
                                  "users/user1/.mojue-intent-trans-rename.json.set-aside-20240101_000000"};
        // Puts the working files under the given root: the live folders, a backup or the staging,
        // depending on which of the three ways is tested.
        auto plant = [&](const QString &root) {
            for (const QString &w : working)
                WriteBytes(root + w, "[x]\r\na=1\r\n");
        };
        // Lists the working files found under a root. An empty list means that none of them came
        // along.
        auto carried = [&](const QString &root) {
            QStringList out;
            for (const QString &w : working)
                if (QFileInfo::exists(root + w))
                    out << w;
            return out;
        };
        // The fixed time gives the backup its folder name, 20240305070809.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        auto main = MakeMain();
        if (how == "backup") {
            plant(T);
            TfrmBackup w(main.get());
            QTest::mouseClick(w.btnBackupLocal, Qt::LeftButton);
            QCOMPARE(PlainTexts().last(), QStringLiteral("backup ok"));
            const QString b = T + "backup/20240305070809/";
            QCOMPARE(carried(b), QStringList());
            // An ordinary file did arrive, so the empty list above does not come from a backup
            // that copied nothing.
            QCOMPARE(ReadBytes(b + "users/user1/list.ini"), ReadBytes(T + "users/user1/list.ini"));
        } else if (how == "stage") {
            // This backup is put together by hand, since one made by the window would not contain
            // the working files to begin with.
            const QString b = T + "backup/20240101120000/";
            CopyTree(T + "config", b + "config");
            CopyTree(T + "users", b + "users");
            plant(b);
            // The window reads this list when it is created, so the file has to be there before
            // it.
            WriteBytes(T + "backup/baklog.ini", "20240101120000\r\n");
            TfrmBackup w(main.get());
            w.lstBackupDirs->setCurrentRow(0);
            QTest::mouseClick(w.btnRestoreLocal, Qt::LeftButton);
            QCOMPARE(PlainTexts(), QStringList{"restore to temp restore ok, you need to restart program"});
            QCOMPARE(carried(Stage()), QStringList());
            QCOMPARE(ReadBytes(Stage() + "users/user1/list.ini"), ReadBytes(T + "users/user1/list.ini"));
        } else {
            CopyTree(T + "config", Stage() + "config");
            CopyTree(T + "users", Stage() + "users");
            // Planted in the staging only, so a working file found in the live folders afterwards
            // must have come from the restore.
            plant(Stage());
            WriteIniString(Stage() + "users/user1/list.ini", "shouzhi_applyto", "s1", "恢复的");
            WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
            TfrmBackup::ApplyPendingRestore();
            QCOMPARE(PlainTexts(), QStringList{"restore ok"});
            QCOMPARE(carried(T), QStringList());
            QCOMPARE(ReadIniString(T + "users/user1/list.ini", "shouzhi_applyto", "s1", ""), QStringLiteral("恢复的"));
        }
    }

    // ---- the window ----

    void creationPrunesTheBackupList()
    {
        QDir().mkpath(T + "backup/20240101120000");
        // Only the first name has a backup folder. The second has none, and the last three are
        // paths leading out of the backup folder; they are dropped although some of them, such as
        // "..", do exist.
        WriteBytes(T + "backup/baklog.ini", "20240101120000\r\n20230101120000\r\n../x\r\n..\r\n/etc\r\n");
        auto main = MakeMain();
        TfrmBackup w(main.get());
        QCOMPARE(w.windowTitle(), QStringLiteral("数据备份和恢复"));
        QCOMPARE(w.BackupNames(), QStringList{"20240101120000"});
        QCOMPARE(w.lstBackupDirs->count(), 1);
        // The list on disk is rewritten too, not just the one shown.
        QCOMPARE(ReadBytes(T + "backup/baklog.ini"), QByteArray("20240101120000\r\n"));
        QCOMPARE(w.lblLocalBackupDir->text(), T + "backup/");
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void creationWithoutBackupFolderWritesNothing()
    {
        auto main = MakeMain();
        TfrmBackup w(main.get());
        QCOMPARE(w.lstBackupDirs->count(), 0);
        // Opening the window must not create the folder; only making a backup does.
        QVERIFY(!QFileInfo::exists(T + "backup"));
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void backupCopiesBothFolders_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("backup folder made") << false;
        QTest::newRow("backup folder there") << true;
    }

    void backupCopiesBothFolders()
    {
        QFETCH(bool, folderExists);
        Fixture::MakeUsers(T, {{"Alpha"}});
        if (folderExists)
            QDir().mkpath(T + "backup");
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        auto main = MakeMain();
        TfrmBackup w(main.get());
        QTest::mouseClick(w.btnBackupLocal, Qt::LeftButton);
        QCOMPARE(
            PlainTexts(),
            (QStringList{folderExists ? "backup dir exist" : "create backup dir sucess", "copy dir ok", "backup ok"}));
        const QString b = T + "backup/20240305070809/";
        QCOMPARE(ReadBytes(b + "config/users.ini"), ReadBytes(T + "config/users.ini"));
        // config/ is copied as a folder, not as loose files in the backup's top folder.
        QVERIFY(!QFileInfo::exists(b + "users.ini"));
        QCOMPARE(ReadBytes(b + "users/user1/list.ini"), ReadBytes(T + "users/user1/list.ini"));
        QCOMPARE(ReadBytes(T + "backup/baklog.ini"), QByteArray("20240305070809\r\n"));
        QVERIFY(!QFileInfo::exists(b + "backup")); // the backups are not copied into themselves
    }

    // A disk that is really full (a small file system of its own over the program folder)
    // during a backup of the window: "copy error" and, on the next line, the file of the backup
    // that could not be written and why; no backup is left, half or whole.
    void aFullDiskDuringABackupIsToldAsSuch()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        MakeDatabase(T + "users/user1/zi.vudeva", QStringList(300, QStringLiteral("一笔较长的说明文字")));
        QDir().mkpath(T + "backup");
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        const QStringList before = TreeState(T, {"config", "users", "backup"});
        QTemporaryDir out;
        // The boxes are recorded in the child process, so their texts come back through a file. It
        // lies outside the program folder, because the disk there is full.
        const QString said = out.filePath(QStringLiteral("said"));
        const int end = TestEnv::runOnSmallDisk(T, 16 * 1024, [&] {
            auto main = MakeMain();
            TfrmBackup w(main.get());
            QTest::mouseClick(w.btnBackupLocal, Qt::LeftButton);
            TestEnv::writeFile(said, PlainTexts().join(QStringLiteral("|")).toUtf8());
            return 0;
        });
        // -1 says the small file system could not be set up, which tells nothing about the backup,
        // so the test is skipped and not failed.
        if (end == -1)
            QSKIP("no file system can be mounted here to fill");
        QCOMPARE(end, 0);
        // Undoes the join made in the child; the CR LF inside a text is kept, so the reason can
        // still be split off.
        const QStringList boxes = QString::fromUtf8(TestEnv::readFile(said)).split(QLatin1Char('|'));
        QCOMPARE(FirstLines(boxes), (QStringList{"backup dir exist", "copy error"}));
        const QString why = boxes.last().section(QStringLiteral("\r\n"), 1);
        QVERIFY2(why.startsWith(QStringLiteral("无法写入文件：") + T + "backup/20240305070809/"), qPrintable(why));
        QVERIFY2(why.endsWith(QStringLiteral("（磁盘空间不足）")), qPrintable(why));
        QCOMPARE(TreeState(T, {"config", "users", "backup"}), before);
        // TreeState lists files only, so an empty or hidden folder left by the failed backup is
        // looked for here.
        QCOMPARE(QDir(T + "backup").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void backupIntoCopiedFolderIsRefused()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        auto main = MakeMain();
        TfrmBackup w(main.get());
        // Queues the answer of the folder dialog that the button opens, so no real dialog appears.
        FileDialogs::queueAnswer(T + "users/user1/bk");
        QDir().mkpath(T + "users/user1/bk");
        QTest::mouseClick(w.btnSetupBackupDir, Qt::LeftButton);
        // The path chosen has no slash at its end; the window adds one.
        QCOMPARE(w.BackupDir(), T + "users/user1/bk/");
        QCOMPARE(w.lblLocalBackupDir->text(), T + "users/user1/bk/");
        Msg::clearShown();
        QTest::mouseClick(w.btnBackupLocal, Qt::LeftButton);
        // The folder itself is accepted when it is chosen, and the refusal comes with the backup:
        // copying users/ into a folder inside users/ would copy the backup into itself.
        QCOMPARE(FirstLines(PlainTexts()), (QStringList{"backup dir exist", "copy error"}));
        QCOMPARE(PlainTexts().last().section("\r\n", 1),
                 QStringLiteral("备份路径在要备份的文件夹里面：") + T + "users/user1/bk/");
        QCOMPARE(QDir(T + "users/user1/bk").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    // A kill at every step of a backup in the window: afterwards the dated backup is not there
    // or is whole, and baklog.ini names it only once it is whole; what a killed backup left
    // under its working name is gone after the next one.
    void aKillAtEveryStepOfABackup()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        MakeDatabase(T + "users/user1/zi.vudeva", {"一", "二"});
        QDir().mkpath(T + "backup");
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        const QString b = T + "backup/20240305070809/";
        // A whole backup has to equal this state, entry by entry; it is taken once, as a backup
        // does not change the live files.
        const QStringList live = TreeState(T);
        auto main = MakeMain();
        int killed = 0;
        for (int point = 1;; ++point) {
            // Only the finished backup and the list are removed between rounds. What a killed
            // round left under its working name stays on purpose, so the next backup has to deal
            // with it.
            QDir(b).removeRecursively();
            QFile::remove(T + "backup/baklog.ini");
            const int end = TestEnv::runInChild([&] {
                TestEnv::killAtStepPoint(point);
                TfrmBackup w(main.get());
                QTest::mouseClick(w.btnBackupLocal, Qt::LeftButton);
                return PlainTexts().value(PlainTexts().size() - 1) == QStringLiteral("backup ok") ? 0 : 3;
            });
            const QString at = QStringLiteral("killed at point %1: %2").arg(point).arg(end);
            QVERIFY2(end == 0 || end == 1000 + SIGKILL, qPrintable(at));
            // With the dated folder in place it must be complete. Without it the list must not
            // name it, or the window would offer a backup that is not there.
            if (QFileInfo::exists(b))
                QVERIFY2(TreeState(b) == live, qPrintable(at));
            else
                QVERIFY2(!ReadBytes(T + "backup/baklog.ini").contains("20240305070809"), qPrintable(at));
            if (end == 0)
                break;
            ++killed;
            QVERIFY(point < 100);
        }
        QVERIFY2(killed >= 4, qPrintable(QString::number(killed)));
        QCOMPARE(ReadBytes(T + "backup/baklog.ini"), QByteArray("20240305070809\r\n"));
        // Exactly one folder is left after all the rounds, hidden ones counted, so the last backup
        // cleared away what the killed ones left.
        QCOMPARE(QDir(T + "backup").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"20240305070809"});
    }

    void stagingFromTheList()
    {
        Fixture::MakeUsers(T, {{"Alpha"}});
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        auto main = MakeMain();
        {
            TfrmBackup w(main.get());
            QTest::mouseClick(w.btnRestoreLocal, Qt::LeftButton);
            QCOMPARE(PlainTexts(), QStringList{"no backups"});
            QTest::mouseClick(w.btnBackupLocal, Qt::LeftButton); // the list is not refreshed
        }
        // A stale staging with a user that is not in the backup.
        WriteBytes(Stage() + "users/user3/my.ini", "stale");
        Msg::clearShown();
        // A second window, because the list is read at creation; it now shows the backup made
        // through the first one.
        TfrmBackup w(main.get());
        QCOMPARE(w.lstBackupDirs->count(), 1);
        // A list can have a current row without a selection and the other way round, so both are
        // cleared to make sure that nothing is chosen.
        w.lstBackupDirs->clearSelection();
        w.lstBackupDirs->setCurrentItem(nullptr);
        QTest::mouseClick(w.btnRestoreLocal, Qt::LeftButton);
        QCOMPARE(PlainTexts(), QStringList{"you chose nothing"});
        // Refusing must leave everything as it was: no flag, and the old staging still in place.
        QCOMPARE(Flags(MainIni()), QStringLiteral("-|-"));
        QCOMPARE(ReadBytes(Stage() + "users/user3/my.ini"), QByteArray("stale"));

        Msg::clearShown();
        w.lstBackupDirs->setCurrentRow(0);
        QTest::mouseClick(w.btnRestoreLocal, Qt::LeftButton);
        QCOMPARE(PlainTexts(), QStringList{"restore to temp restore ok, you need to restart program"});
        // Staging sets the flag only; LastRestore stays missing until a sign-in has tried the
        // restore.
        QCOMPARE(Flags(MainIni()), QStringLiteral("1|-"));
        QCOMPARE(ReadBytes(Stage() + "config/users.ini"), ReadBytes(T + "config/users.ini"));
        QCOMPARE(ReadBytes(Stage() + "users/user1/list.ini"), ReadBytes(T + "users/user1/list.ini"));
        QVERIFY(!QFileInfo::exists(Stage() + "users/user3")); // the old staging is gone first
    }

    void stagingFromABrokenBackupMarksNothing()
    {
        QDir().mkpath(T + "backup/20240101120000/config"); // no users/ in it
        WriteBytes(T + "backup/baklog.ini", "20240101120000\r\n");
        auto main = MakeMain();
        TfrmBackup w(main.get());
        w.lstBackupDirs->setCurrentRow(0);
        QTest::mouseClick(w.btnRestoreLocal, Qt::LeftButton);
        QCOMPARE(FirstLines(PlainTexts()), QStringList{"restore error"});
        QCOMPARE(PlainTexts().first().section("\r\n", 1),
                 QStringLiteral("找不到文件夹：") + T + "backup/20240101120000/users");
        // The flag stays unset after a failed staging, so the next sign-in does not try to apply
        // something incomplete.
        QCOMPARE(Flags(MainIni()), QStringLiteral("-|-"));
    }

    void hiddenButtonsOfTheMainWindow()
    {
        TfrmMain *main = Program::CreateStartupWindows();
        std::unique_ptr<TfrmMain> owner(main);
        QVERIFY(main->Button1 && main->Button2);
        QVERIFY(main->Button1->isHidden());
        QVERIFY(main->Button2->isHidden());
        WriteIniString(MainIni(), "Restore", "NeedRestore", "1");
        // click() works on a hidden button too. This one applies the pending restore at once,
        // without a sign-in.
        main->Button2->click();
        QCOMPARE(FirstLines(PlainTexts()), QStringList{"restore error"}); // nothing staged
        QCOMPARE(Flags(MainIni()), QStringLiteral("0|1"));
    }

    // ---- on the screen ----

    // As a user of the program folder would see it, three runs of the real program: sign in, a
    // ledger row, a backup in the second backup window, then a row added; next run, the backup
    // chosen in the window and its restore staged; next run, the sign-in applies it and the
    // ledger shows the backed-up state (the added row gone).
    void aRestoreStagedOnTheScreen()
    {
        if (qEnvironmentVariableIsEmpty("MOJUE_SCREENSHOT_DIR"))
            QSKIP("set MOJUE_SCREENSHOT_DIR to a folder to see the backup window and the restore on the screen");
        using TestEnv::ScreenShot;
        // The version the program's start gives the application, shown by the sign-in window.
        const QString oldVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(Program::Version());
        // Gives the application its old version back when the test is left, also when a check
        // fails half way.
        struct Back {
            QString v;
            ~Back() { QCoreApplication::setApplicationVersion(v); }
        } back{oldVersion};
        // skiplogin=0 makes the sign-in window appear in each run, where signIn fills it in.
        Fixture::MakeUsers(T, {{"Alpha"}}, "[login]\nskiplogin=0\nlastlogin=Alpha\n");
        // The fixed time names the backup 20260304201530, as the list is expected to show further
        // down.
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(20, 15, 30)));
        Fixture::TModalScript script;
        std::unique_ptr<TfrmMain> main;
        auto run = [&](const std::function<void()> &whileSigningIn = {}) {
            // Two separate resets: with one, the new windows would be created while the old ones
            // still existed, and destroying the old ones afterwards could clear the global
            // pointers the new ones had just set.
            main.reset(); // the last run ended, with its signed-in user
            main.reset(Program::CreateStartupWindows());
            main->resize(1180, 720);
            main->show();
            if (whileSigningIn)
                whileSigningIn();
            QTRY_COMPARE(CurrentUser->Status, int(usLoggedIn));
            QTRY_COMPARE(main->windowTitle(), QStringLiteral("墨蕨账簿-收支"));
            main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(main.get()));
        };
        auto ledger = [&] {
            auto *page = main->findChild<TShouZhiPage *>(QStringLiteral("tabShouZhi"));
            // Without the page the list is empty, so the size checks fail in place of a crash on a
            // null pointer.
            return page ? page->grdShouZhi->shownRows() : QStringList{};
        };
        auto addRow = [&](const char *subkind, const char *money, const char *note, const char *shot) {
            // The step is queued before the action runs, because the action does not return until
            // the input window is closed. It copies the pointers it uses, since it runs later.
            script.Then([=](QDialog &) {
                TfrmShouZhiInput *w = frmShouZhiInput;
                EntryInput::Pick(w->cboSubKind, QString::fromUtf8(subkind));
                EntryInput::Type(w->txtMoney, QString::fromUtf8(money));
                EntryInput::Type(w->txtNote, QString::fromUtf8(note));
                if (shot)
                    ScreenShot(w, shot);
                QTest::mouseClick(w->btnSaveQuit, Qt::LeftButton);
                return w->result();
            });
            QVERIFY(main->RunAction(QStringLiteral("actInsertRecord")));
            // Shows that the input window really opened and took its step; a leftover step would
            // otherwise act on the next window.
            QCOMPARE(script.Remaining(), 0);
        };
        // Has to be called before run(), which opens the sign-in window this step is meant for.
        auto signIn = [&](const char *shot) {
            script.Then([=](QDialog &d) {
                Fixture::Type(d, "txtPassword", QStringLiteral("abcd"));
                if (shot)
                    ScreenShot(&d, shot);
                Fixture::Click(d, "btnUserLoginOK");
                return d.result();
            });
        };

        // First run: a row, then the whole program folder backed up in the second backup window.
        signIn(nullptr);
        run();
        addRow("餐饮", "35.5", "午饭", nullptr);
        QCOMPARE(ledger().size(), 1);
        QStringList boxes;
        script.Then([&](QDialog &d) {
            STEP_COMPARE(&d, static_cast<QDialog *>(frmBackup));
            ScreenShot(&d, "backup-1-window-at-first");
            {
                // The boxes are real only while this click is handled. They are read before the
                // scope ends, as the object goes with it.
                TRealBoxes real(QStringLiteral("backup-2-box"));
                QTest::mouseClick(frmBackup->btnBackupLocal, Qt::LeftButton);
                boxes = real.Boxes();
            }
            QTest::mouseClick(frmBackup->btnClose, Qt::LeftButton);
            return d.result();
        });
        // Does not return until the step above has closed the window, so boxes is filled by the
        // next line.
        main->Button1->click(); // the hidden button: the only way to the window
        QCOMPARE(boxes,
                 (QStringList{"墨蕨账簿 3.0: create backup dir sucess", "墨蕨账簿 3.0: copy dir ok",
                              "墨蕨账簿 3.0: backup ok"}));
        QCOMPARE(ReadBytes(T + "backup/baklog.ini"), QByteArray("20260304201530\r\n"));
        // Added after the backup, so this is the row the restore has to take away again.
        addRow("交通", "120", "加油（备份之后）", "backup-3-entry-after-backup");
        QCOMPARE(ledger().size(), 2);
        ScreenShot(main.get(), "backup-4-ledger-two-rows");

        // Second run: the window lists the backup; its restore is staged for the next sign-in.
        signIn(nullptr);
        // Ends the first run and starts the program's windows again in the same folder; the new
        // backup window therefore reads the list from disk.
        run();
        script.Then([&](QDialog &d) {
            STEP_COMPARE(frmBackup->lstBackupDirs->count(), 1);
            frmBackup->lstBackupDirs->setCurrentRow(0);
            ScreenShot(&d, "restore-1-window-with-backup-list");
            {
                TRealBoxes real(QStringLiteral("restore-2-staged-box"));
                QTest::mouseClick(frmBackup->btnRestoreLocal, Qt::LeftButton);
                boxes = real.Boxes();
            }
            QTest::mouseClick(frmBackup->btnClose, Qt::LeftButton);
            return d.result();
        });
        main->Button1->click();
        QCOMPARE(boxes, QStringList{"墨蕨账簿 3.0: restore to temp restore ok, you need to restart program"});
        QCOMPARE(Flags(MainIni()), QStringLiteral("1|-"));
        QVERIFY(QFileInfo::exists(Stage() + "users/user1/zi.vudeva"));
        QCOMPARE(ledger().size(), 2); // nothing changes before the next sign-in

        // Third run: the sign-in applies the staged restore before the ledger is opened.
        signIn("restore-3-next-sign-in");
        {
            // Here the box comes up during the sign-in itself, so the real boxes are switched on
            // around the whole run.
            TRealBoxes real(QStringLiteral("restore-4-applied-box"));
            run();
            boxes = real.Boxes();
        }
        QCOMPARE(boxes, QStringList{"墨蕨账簿 3.0: restore ok"});
        QCOMPARE(Flags(MainIni()), QStringLiteral("0|1"));
        QVERIFY(!QFileInfo::exists(Stage()));
        const QStringList rows = ledger();
        QCOMPARE(rows.size(), 1);
        // The row left is the one from before the backup, so the right one of the two is gone.
        QVERIFY2(rows[0].contains(QStringLiteral("午饭")), qPrintable(rows[0]));
        ScreenShot(main.get(), "restore-5-ledger-restored");
        // The window is destroyed here and not at the end of the test, so that the global pointer
        // can be checked afterwards.
        main.reset();
        QVERIFY(!frmBackup);
    }
};

MOJUE_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
