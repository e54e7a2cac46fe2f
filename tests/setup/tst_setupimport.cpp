// The settings window's version 2.0 CSV import: preview filter, records checked before any
// insert, one transaction, pick-list merge, the dialect of the old export.
#include "TestMain.h"

#include "TSetupFixture.h"

#include "platform/FileDialogs.h"
#include "platform/GbkCodec.h"
#include "platform/Shell.h"
#include "platform/TProgressRun.h"
#include "store/TCsvImport.h"
#include "store/TIntent.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTimer>

namespace {

// Eight fields separated by semicolons, in the order the records below use: date, kind, big kind,
// small kind, amount, payment method, assigned to, note. The import drops the first line whatever
// it says, so this text matters mainly to the preview tests.
const QString kHeading = QStringLiteral("日期;类别;大类;小类;金额;支付方式;分配到;说明");

// Drives the settings window the way a user does: a test writes a file with File, opens it through
// the button with OpenFile, runs Import, and then reads Preview, Log and the stored rows. Results
// are read straight after Import returns, so the click has to carry the import through to its end.
class TImportFixture : public TSetupFixture {
public:
    // Writes the lines as GBK (CR LF between them) into a file of the test and returns its path.
    QString File(const QList<QByteArray> &lines, const QByteArray &lineBreak = "\r\n")
    {
        // The counter goes up before it is used, so a test's files are ledger1.csv, ledger2.csv
        // and so on, and a second file does not overwrite the first.
        const QString path = m_dir.filePath(QStringLiteral("ledger%1.csv").arg(++m_files));
        TestEnv::writeFile(path, Join(lines, lineBreak));
        return path;
    }
    // Static because the data functions build their lines with it before any fixture, and so any
    // window, exists.
    static QByteArray Gbk(const QString &text) { return GbkCodec::encode(text); }
    static QByteArray Join(const QList<QByteArray> &lines, const QByteArray &lineBreak)
    {
        // The break follows the last line as well, so the file ends in one.
        // aFileChangedSinceItWasOpenedIsRefused depends on this: the record it appends starts on a
        // line of its own.
        QByteArray out;
        for (const QByteArray &l : lines)
            out += l + lineBreak;
        return out;
    }
    // The path is queued before the click, because the click opens the file dialog and takes its
    // answer from the queue. An empty path stands for a cancelled dialog.
    void OpenFile(const QString &path)
    {
        w->pageSetup->setCurrentWidget(w->tabImport);
        FileDialogs::queueAnswer(path);
        QTest::mouseClick(w->btnOpenCSV, Qt::LeftButton);
    }
    // A click toggles the check box, so it is sent only when the state differs from the one
    // wanted. The shown messages are cleared just before the import starts, so what a test reads
    // afterwards comes from this import and not from opening the file.
    void Import(bool bind = true)
    {
        w->pageImport->setCurrentWidget(w->tabImportOptions);
        if (w->ckhQS20BindBigkindToNotes->isChecked() != bind)
            QTest::mouseClick(w->ckhQS20BindBigkindToNotes, Qt::LeftButton);
        Msg::clearShown();
        QTest::mouseClick(w->btnImport, Qt::LeftButton);
    }
    QStringList Preview() const
    {
        QStringList out;
        for (int i = 0; i < w->lstImport->count(); ++i)
            out << w->lstImport->item(i)->text();
        return out;
    }
    // The progress list's entries from top to bottom. Tests compare their order too, since it
    // shows which stage an import reached.
    QStringList Log() const
    {
        QStringList out;
        for (int i = 0; i < w->lstImportProcess->count(); ++i)
            out << w->lstImportProcess->item(i)->text();
        return out;
    }

private:
    // QTemporaryDir deletes the folder with the fixture, so no ledger file outlives its test.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Seventeen columns, hence sixteen bars in an expected row text. The ledger table has no big kind
// among them: that field of the file can survive only inside the note. Changing the order here
// means changing the expected texts in happyPath.
const QString kRowColumns =
    QStringLiteral("date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, "
                   "exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4");

} // namespace

// Qt Test runs each private slot as a test and feeds a slot X with the rows of X_data. The tests
// build their own fixture, but the shown messages, AppMain and the progress hook are shared by the
// process, so a test has to set or clear what it relies on.
class TestSetupImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each of its data rows, so
    // messages do not carry over.
    void init() { Msg::clearShown(); }

