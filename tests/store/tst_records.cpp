// Records of unfinished changes as the next start reads them back. What is read back may be
// damaged, stale or crafted: a record that cannot be trusted changes nothing, is kept beside
// its folder for inspection, and the user is told which kind of change may be unfinished.
#include "TestMain.h"

#include "mainwin/uProgram.h"
#include "platform/Messages.h"
#include "store/TIntent.h"
#include "store/TSqlConnection.h"
#include "store/Tools.h"
#include "tests/mainwin/MainwinFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

using Fixture::ReadBytes;
using Fixture::WriteBytes;

namespace {

// "relative path:hash" of every file under root but the records of unfinished changes.
QStringList TreeState(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1String(".mojue-intent-")))
            continue;
        out << path.mid(root.size()) + QLatin1Char(':') + QString::fromLatin1(TestEnv::fileHash(path));
    }
    out.sort();
    return out;
}

// The records set aside in a folder.
QStringList SetAside(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".mojue-intent-*") + TIntent::SetAsideMarker() + "*"},
                                  QDir::Files | QDir::Hidden);
}

// What the user is told a kind of change is called.
QString Title(const QString &kind)
{
    static const QMap<QString, QString> titles{
        {"restore", "数据恢复"},          {"backup", "数据备份"},          {"pendingrestore", "恢复暂存的备份"},
        {"trans-rename", "转账项目改名"}, {"plan-delete", "收支方案删除"}, {"import", "数据导入"}};
    return titles.value(kind);
}

// A record of each kind as its change writes it.
QVariantMap WholeData(const QString &kind)
{
    const QString sha(64, QLatin1Char('a'));
    if (kind == "restore")
        return {{"phase", "commit"},
                {"safety", "20240305_070909"},
                {"files", QVariantList{QVariantMap{{"path", "list.ini"}, {"db", false}, {"sha", sha}}}}};
    if (kind == "backup")
        return {{"temp", ".mojue-backup-20240305_070809"}, {"target", "20240305_070809"}};
    if (kind == "pendingrestore")
        return {{"phase", "commit"},
                {"files", QVariantList{QVariantMap{{"path", "users/user1/list.ini"}, {"db", false}, {"sha", sha}}}}};
    if (kind == "trans-rename")
        return {{"old", "工行卡"},      {"new", "建行卡"},  {"renameTransfers", true},
                {"writeOpening", true}, {"opening", 100.0}, {"list", QStringList{"建行卡", "现金"}}};
    if (kind == "plan-delete")
        return {
            {"section", "plan1"}, {"planName", "装修"}, {"table", "plan20240101000000"}, {"drop", true}, {"copies", 1}};
    return {{"lastId", "0"}, {"file", "/tmp/旧账.csv"}};
}

// The key whose absence leaves a handler without what it works on.
QString EssentialKey(const QString &kind)
{
    static const QMap<QString, QString> keys{{"restore", "safety"},       {"backup", "target"},
                                             {"pendingrestore", "phase"}, {"trans-rename", "new"},
                                             {"plan-delete", "planName"}, {"import", "lastId"}};
    return keys.value(kind);
}