    void happyPath_data()
    {
        QTest::addColumn<bool>("bind");
        QTest::newRow("big kind into the note") << true;
        QTest::newRow("option off") << false;
    }
    void happyPath()
    {
        QFETCH(bool, bind);
        TImportFixture f;
        // List 0 holds the expense items, 1 the income items and 5 the assigned-to items. Each
        // starts with one entry, so the test can tell appending from replacing.
        TSetupFixture::SetList(0, {QStringLiteral("午餐")});
        TSetupFixture::SetList(1, {QStringLiteral("奖金")});
        TSetupFixture::SetList(5, {QStringLiteral("本人")});
        // The records differ on purpose: a negative and a positive expense, an income, a note of 无
        // and a real one, and an empty assigned-to field.
        const QString path =
            f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无")),
                    f.Gbk(QStringLiteral("2009-12-06;收入;工资;薪水;30;借记卡;;加班")),
                    f.Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;无"))});
        // Kept to prove at the end that the import only reads the user's file.
        const QByteArray fileBefore = TestEnv::readFile(path);
        // The import button stays hidden until a file has been opened, so an import cannot be
        // started without one.
        QVERIFY(f.w->btnImport->isHidden());
        f.OpenFile(path);
        QCOMPARE(AppMain->CsvFileName, path);
        QVERIFY(!f.w->btnImport->isHidden());
        QCOMPARE(f.w->pageImport->currentWidget(), f.w->tabImportPreview);
        // The heading and three records; the preview shows the heading like any other line.
        QCOMPARE(f.Preview().size(), 4);
        QCOMPARE(f.Preview().first(), kHeading);

        // Reset here so that the check after the import proves the import itself set it.
        AppMain->NeedReload = false;
        f.Import(bind);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入完成。")});
        QCOMPARE(f.w->pageImport->currentWidget(), f.w->tabImportProcess);
        // The first record shows the conversions: -25.5 is stored as 25.5, since the kind already
        // says it is an expense, and 饮食 goes into the note. With the option on, 无 becomes 无(饮食);
        // with it off, 无 means no note and the column stays empty. A real note such as 加班 is kept
        // either way.
        QCOMPARE(f.Stored(kRowColumns),
                 (QStringList{
                     QStringLiteral("2009-12-05|支出|午餐|25.5|现金||%1|||||全家|||||").arg(bind ? "无(饮食)" : ""),
                     QStringLiteral("2009-12-06|收入|薪水|30|借记卡||%1||||||||||").arg(bind ? "加班(工资)" : "加班"),
                     QStringLiteral("2009-12-07|支出|晚餐|12|现金||%1|||||全家|||||").arg(bind ? "无(饮食)" : "")}));
        // 午餐 is already in the list and is not added again; 晚餐 goes after it. 薪水 comes from an
        // income record, so it lands in list 1 instead.
        QCOMPARE(TSetupFixture::Saved(0), (QStringList{QStringLiteral("午餐"), QStringLiteral("晚餐")}));
        QCOMPARE(TSetupFixture::Saved(1), (QStringList{QStringLiteral("奖金"), QStringLiteral("薪水")}));
        // Two records name 全家 but it is added once, and the empty field of the second record adds
        // nothing.
        QCOMPARE(TSetupFixture::Saved(5), (QStringList{QStringLiteral("本人"), QStringLiteral("全家")}));
        // The order is part of the check: the rows are reported as done before the first pick list
        // is touched, so a failure among the rows leaves the lists alone.
        QCOMPARE(f.Log(),
                 (QStringList{QStringLiteral("数据库连接成功"), QStringLiteral("开始导入csv文件数据..."),
                              QStringLiteral("数据库数据导入完成"), QStringLiteral("开始导入用户的支出项目..."),
                              QStringLiteral("用户支出项目导入完毕"), QStringLiteral("开始导入用户的收入项目..."),
                              QStringLiteral("用户收入项目导入完毕"), QStringLiteral("开始导入用户的分配到项目..."),
                              QStringLiteral("用户分配到项目导入完毕")}));
        QVERIFY(AppMain->NeedReload);
        // The import uses a connection of its own, which has to be closed again on success as well
        // as after a failure or a cancel.
        QVERIFY(!frmDbMain->dbImport->isOpen());
        QCOMPARE(TestEnv::readFile(path), fileBefore);
        QVERIFY(f.w->btnImport->isEnabled());
        TestEnv::Shot(f.w, bind ? "setup-import" : "setup-import-off");
    }

    // One bad record refuses the whole import: nothing inserted, the pick lists unchanged,
    // and the message names the record's line in the file.
    void aBadRecordRefusesEverything_data()
    {
        // Raw bytes and not text, because one row needs UTF-8 bytes where the others are GBK.
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("reason"); // with the message's ending when it is not the usual one
        // This reason has line breaks and its own advice, so it leaves out only the final full
        // stop, which the test adds.
        const QString notThisFormat =
            QStringLiteral("字段少于8个。\r\n这里导入的是墨蕨账簿2.0版本导出的CSV格式：每行至少8个字段，以分号“;”分隔。"
                           "这一行不是这种格式。\r\n没有导入任何数据，请修改文件后重新导入");
        // The note is missing, which leaves seven fields. A missing last field is refused and not
        // read as an empty one.
        QTest::newRow("seven fields") << TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家"))
                                      << notThisFormat;
        // Fields are split at semicolons, so 1,234.5 reaches the amount check in one piece, and a
        // comma is not accepted there as a digit separator.
        QTest::newRow("thousands separator")
            << TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;1,234.5;现金;全家;无"))
            << "金额“1,234.5”不是数字";
        QTest::newRow("word") << TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;abc;现金;全家;无"))
                              << "金额“abc”不是数字";
        // C number parsing accepts "inf" as a value, so a successful conversion is not enough: the
        // result must be finite too.
        QTest::newRow("infinity") << TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;inf;现金;全家;无"))
                                  << "金额“inf”不是数字";
        // 1e400 lies beyond the largest double, about 1.8e308, so it is reported as no number and
        // not as out of range.
        QTest::newRow("too large") << TImportFixture::Gbk(
            QStringLiteral("2009-12-07;支出;饮食;晚餐;1e400;现金;全家;无"))
                                   << "金额“1e400”不是数字";
        // An empty amount is an error. Taking it as zero would store a record whose amount was
        // lost.
        QTest::newRow("empty amount") << TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;;现金;全家;无"))
                                      << "金额“”不是数字";
        // The quote opened before 晚餐 is not closed, so the semicolons after it belong to the field
        // and the record ends up with fewer than eight.
        QTest::newRow("unclosed quote") << TImportFixture::Gbk(
            QStringLiteral("2009-12-07;支出;饮食;\"晚餐;12;现金;全家;无"))
                                        << notThisFormat;
        QTest::newRow("no date") << TImportFixture::Gbk(QStringLiteral("昨天的晚餐;支出;饮食;晚餐;12;现金;全家;无"))
                                 << "日期“昨天的晚餐”无法识别";
        // The shape is right but February has no 30th day, so the date has to be checked against
        // the calendar and not just against a pattern.
        QTest::newRow("impossible date") << TImportFixture::Gbk(
            QStringLiteral("2009-02-30;支出;饮食;晚餐;12;现金;全家;无"))
                                         << "日期“2009-02-30”无法识别";
        // This does convert, to about 1e20, and fails the separate range check, whose message
        // names both limits.
        QTest::newRow("amount beyond the largest")
            << TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;99999999999999999999;现金;全家;无"))
            << "金额“99999999999999999999”超出了金额的范围，金额最大为999,999,999,999.0001，"
               "最小为-999,999,999,999.0001";
        // A UTF-8 file imported as GBK: the kind is garbled, and would fall out of every total.
        QTest::newRow("kind of a UTF-8 file")
            << QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;无").toUtf8()
            << QStringLiteral("类别“%1”既不是“收入”也不是“支出”。\r\n"
                              "这个文件的编码不是GBK（例如是UTF-8），所以文字读出来是乱码。"
                              "\r\n没有导入任何数据，请把文件另存为GBK（ANSI）编码后重新导入")
                   .arg(GbkCodec::decodeGb18030(QStringLiteral("支出").toUtf8()));
        // The kind is readable GBK text here, so the message ends in the usual way, without the
        // hint about the encoding.
        QTest::newRow("kind neither") << TImportFixture::Gbk(
            QStringLiteral("2009-12-07;转账;饮食;晚餐;12;现金;全家;无"))
                                      << "类别“转账”既不是“收入”也不是“支出”";
    }
    void aBadRecordRefusesEverything()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, reason);
        TImportFixture f;
        // A row from before the import, so that the comparison also shows that a refusal leaves
        // existing records alone.
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10);
        const QByteArray listBefore = TestEnv::readFile(CurrentUser->ListIni);
        const QStringList before = f.Stored();
        const QString path =
            f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;新午餐;-25.5;现金;新全家;无")), bad,
                    f.Gbk(QStringLiteral("2009-12-08;支出;饮食;早餐;3;现金;全家;无"))});
        f.OpenFile(path);
        AppMain->NeedReload = false;
        f.Import();
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Critical);
        const QString ending = QStringLiteral("。\r\n没有导入任何数据，请修改文件后重新导入。");
        // A reason with a line break brings its own ending and needs just the full stop; any other
        // gets the usual ending. For the row "word" this gives 金额“abc”不是数字 followed by 。 and the
        // sentence that nothing was imported.
        QCOMPARE(shown[0].text,
                 QStringLiteral("CSV文件第3行的数据不正确：%1").arg(reason)
                     + (reason.contains(QStringLiteral("\r\n")) ? QStringLiteral("。") : ending));
        QCOMPARE(f.Stored(), before);
        QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), listBefore);
        QVERIFY(!AppMain->NeedReload);
        // The button must work again after a refusal, so the user can correct the file and retry.
        QVERIFY(f.w->btnImport->isEnabled());
    }

    // A file in another format than the version 2.0 export (the program's own export among them)
    // is refused saying which format the import reads and what the file is instead.
    void aFileInAnotherFormatSaysWhichFormatIsRead_data()
    {
        // The sentence that says what the file is, and the closing advice, vary by row; the test
        // builds the rest of the message itself.
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("instead");
        QTest::addColumn<QString>("ending");
        // The ledger's own export: every value quoted and followed by a comma, 18 columns.
        QStringList heading, row;
        const QStringList values{"2024-06-01", "支出", "饮食", "午餐", "25.5", "现金", "", "同事聚餐", "",
                                 "",           "",     "",     "本人", "",     "",     "", "",         ""};
        // Gives each of the 18 values its quotes and a comma, the last one included, so the line
        // has no semicolon to split at.
        for (int c = 0; c < 18; ++c) {
            heading << QStringLiteral("\"列%1\",").arg(c + 1);
            row << QStringLiteral("\"%1\",").arg(values.at(c));
        }
        QTest::newRow("the program's own export")
            << QList<QByteArray>{TImportFixture::Gbk(heading.join(QString())), TImportFixture::Gbk(row.join(QString()))}
            << "这个文件的字段以逗号“,”分隔（例如本程序自己导出的CSV文件），不是这种格式。"
            << "没有导入任何数据。";
        // Expects the same sentence as the quoted export, so recognising commas must not depend on
        // the quotes.
        QTest::newRow("comma-separated, not quoted")
            << QList<QByteArray>{TImportFixture::Gbk(QStringLiteral("日期,类别,大类,小类,金额,支付方式,分配到,说明")),
                                 TImportFixture::Gbk(QStringLiteral("2009-12-07,支出,饮食,晚餐,12,现金,全家,无"))}
            << "这个文件的字段以逗号“,”分隔（例如本程序自己导出的CSV文件），不是这种格式。"
            << "没有导入任何数据。";
        // Tabs get a sentence of their own. As with commas, the ending does not ask for the file
        // to be edited, since correcting a single line would not help.
        QTest::newRow("tab-separated")
            << QList<QByteArray>{TImportFixture::Gbk(
                                     QStringLiteral("日期\t类别\t大类\t小类\t金额\t支付方式\t分配到\t说明")),
                                 TImportFixture::Gbk(
                                     QStringLiteral("2009-12-07\t支出\t饮食\t晚餐\t12\t现金\t全家\t无"))}
            << "这个文件的字段以制表符分隔，不是这种格式。"
            << "没有导入任何数据。";
        // The separator is right, so the blame falls on the one line, and the ending asks for the
        // file to be changed and imported again.
        QTest::newRow("a version 2.0 record short of a field")
            << QList<QByteArray>{TImportFixture::Gbk(kHeading),
                                 TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家"))}
            << "这一行不是这种格式。"
            << "没有导入任何数据，请修改文件后重新导入。";
    }
    void aFileInAnotherFormatSaysWhichFormatIsRead()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, instead);
        QFETCH(QString, ending);
        TImportFixture f;
        const QStringList before = f.Stored();
        f.OpenFile(f.File(lines));
        f.Import();
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Critical);
        QCOMPARE(shown[0].text,
                 QStringLiteral("CSV文件第2行的数据不正确：字段少于8个。\r\n"
                                "这里导入的是墨蕨账簿2.0版本导出的CSV格式：每行至少8个字段，以分号“;”分隔。")
                     + instead + QStringLiteral("\r\n") + ending);
        QCOMPARE(f.Stored(), before);
    }

    // The room an import needs on the user's disk: a small file on an almost full disk is
    // imported; a refusal gives every size in a unit that reads (never "0 MB") and calls the
    // file too large only when its rows alone would not fit.
    void theRoomOnTheDiskIsWeighedAndSaidInReadableUnits_data()
    {
        // The room is in bytes, written with shifts: 6 << 20 is 6 MB, 256 << 10 is 256 KB and 2 <<
        // 20 is 2 MB.
        QTest::addColumn<int>("records");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("said"); // a pattern of the message; empty: imported
        QTest::newRow("a small file on an almost full disk") << 150 << qint64(6 << 20) << QString();
        // The file is only some 8 KB, so the message has to blame the full disk and not the file.
        // The need is expected as 1 to 1.9 MB, far above the file's size: even a small import
        // needs a base amount of room.
        QTest::newRow("a small file on a full disk")
            << 150 << qint64(256 << 10)
            << "^用户数据所在的磁盘几乎已满，只剩\\d+ KB；导入文件“[^”]+”（\\d+(\\.\\d)? KB）大约需要1(\\.\\d)? "
               "MB的磁盘空间。\r\n"
               "没有导入任何数据，请先腾出一些磁盘空间再导入。$";
        // At roughly 50 bytes a record the file is about 600 KB, less than the 2 MB left. The
        // refusal therefore rests on the estimated need of the import, not on the size of the
        // file.
        QTest::newRow("a file too large for the disk")
            << 12000 << qint64(2 << 20)
            << "^文件“[^”]+”太大（\\d+ KB），导入它大约需要\\d+(\\.\\d)? MB的磁盘空间，而用户数据所在的磁盘只剩"
               "\\d+(\\.\\d)? (MB|KB)。\r\n没有导入任何数据。$";
    }
    void theRoomOnTheDiskIsWeighedAndSaidInReadableUnits()
    {
        QFETCH(int, records);
        QFETCH(qint64, room);
        QFETCH(QString, said);
        TImportFixture f;
        QList<QByteArray> lines{f.Gbk(kHeading)};
        // The day runs from 1 to 28 and is a valid date each time; the small kinds repeat after
        // nine, 午餐0 to 午餐8, so the rows grow with the record count while the pick list stays
        // short.
        for (int i = 0; i < records; ++i)
            lines << f.Gbk(QStringLiteral("2009-12-%1;支出;饮食;午餐%2;-%3;现金;全家;一笔说明")
                               .arg(1 + i % 28)
                               .arg(i % 9)
                               .arg(i + 1));
        const QString path = f.File(lines);
        f.OpenFile(path);
        const QString user = CurrentUser->UserDir;
        QTemporaryDir out;
        // The message is handed over through a file in a separate folder, so that noting it down
        // does not use up the little room the import is tested with.
        const QString told = out.filePath(QStringLiteral("told"));
        const int end = TestEnv::runOnSmallDisk(user, room, [&] {
            f.Import();
            TestEnv::writeFile(told, Msg::shownTexts().join(QStringLiteral("\n")).toUtf8());
            return 0;
        });
        // -1 means that no small disk could be set up, so there is no message to read. The test is
        // skipped, since this says nothing about the import.
        if (end == -1)
            QSKIP("no file system can be mounted here to fill");
        const QString message = QString::fromUtf8(TestEnv::readFile(told));
        // An empty pattern would match any message, a refusal included, so the rows that expect an
        // import are checked for the completion text instead.
        if (said.isEmpty())
            QVERIFY2(message.contains(QStringLiteral("数据导入完成")), qPrintable(message));
        else
            QVERIFY2(QRegularExpression(said).match(message).hasMatch(), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("（0 MB）")), qPrintable(message));
        QCOMPARE(end, 0);
        // Either all records are there or none: running out of room must not leave part of a file
        // behind.
        QCOMPARE(f.Count(), said.isEmpty() ? records : 0);
    }

    // A database error in the middle: no row stays.
    void aDatabaseErrorRollsBackEveryRow()
    {
        TImportFixture f;
        // The trigger lets the first two records in and stops the third. In SQLite, raise(abort)
        // undoes only the statement that failed and leaves the transaction open with the earlier
        // rows in it, so the count of 0 below proves that the import rolled back by itself.
        ExecSql(MoneyShouZhi,
                QStringLiteral("create trigger stop_third before insert on shouzhi when new.subkind = '晚餐' "
                               "begin select raise(abort, 'stopped'); end"));
        const QString path =
            f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无")),
                    f.Gbk(QStringLiteral("2009-12-06;支出;饮食;早餐;5;现金;全家;无")),
                    f.Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;12;现金;全家;无"))});
        f.OpenFile(path);
        f.Import();
        QCOMPARE(Msg::shownMessages().size(), 1);
        // The database's own words have to reach the user, or the cause of the failure would be
        // lost.
        QVERIFY(Msg::shownTexts().first().contains(QStringLiteral("stopped")));
        QCOMPARE(f.Count(), 0);
        QVERIFY(!frmDbMain->dbImport->isOpen());
        // The list has to carry the failure line and must not carry the completion line, which
        // belongs after a successful import.
        QVERIFY(f.Log().contains(QStringLiteral("数据导入失败，没有导入任何数据。原因：")));
        QVERIFY(!f.Log().contains(QStringLiteral("数据库数据导入完成")));
    }

    // The progress list says what became of the rows: a refused or failed import that nothing
    // was imported, and why (a file that is not GBK with that hint); a cancelled one that it was
    // cancelled. Neither says the import was done.
    void theProgressListSaysWhatBecameOfTheRows_data()
    {
        // The two flags choose how a file of good records is stopped: by the database or by the
        // user. With both false, the file itself is at fault.
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<bool>("stopByTrigger");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("after"); // the list after its first two lines
        const QByteArray heading = TImportFixture::Gbk(kHeading);
        const QString first = QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无");
        const QString failed = QStringLiteral("数据导入失败，没有导入任何数据。原因：");
        // The reason takes the lines of the message box, one list entry for each, so the text is
        // split at its line breaks.
        QTest::newRow("a record refused")
            << QList<QByteArray>{heading, TImportFixture::Gbk(first),
                                 TImportFixture::Gbk(QStringLiteral("2009-12-07;支出;饮食;晚餐;abc;现金;全家;无"))}
            << false << false
            << QStringList{failed, QStringLiteral("CSV文件第3行的数据不正确：金额“abc”不是数字。"),
                           QStringLiteral("没有导入任何数据，请修改文件后重新导入。")};
        // A UTF-8 export: its first record is refused, and the list says why its words are garbled.
        QTest::newRow("a UTF-8 file")
            << QList<QByteArray>{kHeading.toUtf8(), first.toUtf8()} << false << false
            << QStringList{failed,
                           QStringLiteral("CSV文件第2行的数据不正确：类别“%1”既不是“收入”也不是“支出”。")
                               .arg(GbkCodec::decodeGb18030(QStringLiteral("支出").toUtf8())),
                           QStringLiteral("这个文件的编码不是GBK（例如是UTF-8），所以文字读出来是乱码。"),
                           QStringLiteral("没有导入任何数据，请把文件另存为GBK（ANSI）编码后重新导入。")};
        // Only the failure line is fixed here. What follows is the database's text, which the test
        // searches for the trigger's word instead of comparing it.
        QTest::newRow("a database error")
            << QList<QByteArray>{heading, TImportFixture::Gbk(first)} << true << false << QStringList{failed};
        // A cancel is the user's own choice, so it gets one line and no reason.
        QTest::newRow("cancelled") << QList<QByteArray>{heading, TImportFixture::Gbk(first)} << false << true
                                   << QStringList{QStringLiteral("数据导入已取消，没有导入任何数据")};
    }
    void theProgressListSaysWhatBecameOfTheRows()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(bool, stopByTrigger);
        QFETCH(bool, cancel);
        QFETCH(QStringList, after);
        TImportFixture f;
        // Without a condition the trigger refuses the very first insert, so the one good record is
        // enough to fail the import.
        if (stopByTrigger)
            ExecSql(MoneyShouZhi,
                    QStringLiteral("create trigger stop_all before insert on shouzhi "
                                   "begin select raise(abort, 'stopped'); end"));
        f.OpenFile(f.File(lines));
        // The hook is given the progress window during the import and presses its cancel button,
        // which stands in for the user.
        if (cancel)
            ProgressRun::SetTestHook(
                [](int, QDialog &window) { window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click(); });
        f.Import();
        // The hook is not tied to the fixture. Left in place, it would go on cancelling the
        // imports of later tests.
        ProgressRun::SetTestHook(nullptr);
        QCOMPARE(f.Count(), 0);
        QStringList log = f.Log();
        // These two lines are written before the outcome is known, so they appear in refused,
        // failed and cancelled imports alike.
        QCOMPARE(log.mid(0, 2),
                 (QStringList{QStringLiteral("数据库连接成功"), QStringLiteral("开始导入csv文件数据...")}));
        log = log.mid(2);
        QCOMPARE(log.mid(0, after.size()), after);
        // The first remaining entry is the failure line, so the search starts after it. The other
        // cases must match in length too, or an extra line would go unnoticed.
        if (stopByTrigger) // the database's words follow
            QVERIFY2(log.mid(1).join(QLatin1Char('\n')).contains(QStringLiteral("stopped")),
                     qPrintable(log.join('\n')));
        else
            QCOMPARE(log.size(), after.size());
        QVERIFY(!f.Log().contains(QStringLiteral("数据库数据导入完成")));
    }

    void dialect_data()
    {
        // The lines are raw bytes, so that a row can hold sequences that Gbk would not write.
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("stored"); // date|kind|subkind|money|note|applyto
        const QByteArray heading = TImportFixture::Gbk(kHeading);
        // A doubled quote inside a quoted field stands for one quote, and a semicolon there does
        // not separate: 午""餐 is stored as 午"餐, and the note keeps its ;. A quoted amount is still
        // read as a number.
        QTest::newRow("quotes and doubled quotes")
            << QList<QByteArray>{heading,
                                 TImportFixture::Gbk(QStringLiteral("\"2009-12-05\";\"支出\";\"饮食\";\"午\"\"餐\";\"-"
                                                                    "25.5\";\"现金\";\"全家\";\"说\"\"明;有分号\""))}
            << QStringList{QStringLiteral("2009-12-05|支出|午\"餐|25.5|说\"明;有分号(饮食)|全家")};
        // The first line is dropped even with two fields and no known names; the record after it
        // must not be lost as a heading.
        QTest::newRow("short heading takes no record")
            << QList<QByteArray>{QByteArray("date;kind"),
                                 TImportFixture::Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无"))}
            << QStringList{QStringLiteral("2009-12-05|支出|午餐|25.5|无(饮食)|全家")};
        // Dashes, slashes and dots are accepted, as are single digits, and the date is stored in
        // one form: 2009/1/6 becomes 2009-01-06. The amount +3.50 loses its sign and its trailing
        // zero.
        QTest::newRow("dates without zeros")
            << QList<QByteArray>{heading, TImportFixture::Gbk(QStringLiteral("2009-1-5;支出;饮食;午餐;1;现金;全家;无")),
                                 TImportFixture::Gbk(QStringLiteral("2009/1/6;支出;饮食;午餐;2;现金;全家;无")),
                                 TImportFixture::Gbk(QStringLiteral("2009.12.7;支出;饮食;午餐;+3.50;现金;全家;无"))}
            << QStringList{QStringLiteral("2009-01-05|支出|午餐|1|无(饮食)|全家"),
                           QStringLiteral("2009-01-06|支出|午餐|2|无(饮食)|全家"),
                           QStringLiteral("2009-12-07|支出|午餐|3.5|无(饮食)|全家")};
        // "😀" and "𠀀" have four-byte GB18030 sequences; a stray byte becomes U+FFFD.
        QTest::newRow("four-byte text")
            << QList<QByteArray>{heading,
                                 TImportFixture::Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;"))
                                     + QByteArray::fromHex("9439fc36") + TImportFixture::Gbk(QStringLiteral("好吃")),
                                 TImportFixture::Gbk(QStringLiteral("2009-12-06;支出;饮食;"))
                                     + QByteArray::fromHex("95328236")
                                     + TImportFixture::Gbk(QStringLiteral(";4;现金;全家;坏"))
                                     + QByteArray::fromHex("ff")}
            << QStringList{QStringLiteral("2009-12-05|支出|午餐|25.5|😀好吃(饮食)|全家"),
                           QStringLiteral("2009-12-06|支出|𠀀|4|坏\ufffd(饮食)|全家")};
    }
    void dialect()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, stored);
        // Runs the same lines with the three line breaks in use. Each pass has a new fixture,
        // since rows of an earlier pass would otherwise be counted again.
        for (const QByteArray &lineBreak : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
            TImportFixture f;
            f.OpenFile(f.File(lines, lineBreak));
            f.Import();
            // "𠀀" is no GBK character: it stays in its row but becomes no pick-list item.
            QVERIFY(Msg::shownTexts().value(0).startsWith(QStringLiteral("数据导入完成。")));
            // Both sides are yes or no: the remark about one left-out item must appear exactly
            // when the stored rows contain 𠀀. That character is a small kind and so a candidate
            // for the list; the emoji and the stray byte sit in notes, which are not.
            QCOMPARE(Msg::shownTexts().value(0).contains(QStringLiteral("有1个列表项目")),
                     stored.join(QString()).contains(QStringLiteral("𠀀")));
            // Import is called with its default, the big kind bound to the note, hence (饮食) at the
            // end of each expected note.
            QCOMPARE(f.Stored(QStringLiteral("date, kind, subkind, money, note, applyto")), stored);
        }
    }

    void previewFilter()
    {
        TImportFixture f;
        const QByteArray eighteen = f.Gbk(QStringLiteral("一二三四五六七八九")); // 9 characters, 18 bytes
        // Eight characters of two bytes and one of one byte: 17 bytes, yet nine characters like
        // the line above. Counting characters could not tell the two apart, so the pair shows that
        // the filter counts GBK bytes.
        const QByteArray seventeen = f.Gbk(QStringLiteral("一二三四五六七八")) + "x";
        // Guards the premise: with other lengths the test would no longer sit on the boundary
        // between 17 and 18.
        QCOMPARE(eighteen.size(), 18);
        QCOMPARE(seventeen.size(), 17);
        const QString path = f.File({f.Gbk(kHeading), seventeen, QByteArray(), eighteen, QByteArray("short"),
                                     f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无"))});
        f.OpenFile(path);
        // Of six lines three remain. The empty line, the five-byte line and the one of 17 bytes
        // are dropped; 18 bytes is the shortest that is kept.
        QCOMPARE(f.Preview(),
                 (QStringList{kHeading, QStringLiteral("一二三四五六七八九"),
                              QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无")}));
        // The 18-byte line is a record too short to import: line 4 of the file.
        f.Import();
        QCOMPARE(Msg::shownTexts().first(),
                 QStringLiteral("CSV文件第4行的数据不正确：字段少于8个。\r\n"
                                "这里导入的是墨蕨账簿2.0版本导出的CSV格式：每行至少8个字段，以分号“;”分隔。"
                                "这一行不是这种格式。\r\n没有导入任何数据，请修改文件后重新导入。"));
    }

    void pickListsIgnoreCaseAndEmptyValues()
    {
        TImportFixture f;
        // Differs from the food in the file by its capital letter only, to show that the
        // comparison ignores case and the existing spelling stays.
        TSetupFixture::SetList(0, {QStringLiteral("Food")});
        TSetupFixture::SetList(1, {});
        TSetupFixture::SetList(5, {});
        // 红包 occurs once as income and once as expense, so it has to enter both lists. The fourth
        // record has no small kind and the first two no assigned-to; they are still valid records.
        const QString path = f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;food;-25.5;现金;;无")),
                                     f.Gbk(QStringLiteral("2009-12-06;收入;其他;红包;30;现金;;无")),
                                     f.Gbk(QStringLiteral("2009-12-07;支出;其他;红包;3;现金;家庭;无")),
                                     f.Gbk(QStringLiteral("2009-12-08;支出;其他;;3;现金;家庭;无")),
                                     f.Gbk(QStringLiteral("2009-12-09;收入;其他;零用;3;现金;Family;无"))});
        f.OpenFile(path);
        f.Import();
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入完成。")});
        QCOMPARE(TSetupFixture::Saved(0), (QStringList{QStringLiteral("Food"), QStringLiteral("红包")}));
        QCOMPARE(TSetupFixture::Saved(1), (QStringList{QStringLiteral("红包"), QStringLiteral("零用")}));
        // 家庭 is named by two records and added once, and new items keep the order in which the
        // file first mentions them.
        QCOMPARE(TSetupFixture::Saved(5), (QStringList{QStringLiteral("家庭"), QStringLiteral("Family")}));
    }

    // Items are trimmed as typed ones are: " 全家 " is the 全家 the list holds.
    void importedItemsAreTrimmed()
    {
        TImportFixture f;
        TSetupFixture::SetList(0, {QStringLiteral("午餐")});
        TSetupFixture::SetList(5, {QStringLiteral("本人"), QStringLiteral("全家")});
        // Blanks stand before, after and on both sides of the items. Without trimming, " 午餐 "
        // would be added as a second 午餐, and 爸爸 would enter the list with its leading blanks.
        f.OpenFile(f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食; 午餐 ;-25.5;现金; 全家 ;无")),
                           f.Gbk(QStringLiteral("2009-12-06;支出;饮食;晚餐  ;5;现金;  爸爸;无"))}));
        f.Import();
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入完成。")});
        QCOMPARE(TSetupFixture::Saved(0), (QStringList{QStringLiteral("午餐"), QStringLiteral("晚餐")}));
        QCOMPARE(TSetupFixture::Saved(5),
                 (QStringList{QStringLiteral("本人"), QStringLiteral("全家"), QStringLiteral("爸爸")}));
    }

    // Text GBK cannot hold stays in the rows; it becomes no item (list.ini would keep "?"), and
    // the end message says how many items were left out.
    void textGbkCannotHoldIsNoItem()
    {
        TImportFixture f;
        TSetupFixture::SetList(0, {});
        TSetupFixture::SetList(5, {});
        // GB18030 can encode all of Unicode, unlike GBK, so the file can hold the rare characters
        // this test needs. Qt has no built-in codec for it and depends on the platform, which is
        // why the encoder is checked before use.
        QStringEncoder gb18030("GB18030");
        QVERIFY(gb18030.isValid());
        auto line = [&](const QString &text) { return QByteArray(gb18030.encode(text)); };
        // The no-break space is in the middle of the item, where trimming does not remove it, so
        // it has to be caught by the check for what GBK can hold.
        const QString nbsp = QStringLiteral("全\u00a0家");
        f.OpenFile(f.File({f.Gbk(kHeading), line(QStringLiteral("2009-12-05;支出;饮食;𠮷野家;1;现金;%1;无").arg(nbsp)),
                           line(QStringLiteral("2009-12-06;支出;饮食;䶮;2;现金;가족;无")),
                           line(QStringLiteral("2009-12-07;支出;饮食;早餐;3;现金;가족;无"))}));
        f.Import();
        // The four are 𠮷野家 and 䶮 among the expense items, and 全家 with the no-break space and 가족
        // among the assigned-to items. 가족 stands in two records but counts once.
        QCOMPARE(
            Msg::shownTexts(),
            QStringList{QStringLiteral("数据导入完成。\r\n有4个列表项目含有列表文件无法保存的字符（如生僻字、"
                                       "其他语言的文字或特殊空格），没有加入列表；收支记录中的这些内容保持原样。")});
        // The rows keep the text unchanged, so leaving an item out of a list loses nothing of the
        // record.
        QCOMPARE(f.Stored(QStringLiteral("subkind, applyto")),
                 (QStringList{QStringLiteral("𠮷野家|%1").arg(nbsp), QStringLiteral("䶮|가족"),
                              QStringLiteral("早餐|가족")}));
        QCOMPARE(TSetupFixture::Saved(0), QStringList{QStringLiteral("早餐")});
        QCOMPARE(TSetupFixture::Saved(5), QStringList());
    }

    // The progress window's "取消" during the import: nothing is imported, the lists stay.
    void cancelLeavesNothing()
    {
        TImportFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10);
        const QStringList before = f.Stored();
        const QByteArray listBefore = TestEnv::readFile(CurrentUser->ListIni);
        // Each of the 300 records brings a new item for two lists, so a merge that ran in spite of
        // the cancel would show in list.ini.
        QList<QByteArray> lines{f.Gbk(kHeading)};
        for (int i = 0; i < 300; ++i)
            lines << f.Gbk(QStringLiteral("2009-12-05;支出;饮食;夜宵%1;-25.5;现金;新人%1;无").arg(i));
        f.OpenFile(f.File(lines));
        int slices = 0;
        // The number of the last slice is kept, so the test can see whether the import went on
        // after the cancel.
        ProgressRun::SetTestHook([&](int slice, QDialog &window) {
            slices = slice;
            QCOMPARE(window.objectName(), QStringLiteral("dlgImportProgress"));
            if (slice == 1) {
                window.show();
                TestEnv::Shot(&window, "setup-import-progress");
                window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            }
        });
        AppMain->NeedReload = false;
        f.Import();
        ProgressRun::SetTestHook(nullptr);
        // No further slice may follow the one in which cancel was pressed.
        QCOMPARE(slices, 1);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入已取消，没有导入任何数据。")});
        QCOMPARE(f.Stored(), before);
        QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), listBefore);
        QVERIFY(!AppMain->NeedReload);
        QVERIFY(!frmDbMain->dbImport->isOpen());
        QVERIFY(f.w->btnImport->isEnabled());
        // Nothing may be left pending for the user's folder, as a cancelled import has no
        // unfinished work to take up later.
        QVERIFY(TIntent::Pending(CurrentUser->UserDir).isEmpty());
        // The same file imports whole afterwards.
        f.Import();
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入完成。")});
        // Import ran again without the file being opened again, so a cancel must leave the opened
        // file ready. The total is the one earlier row plus 300.
        QCOMPARE(f.Count(), before.size() + 300);
    }

    // The ledger's indexes made again after the rows are a stage of the progress window of its
    // own, which the window goes on handling its events through and which "取消" stops like any
    // other: the ledger, its indexes and the lists stay as they were.
    void theIndexStageIsSaidAndCanBeCancelled()
    {
        TImportFixture f;
        f.AddRow(QStringLiteral("2026-03-01"), QStringLiteral("支出"), 10);
        const QStringList before = f.Stored();
        // The sql text is compared as well as the name, so an index made again with another
        // definition would be noticed. Sorting by name keeps the order of creation out of the
        // comparison.
        const QString indexSql =
            QStringLiteral("select name, sql from sqlite_master where type = 'index' order by name");
        const QStringList indexes = TImportFixture::RowTexts(MoneyShouZhi, indexSql);
        // Makes sure that there are indexes to lose; two empty lists would compare equal and prove
        // nothing.
        QVERIFY(indexes.size() >= 6);
        const QByteArray listBefore = TestEnv::readFile(CurrentUser->ListIni);
        QList<QByteArray> lines{f.Gbk(kHeading)};
        for (int i = 0; i < 300; ++i)
            lines << f.Gbk(QStringLiteral("2009-12-05;支出;饮食;夜宵%1;-25.5;现金;新人%1;无").arg(i));
        f.OpenFile(f.File(lines));
        QStringList labels;
        ProgressRun::SetTestHook([&](int, QDialog &window) {
            const QString label = window.findChild<QLabel *>(QStringLiteral("lblProgress"))->text();
            // The hook is called many times within a stage, so a label is noted only when it
            // changes. What remains is the order of the stages.
            if (labels.isEmpty() || labels.last() != label)
                labels << label;
            if (label == QStringLiteral("正在重建索引……")) {
                // A timer's turn comes while the stage goes on.
                bool handled = false;
                QTimer::singleShot(0, &window, [&handled] { handled = true; });
                // QTRY_VERIFY runs the event loop until the timer has fired. The check therefore
                // fails if the timer cannot get its turn while the stage is open.
                QTRY_VERIFY(handled);
                window.show();
                TestEnv::Shot(&window, "setup-import-indexes");
                window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            }
        });
        f.Import();
        ProgressRun::SetTestHook(nullptr);
        // The cancel comes in the second stage, after the stage that inserts the rows. The
        // comparisons below thus show that rows already inserted are taken back together with the
        // index changes.
        QCOMPARE(labels, (QStringList{QStringLiteral("正在导入数据……"), QStringLiteral("正在重建索引……")}));
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入已取消，没有导入任何数据。")});
        QCOMPARE(f.Stored(), before);
        QCOMPARE(TImportFixture::RowTexts(MoneyShouZhi, indexSql), indexes);
        QCOMPARE(TestEnv::readFile(CurrentUser->ListIni), listBefore);
        QVERIFY(!frmDbMain->dbImport->isOpen());
    }

    // The import reads the file when it runs: a file changed since it was opened is opened again.
    void aFileChangedSinceItWasOpenedIsRefused()
    {
        TImportFixture f;
        const QString path =
            f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无"))});
        f.OpenFile(path);
        // The file grows by one record behind the window's back. The preview still shows the old
        // content, and importing now would store a record the user has not seen.
        QVERIFY(TestEnv::writeFile(
            path, TestEnv::readFile(path) + f.Gbk(QStringLiteral("2009-12-06;支出;饮食;晚餐;5;现金;全家;无\r\n"))));
        QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
        f.Import();
        QCOMPARE(Msg::shownTexts(),
                 QStringList{QStringLiteral("文件“%1”在打开之后被修改过，请重新打开文件后再导入。").arg(path)});
        QCOMPARE(f.Count(), 0);
        // Opening the file again accepts its new state, and the import then takes both records.
        f.OpenFile(path);
        f.Import();
        QCOMPARE(f.Count(), 2);
    }

    // A long file: the preview shows its first lines, the import takes all of them.
    void aLongFileIsPreviewedInPart()
    {
        TImportFixture f;
        QList<QByteArray> lines{f.Gbk(kHeading)};
        for (int i = 0; i < 2500; ++i)
            lines << f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;%1;现金;全家;无").arg(i + 1));
        f.OpenFile(f.File(lines));
        const QStringList preview = f.Preview();
        // A thousand lines of the file and one closing entry that begins with …… to say that more
        // follows.
        QCOMPARE(preview.size(), 1001);
        // Entry 0 is the heading, so entry 999 is record 999, whose amount is also 999: the
        // preview takes the lines in order from the start.
        QCOMPARE(preview.at(999), QStringLiteral("2009-12-05;支出;饮食;午餐;999;现金;全家;无"));
        QVERIFY(preview.last().startsWith(QStringLiteral("……")));
        f.Import();
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("数据导入完成。")});
        QCOMPARE(f.Count(), 2500);
    }

    // While the import runs: its buttons are disabled and the window cannot be closed.
    void theWindowWaitsForARunningImport()
    {
        TImportFixture f;
        // The window has to be visible first, or the checks that it refuses to close would have
        // nothing to show.
        f.w->show();
        f.OpenFile(f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无"))}));
        bool checked = false;
        // The timer is set before the import and fires when the import lets events through, so the
        // body sees the window in the middle of a run.
        QTimer::singleShot(0, f.w, [&] {
            // Set before the checks, because a failed QVERIFY leaves the lambda at once. If the
            // import handled no events, this would still be false after it.
            checked = true;
            QVERIFY(f.w->Importing());
            QVERIFY(!f.w->btnImport->isEnabled());
            QVERIFY(!f.w->btnOpenCSV->isEnabled());
            QVERIFY(!f.w->btnClose->isEnabled());
            // The import's own tab stays enabled so its progress can be read; the other tabs are
            // locked until the import ends.
            for (int i = 0; i < f.w->pageSetup->count(); ++i)
                QCOMPARE(f.w->pageSetup->isTabEnabled(i), f.w->pageSetup->widget(i) == f.w->tabImport);
            f.w->close();
            QVERIFY(f.w->isVisible());
            // Escape is another way to close a dialog and has to be refused like close().
            QTest::keyClick(f.w, Qt::Key_Escape);
            QVERIFY(f.w->isVisible());
        });
        f.Import();
        QVERIFY(checked);
        QVERIFY(!f.w->Importing());
        QVERIFY(f.w->btnImport->isEnabled());
        QVERIFY(f.w->btnClose->isEnabled());
        for (int i = 0; i < f.w->pageSetup->count(); ++i)
            QVERIFY(f.w->pageSetup->isTabEnabled(i));
        QCOMPARE(f.Count(), 1);
        // The same call that was refused during the import works now, so the lock has been lifted
        // with the rest.
        f.w->close();
        QVERIFY(!f.w->isVisible());
    }

    void unreadableFileLeavesThePreview()
    {
        TImportFixture f;
        f.OpenFile(f.File({f.Gbk(kHeading), f.Gbk(QStringLiteral("2009-12-05;支出;饮食;午餐;-25.5;现金;全家;无"))}));
        // A file that was opened properly comes first, since the test is about what a later
        // failure leaves of it.
        const QString first = AppMain->CsvFileName;
        Msg::clearShown();
        f.OpenFile(QStringLiteral("/nonexistent/ledger.csv"));
        QCOMPARE(Msg::shownMessages().size(), 1);
        QVERIFY(Msg::shownTexts().first().contains(QStringLiteral("/nonexistent/ledger.csv")));
        // The heading and the record of the first file are still there: the preview may be
        // replaced only once the new file could be read. The remembered path stays with it, so the
        // two keep matching.
        QCOMPARE(f.Preview().size(), 2);
        QCOMPARE(AppMain->CsvFileName, first);
        // Cancelling the dialog changes nothing either.
        f.OpenFile(QString());
        QCOMPARE(f.Preview().size(), 2);
        // The next opening of the window clears the import.
        f.w->PrepareShow();
        QVERIFY(f.Preview().isEmpty());
        QVERIFY(f.w->btnImport->isHidden());
    }

    void theLinkOpensOnlyAConfiguredWebAddress()
    {
        TImportFixture f;
        Shell::clearOpened();
        // No address has been configured yet, so the click must open nothing.
        f.w->lblQuillstone20ImportClick();
        QVERIFY(Shell::openedUrls().isEmpty());
        // An address that is configured but is not a web address is refused as well. PrepareShow
        // follows each change of the ini file, so the window works from the new value.
        WriteIniString(AppMain->MainIni, QStringLiteral("Vendor"), QStringLiteral("ImportHelpUrl"),
                       QStringLiteral("file:///etc/passwd"));
        f.w->PrepareShow();
        f.w->lblQuillstone20ImportClick();
        QVERIFY(Shell::openedUrls().isEmpty());
        WriteIniString(AppMain->MainIni, QStringLiteral("Vendor"), QStringLiteral("ImportHelpUrl"),
                       QStringLiteral("http://127.0.0.1/import20"));
        f.w->PrepareShow();
        f.w->lblQuillstone20ImportClick();
        // The record of opened addresses was cleared only at the start, so a single entry here
        // also shows that the two earlier clicks opened nothing.
        QCOMPARE(Shell::openedUrls(), QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/import20"))});
    }
};

// The test class is declared in a source file and uses Q_OBJECT, so the moc output included below
// is needed for it to link.
MOJUE_TEST_MAIN(TestSetupImport)
#include "tst_setupimport.moc"