QByteArray RecordBytes(const QString &kind, const QVariantMap &data)
{
    QJsonObject json;
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

const char *const kKinds[] = {"restore", "backup", "pendingrestore", "trans-rename", "plan-delete", "import"};

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv::ProgramFolder> m_folder;
    QString T;
    QString U;

    QString FolderOf(const QString &kind) const { return kind == "pendingrestore" ? T : U; }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestEnv::ProgramFolder>();
        T = m_folder->path();
        U = T + "users/user1/";
        Fixture::MakeUsers(T, {{"Alpha"}});
        {
            TSqlConnection c;
            c.open(U + "zi.vudeva");
            c.execute("create table shouzhi (id integer primary key autoincrement, date varchar(10), subkind "
                      "varchar(40), applyto varchar(40), note varchar(200), source varchar(40))");
            c.execute("create table trans (id integer primary key autoincrement, fromkind varchar(40), tokind "
                      "varchar(40), money float)");
            c.execute("create table plan20240101000000 (id integer primary key autoincrement, sz_id integer)");
            c.execute(
                "insert into shouzhi (date, subkind, note, source) values ('2024-01-01', '餐饮', '午饭', '装修')");
            c.execute("insert into trans (fromkind, tokind, money) values ('工行卡', '现金', 10)");
        }
        WriteIniInteger(U + "list.ini", "trans_fromkind", "count", 2);
        WriteIniString(U + "list.ini", "trans_fromkind", "s1", "工行卡");
        WriteIniString(U + "list.ini", "trans_fromkind", "s2", "现金");
        WriteIniString(U + "my.ini", "trans_firstmoney", "工行卡", "100");
        WriteIniInteger(U + "my.ini", "Plan", "Count", 1);
        WriteIniString(U + "my.ini", "plan1", "PlanName", "装修");
        WriteIniString(U + "my.ini", "plan1", "TableName", "plan20240101000000");
        Program::RegisterRecoveries();
        Msg::clearShown();
    }
    void cleanup() { m_folder.reset(); }

    // A record of every kind, damaged in each way, is never acted on: every file stays byte for
    // byte, the record is kept under a name no start looks for, and the user is told which
    // change may be unfinished and where the record is.
    void aRecordThatCannotBeTrustedChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("damage");
        for (const char *kind : kKinds) {
            for (const char *damage : {"0-byte", "cut off", "{}", "kind only", "no keys", "essential key missing",
                                       "a key of another type", "another kind's record", "a link"})
                QTest::addRow("%s, %s", kind, damage) << QString::fromLatin1(kind) << QString::fromLatin1(damage);
        }
    }
    void aRecordThatCannotBeTrustedChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, damage);
        const QString folder = FolderOf(kind);
        const QString record = TIntent::RecordPath(folder, kind);
        const QVariantMap whole = WholeData(kind);
        QByteArray bytes;
        if (damage == "cut off") {
            const QByteArray all = RecordBytes(kind, whole);
            bytes = all.left(all.size() / 2);
        } else if (damage == "{}") {
            bytes = "{}";
        } else if (damage == "kind only") {
            bytes = "{\"kind\": \"" + kind.toUtf8() + "\"}";
        } else if (damage == "no keys") {
            bytes = RecordBytes(kind, {});
        } else if (damage == "essential key missing") {
            QVariantMap data = whole;
            data.remove(EssentialKey(kind));
            bytes = RecordBytes(kind, data);
        } else if (damage == "a key of another type") {
            QVariantMap data = whole;
            data.insert(EssentialKey(kind), QVariantList{1, 2});
            bytes = RecordBytes(kind, data);
        } else if (damage == "another kind's record") {
            bytes = RecordBytes(kind == "backup" ? "restore" : "backup", whole);
        }
        if (damage == "a link") {
            // A whole record, but reached through a link in the record's place.
            const QString elsewhere = T + "elsewhere.json";
            WriteBytes(elsewhere, RecordBytes(kind, whole));
            QVERIFY(QFile::link(elsewhere, record));
        } else {
            WriteBytes(record, bytes);
        }
        const QStringList before = TreeState(T);

        const QStringList told = TIntent::RecoverAll(T); // the next start

        QCOMPARE(TreeState(T), before);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("上次的%1可能没有完成").arg(Title(kind))),
                 qPrintable(told.first()));
        QVERIFY(TIntent::Pending(folder).isEmpty());
        const QStringList aside = SetAside(folder);
        QCOMPARE(aside.size(), 1);
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(folder + aside.first())), qPrintable(told.first()));
        if (damage != "a link")
            QCOMPARE(ReadBytes(folder + aside.first()), bytes); // kept as it was found
        // The next start has nothing more to tell.
        QCOMPARE(TIntent::RecoverAll(T), QStringList());
        QCOMPARE(SetAside(folder), aside);
    }

    // A record reaches only its own files: every path it names is relative, without "..", leads
    // through no link, and is one its kind may touch; the safety copy a restore reads is a dated
    // folder of the same user. A crafted record is refused whole before anything changes.
    void aCraftedRecordReachesOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("path"); // <outside> for the outside folder's name
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("safety");
        QTest::addColumn<QString>("reason");
        const QString listed = "含有这类操作不会改动的文件";
        QTest::newRow("pending restore, a link on the way, commit") << "pendingrestore"
                                                                    << "commit"
                                                                    << "users/user1/lnk/victim.txt" << true << ""
                                                                    << "经过符号链接";
        QTest::newRow("pending restore, a link on the way, prepare") << "pendingrestore"
                                                                     << "prepare"
                                                                     << "users/user1/lnk/victim.txt" << false << ""
                                                                     << "经过符号链接";
        QTest::newRow("pending restore, ..") << "pendingrestore"
                                             << "commit"
                                             << "../<outside>/victim.txt" << true << ""
                                             << "不能使用的路径";
        QTest::newRow("pending restore, .. inside") << "pendingrestore"
                                                    << "commit"
                                                    << "users/../main.ini" << true << ""
                                                    << "不能使用的路径";
        QTest::newRow("pending restore, a file it may not touch") << "pendingrestore"
                                                                  << "commit"
                                                                  << "main.ini" << true << "" << listed;
        QTest::newRow("pending restore, a working file of the program")
            << "pendingrestore"
            << "commit"
            << "users/user1/.mojue-intent-import.json" << true << "" << listed;
        QTest::newRow("restore, a link on the way") << "restore"
                                                    << "commit"
                                                    << "lnk/victim.txt" << true << "20240305_070909" << listed;
        QTest::newRow("restore, ..") << "restore"
                                     << "commit"
                                     << "../user2/list.ini" << true << "20240305_070909"
                                     << "不能使用的路径";
        QTest::newRow("restore, a file bakfile.ini does not list")
            << "restore"
            << "commit"
            << "secret.txt" << true << "20240305_070909" << listed;
        QTest::newRow("restore, a safety copy outside the user folder") << "restore"
                                                                        << "commit"
                                                                        << "list.ini" << false << "../../ab_/x/yyy"
                                                                        << "不是这个用户的备份文件夹";
        QTest::newRow("restore, a safety copy named by the name rule only") << "restore"
                                                                            << "commit"
                                                                            << "list.ini" << false << "abcdefgh_ijklmn"
                                                                            << "不是这个用户的备份文件夹";
    }
    void aCraftedRecordReachesOnlyItsOwnFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, phase);
        QFETCH(QString, path);
        QFETCH(bool, remove);
        QFETCH(QString, safety);
        QFETCH(QString, reason);
        QTemporaryDir outside;
        const QString O = outside.path() + "/";
        WriteBytes(O + "victim.txt", "the user's file elsewhere");
        WriteBytes(O + "victim.txt.mojue-new", "prepared elsewhere");
        QVERIFY(QFile::link(outside.path(), U + "lnk"));
        WriteBytes(T + "main.ini", "[Restore]\r\nNeedRestore=0\r\n");
        WriteBytes(T + "users/user2/list.ini", "[trans_fromkind]\r\ncount=0\r\n");
        WriteBytes(U + "secret.txt", "not listed");
        WriteBytes(U + ".mojue-intent-import.json.keep", "");
        WriteBytes(T + "ab_/x/yyy/list.ini", "[planted]\r\nx=1\r\n");
        WriteBytes(U + "abcdefgh_ijklmn/list.ini", "[planted]\r\nx=1\r\n");
        path.replace("<outside>", QFileInfo(outside.path()).fileName());
        QVariantMap file{{"path", path}};
        if (remove)
            file.insert("remove", true);
        else if (phase == "commit")
            file.insert("sha", QString(64, QLatin1Char('0')));
        QVariantMap data{{"phase", phase}, {"files", QVariantList{file}}};
        if (kind == "restore")
            data.insert("safety", safety);
        const QString folder = FolderOf(kind);
        WriteBytes(TIntent::RecordPath(folder, kind), RecordBytes(kind, data));
        const QStringList before = TreeState(T);
        const QStringList outsideBefore = TreeState(O);

        const QStringList told = TIntent::RecoverAll(T); // the next start

        QCOMPARE(TreeState(O), outsideBefore);
        QCOMPARE(TreeState(T), before);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("上次的%1可能没有完成").arg(Title(kind))),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(reason), qPrintable(told.first()));
        QVERIFY(TIntent::Pending(folder).isEmpty());
        QCOMPARE(SetAside(folder).size(), 1);
    }

    // A whole record of each kind passes its check and goes to its handler.
    void aWholeRecordGoesToItsHandler_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : kKinds)
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void aWholeRecordGoesToItsHandler()
    {
        QFETCH(QString, kind);
        WriteBytes(TIntent::RecordPath(FolderOf(kind), kind), RecordBytes(kind, WholeData(kind)));
        const QStringList told = TIntent::RecoverAll(T);
        QCOMPARE(told.size(), 1);
        QVERIFY2(!told.first().contains(QStringLiteral("已损坏"))
                     && !told.first().contains(QStringLiteral("必需的内容")),
                 qPrintable(told.first()));
    }
};

MOJUE_TEST_MAIN(TestRecords)
#include "tst_records.moc"
