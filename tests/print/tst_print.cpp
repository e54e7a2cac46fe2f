// Print, preview and the ledger's CSV export: the grid report drawn into PDF files read back with
// pdftotext, and exported files compared with reference files.
#include "TestMain.h"

#include "TLedgerFixture.h"
#include "pages/TMAKPage.h"
#include "platform/FileDialogs.h"
#include "platform/FormatFloat.h"
#include "platform/GbkCodec.h"
#include "platform/Modal.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "platform/ValueText.h"
#include "reports/TCsvExport.h"
#include "reports/TGridReport.h"
#include "reports/TPrintFaces.h"
#include "reports/TPrintPreview.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/Tools.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSpinBox>
#include <QStyle>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The text of a PDF file as pdftotext reads it: the characters each glyph is mapped back to.
QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The fonts a PDF file names (pdffonts), one line each.
QString PdfFonts(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdffonts failed");
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PageCount(const QString &text)
{
    return int(text.count(QStringLiteral("页：")));
}

// The ledger of December 2010 with a row outside it, shown as this month's view.
void FillLedger(TLedgerFixture &f)
{
    TLedgerFixture::Today(QDate(2010, 12, 13));
    f.AddRow(QStringLiteral("2010-12-05"), QStringLiteral("收入"), 80, QStringLiteral("奖金"), QStringLiteral("工资"));
    f.AddRow(QStringLiteral("2010-12-01"), QStringLiteral("支出"), 1234.5, QStringLiteral("买了\"好\"书, 两本"),
             QStringLiteral("书报"));
    f.AddRow(QStringLiteral("2010-11-30"), QStringLiteral("支出"), 9, QStringLiteral("上月"));
    QVERIFY(f.main->RunAction(QStringLiteral("actShouZhiQueryThisMonth")));
    QCOMPARE(f.page->grdShouZhi->model()->rowCount(), 2);
}

struct RunnerReset {
    ~RunnerReset() { Modal::SetTestRunner(nullptr); }
};

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printCommandPrintsTheLedgerAsShown()
    {
        TLedgerFixture f;
        FillLedger(f);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("ledger.pdf"));
        RunnerReset reset;
        QStringList seen;
        Modal::SetTestRunner([&](QDialog &dialog) {
            seen << dialog.objectName();
            auto *setup = qobject_cast<QPrintDialog *>(&dialog);
            if (!setup)
                return int(QDialog::Rejected);
            setup->printer()->setOutputFormat(QPrinter::PdfFormat);
            setup->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        // The command hides the ledger's floating date-range panel first.
        f.page->panShouZhiDateRange->show();
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrint")));
        QVERIFY(f.page->panShouZhiDateRange->isHidden());
        QCOMPARE(seen, QStringList{QStringLiteral("dlgPrint")});
        const QString text = PdfText(pdf);
        if (const QString dir = qEnvironmentVariable("MOJUE_SCREENSHOT_DIR"); !dir.isEmpty())
            QFile::copy(pdf, dir + QStringLiteral("/ledger-print.pdf"));
        QVERIFY2(text.contains(QStringLiteral("墨蕨账簿-收支")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("打印时间：2010-12-13 10:00:00")));
        QCOMPARE(PageCount(text), 1);
        QVERIFY(text.contains(QStringLiteral("页：1")));
        for (const char *shown : {"日期", "金额", "说明", "2010-12-01", "1,234.50", "80.00", "工资"})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
        // The ledger's totals line after its last row: "合计" and the status bar's figures.
        QCOMPARE(int(text.count(QStringLiteral("合计"))), 1);
        QVERIFY(text.indexOf(QStringLiteral("2010-12-05")) < text.indexOf(QStringLiteral("合计")));
        for (const char *shown : {"收入: 80.00", "支出: 1,234.50", "余额: -1,154.50"})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
        // Only the rows on show, in the order shown.
        QVERIFY(!text.contains(QStringLiteral("2010-11-30")));
        QVERIFY(text.indexOf(QStringLiteral("2010-12-01")) < text.indexOf(QStringLiteral("2010-12-05")));

        // Declining the print set-up prints nothing.
        QFile::remove(pdf);
        Modal::SetTestRunner([](QDialog &) { return int(QDialog::Rejected); });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrint")));
        QVERIFY(!QFile::exists(pdf));
    }

    // The totals line of the ledger names every figure it prints: income, expense and balance of
    // the rows printed. The amount column mixes income and expense, so no sum of it is printed
    // (80 + 1,234.50 would mean nothing). With no shown column after the amounts, the figures
    // stand under the amounts.
    void theLedgerTotalsMeanWhatTheySay_data()
    {
        QTest::addColumn<bool>("amountsLast");
        QTest::newRow("columns after the amounts") << false;
        QTest::newRow("the amounts last") << true;
    }
    void theLedgerTotalsMeanWhatTheySay()
    {
        QFETCH(bool, amountsLast);
        TLedgerFixture f;
        FillLedger(f);
        TDBGrid *grid = f.page->grdShouZhi;
        if (amountsLast) {
            const QList<int> order = grid->displayOrder();
            for (qsizetype i = order.indexOf(grid->fieldColumn(QStringLiteral("money"))) + 1; i < order.size(); ++i)
                grid->setColumnHidden(order.at(i), true);
        }
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("totals.pdf")));
        f.main->gridReport->SetUpPrinter(&printer);
        QCOMPARE(f.main->gridReport->print(&printer, grid, f.main->windowTitle()), 1);
        const QString text = PdfText(printer.outputFileName());
        QString totals;
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("合计")))
                totals += line;
        QVERIFY2(!totals.isEmpty(), qPrintable(text));
        for (const char *figure : {"收入: 80.00", "支出: 1,234.50", "余额: -1,154.50"})
            QVERIFY2(totals.contains(QString::fromUtf8(figure)), qPrintable(totals));
        // Nothing else: no unnamed number beside them.
        QString rest = totals;
        for (const char *named : {"合计", "收入: 80.00", "支出: 1,234.50", "余额: -1,154.50"})
            rest.remove(QString::fromUtf8(named));
        QVERIFY2(rest.trimmed().isEmpty(), qPrintable(totals));
        QVERIFY(!totals.contains(QStringLiteral("1,314.50")));
    }

    void longListsRunOverPages()
    {
        TLedgerFixture f;
        TLedgerFixture::Today(QDate(2010, 12, 13));
        for (int i = 0; i < 150; ++i)
            f.AddRow(QStringLiteral("2010-12-01"), QStringLiteral("支出"), i + 1, QStringLiteral("第%1笔").arg(i + 1));
        f.Open();
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        f.main->gridReport->SetUpPrinter(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("long.pdf")));
        const int pages = f.main->gridReport->print(&printer, f.page->grdShouZhi, QStringLiteral("标题"));
        QVERIFY(pages >= 3);
        const QString text = PdfText(printer.outputFileName());
        QCOMPARE(PageCount(text), pages);
        QCOMPARE(int(text.count(QStringLiteral("标题"))), pages);
        QVERIFY(text.contains(QStringLiteral("页：%1").arg(pages)));
        // Every row is printed once, and the headings on every page.
        QCOMPARE(int(text.count(QStringLiteral("2010-12-01"))), 150);
        QCOMPARE(int(text.count(QStringLiteral("日期"))), pages);
        QVERIFY(text.contains(QStringLiteral("第150笔")));
        // The totals line once, after the last row (1 + 2 + ... + 150).
        QCOMPARE(int(text.count(QStringLiteral("合计"))), 1);
        QVERIFY(text.indexOf(QStringLiteral("第150笔")) < text.indexOf(QStringLiteral("合计")));
        QVERIFY(text.contains(QStringLiteral("11,325.00")));
    }

    void previewShowsTheYearlyAnalysis()
    {
        TLedgerFixture f;
        TLedgerFixture::Today(QDate(2012, 6, 15));
        f.AddRow(QStringLiteral("2012-03-01"), QStringLiteral("支出"), 12.5);
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncMAK")));
        RunnerReset reset;
        QStringList seen;
        int pages = 0;
        Modal::SetTestRunner([&](QDialog &dialog) {
            seen << dialog.objectName() + QLatin1Char('|') + dialog.windowTitle();
            if (auto *preview = qobject_cast<TPrintPreview *>(&dialog)) {
                dialog.resize(900, 700);
                TestEnv::Shot(&dialog, "mak-preview-dialog");
                // The preview draws through the same routine: print its pages into a file.
                QTemporaryDir out;
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(out.filePath(QStringLiteral("preview.pdf")));
                Q_EMIT preview->paintRequested(&printer);
                if (const QString dir = qEnvironmentVariable("MOJUE_SCREENSHOT_DIR"); !dir.isEmpty())
                    QFile::copy(printer.outputFileName(), dir + QStringLiteral("/mak-preview.pdf"));
                const QString text = PdfText(printer.outputFileName());
                pages = PageCount(text);
                if (!text.contains(QStringLiteral("小计")) || !text.contains(QStringLiteral("12.50"))
                    || !text.contains(QStringLiteral("合计")))
                    pages = -1;
            }
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        QCOMPARE(seen, QStringList{QStringLiteral("dlgPrintPreview|墨蕨账簿-支出年度分析")});
        QCOMPARE(pages, 1);

        // A module without a grid (the news page) previews nothing.
        seen.clear();
        AppMain->CurrentModule = mdRss;
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrint")));
        QVERIFY(seen.isEmpty());
    }

    void previewOfEveryPage_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("totals"); // the totals line's texts, in order; empty: none
        const QStringList none;
        QTest::newRow("ledger") << "actFuncShouZhi"
                                << "墨蕨账簿-收支"
                                << "1,234.50"
                                << QStringList{"合计", "收入: 80.00    支出: 1,234.50    余额: -1,154.50"};
        QTest::newRow("statistics") << "actFuncSZKind"
                                    << "墨蕨账簿-按照日期-支出归类"
                                    << "1,234.50" << none;
        QTest::newRow("yearly analysis") << "actFuncMAK"
                                         << "墨蕨账簿-支出年度分析"
                                         << "小计" << none;
        QTest::newRow("transfers") << "actFuncTrans"
                                   << "墨蕨账簿-转账"
                                   << "转出" << none;
        QTest::newRow("budgets") << "actFuncBudget"
                                 << "墨蕨账簿-预算"
                                 << "预算金额" << none;
        QTest::newRow("goods prices") << "actFuncPrice"
                                      << "墨蕨账簿-物品单价"
                                      << "物品名称" << none;
    }
    void previewOfEveryPage()
    {
        QFETCH(QString, opener);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(QStringList, totals);
        TLedgerFixture f;
        FillLedger(f);
        QVERIFY(f.main->RunAction(opener));
        QCOMPARE(f.main->windowTitle(), caption);
        RunnerReset reset;
        QString text;
        QStringList laidOut;
        Modal::SetTestRunner([&](QDialog &dialog) {
            if (auto *preview = qobject_cast<TPrintPreview *>(&dialog)) {
                for (const QString &t : preview->layout().totals)
                    if (!t.isEmpty())
                        laidOut << t;
                QTemporaryDir out;
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(out.filePath(QStringLiteral("page.pdf")));
                Q_EMIT preview->paintRequested(&printer);
                text = PdfText(printer.outputFileName());
            }
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        QVERIFY2(text.contains(caption), qPrintable(text));
        QVERIFY2(text.contains(shown), qPrintable(text));
        QCOMPARE(PageCount(text), 1);
        // Only the ledger's grid prints a totals line; on paper as in the preview.
        QCOMPARE(laidOut, totals);
        for (const QString &t : totals)
            for (const QString &piece : t.split(QStringLiteral("    ")))
                QVERIFY2(text.contains(piece), qPrintable(piece + QLatin1Char('\n') + text));
    }

    // A long export tells its progress a block of rows at a time and can be stopped: then no
    // file is written. Whole, the file holds the grid's text as shown.
    // The preview draws only the pages in sight: a long ledger opens at once on its first page,
    // and another page is drawn when it is shown. Printed, the report has every page.
    void previewDrawsThePagesInSight()
    {
        TLedgerFixture f;
        {
            TTransaction tx(MoneyShouZhi->Conn);
            for (int i = 0; i < 1000; ++i)
                f.AddRow(QStringLiteral("2010-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), "支出", i,
                         QStringLiteral("说明%1").arg(i));
            tx.commit();
        }
        f.Open();
        RunnerReset reset;
        int pages = 0, drawnAtFirst = 0, drawnAfter = 0, printed = 0;
        QString lastPage;
        Modal::SetTestRunner([&](QDialog &dialog) {
            auto *preview = qobject_cast<TPrintPreview *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            dialog.resize(900, 700);
            QCoreApplication::processEvents();
            preview->pages()->viewport()->repaint();
            pages = preview->pageCount();
            drawnAtFirst = preview->pages()->pagesDrawn();
            preview->findChild<QAction *>(QStringLiteral("actPreviewLast"))->trigger();
            preview->pages()->viewport()->repaint();
            drawnAfter = preview->pages()->pagesDrawn();
            lastPage = preview->findChild<QSpinBox *>(QStringLiteral("spinPreviewPage"))->text();
            TestEnv::Shot(&dialog, "ledger-preview-last-page");
            QTemporaryDir out;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("all.pdf")));
            TGridReport().SetUpPrinter(&printer); // the preview's paper and margins
            Q_EMIT preview->paintRequested(&printer);
            printed = PageCount(PdfText(printer.outputFileName()));
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        QVERIFY2(pages > 20, qPrintable(QString::number(pages)));
        // A page or two in sight, each drawn once or twice (showing, then the repaint above).
        QVERIFY2(drawnAtFirst >= 1 && drawnAtFirst <= 4, qPrintable(QString::number(drawnAtFirst)));
        QVERIFY2(drawnAfter > drawnAtFirst && drawnAfter <= drawnAtFirst + 3, qPrintable(QString::number(drawnAfter)));
        QCOMPARE(lastPage, QString::number(pages));
        QCOMPARE(printed, pages);
    }

    // A large ledger previewed while its rows are still being read: the report is laid out at
    // once, nothing on the window's thread passes over the whole ledger (no statement reads the
    // table whole, and its pages are not read one after another there), and every page is drawn
    // as the preview of a fresh full reading draws it: the same rows in the same order, the same
    // widths, the same page count.
    void previewWhileTheRowsAreStillArriving()
    {
        const int readAbove = TMoney::PendingReadAbove;
        TMoney::PendingReadAbove = 500;
        QSemaphore begin; // the reading of the whole rows begins once the test lets it
        TPendingRows::SetBeforeReadingHook([&begin] { begin.tryAcquire(1, 30000); });
        auto restore = qScopeGuard([&] {
            begin.release(100);
            TPendingRows::SetBeforeReadingHook({});
            TSqlConnection::SetStatementHook({});
            TMoney::PendingReadAbove = readAbove;
        });
        TLedgerFixture f;
        const auto letGo = qScopeGuard([&begin] { begin.release(100); }); // before the ledger closes
        TLedgerFixture::Today(QDate(2010, 12, 13));
        constexpr int kRows = 3000;
        // Column widths from a sample spread over the whole ledger (one row in ten).
        f.main->gridReport->SampleRows = kRows / 10;
        {
            const QStringList kinds{QStringLiteral("餐饮"), QStringLiteral("交通"), QStringLiteral("书报"),
                                    QStringLiteral("工资")};
            TTransaction tx(MoneyShouZhi->Conn);
            for (int i = 0; i < kRows; ++i)
                f.AddRow(QDate(2009, 1, 1).addDays(i / 20).toString(Qt::ISODate),
                         i % 7 == 0 ? QStringLiteral("收入") : QStringLiteral("支出"), (i * 7919 % 1000003) / 100.0,
                         QStringLiteral("说明").repeated(1 + i * 31 % 9) + QString::number(i), kinds.at(i % 4));
            tx.commit();
        }

        struct Seen {
            TReportLayout layout;
            QList<QByteArray> pages; // the first, a middle and the last page as drawn, recorded
            QStringList rows;        // the texts of every row in the order shown
        };
        auto preview = [&f](Seen &seen, const std::function<void(TPrintPreview &)> &first) {
            RunnerReset reset;
            Modal::SetTestRunner([&](QDialog &dialog) {
                auto *p = qobject_cast<TPrintPreview *>(&dialog);
                if (!p)
                    return int(QDialog::Rejected);
                dialog.resize(900, 700);
                QCoreApplication::processEvents();
                p->pages()->viewport()->repaint();
                if (first)
                    first(*p);
                seen.layout = p->layout();
                for (int page : {0, p->pageCount() / 2, p->pageCount() - 1}) {
                    QPicture picture;
                    QPainter painter(&picture);
                    p->drawPage(painter, page);
                    painter.end();
                    seen.pages << QByteArray(picture.data(), int(picture.size()));
                }
                const QAbstractItemModel *shown = f.page->grdShouZhi->model();
                for (int r = 0; r < shown->rowCount(); ++r) {
                    QStringList cells;
                    for (const TReportLayout::Column &c : std::as_const(seen.layout.columns))
                        cells << shown->index(r, c.logical).data().toString();
                    seen.rows << cells.join(QLatin1Char('|'));
                }
                return int(QDialog::Rejected);
            });
            QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        };

        // The ledger on show, its rows still being read.
        f.Open();
        TGridModel *model = f.page->grdShouZhi->dataSource();
        TPendingRows *pending = model->pendingRows();
        QVERIFY(pending);
        QVERIFY(pending->readsOnThread());
        QCOMPARE(model->rowCount(), kRows);
        const quint64 pagesBefore = pending->pagesRead();
        QStringList statements;
        TSqlConnection::SetStatementHook([&statements](const QString &sql) { statements << sql; });
        Seen arriving;
        bool stillArriving = false;
        int drawn = 0, rowsPerPage = 0;
        quint64 pagesRead = 0;
        QStringList ran;
        preview(arriving, [&](TPrintPreview &p) {
            // What it took to lay the report out and show its first pages.
            stillArriving = model->pendingRows() == pending && !pending->hasArrived();
            ran = statements;
            pagesRead = pending->pagesRead() - pagesBefore;
            drawn = p.pages()->pagesDrawn();
            rowsPerPage = p.layout().rowsPerPage;
        });
        TSqlConnection::SetStatementHook({});
        QVERIFY(stillArriving);
        QVERIFY(drawn >= 1);
        for (const QString &sql : std::as_const(ran))
            QVERIFY2(!sql.contains(QLatin1String("shouzhi")) || sql.contains(QLatin1String(" where rowid")),
                     qPrintable(sql));
        // The pages read: no more than those of the rows drawn (which follow one another here).
        QVERIFY2(pagesRead <= quint64(drawn * (rowsPerPage / TPendingRows::kPageRows + 2)),
                 qPrintable(QStringLiteral("%1 pages read, %2 drawn").arg(pagesRead).arg(drawn)));
        QCOMPARE(arriving.layout.rows, kRows);
        QVERIFY(arriving.layout.pages > 50);

        // The rows arrive; then the preview of a fresh full reading.
        begin.release(100);
        QTRY_VERIFY_WITH_TIMEOUT(!model->pendingRows(), 30000);
        TMoney::PendingReadAbove = 1 << 30;
        f.Restart();
        f.main->gridReport->SampleRows = kRows / 10;
        QVERIFY(!f.page->grdShouZhi->dataSource()->pendingRows());
        Seen full;
        preview(full, {});
        QCOMPARE(arriving.layout.rows, full.layout.rows);
        QCOMPARE(arriving.layout.rowsPerPage, full.layout.rowsPerPage);
        QCOMPARE(arriving.layout.pages, full.layout.pages);
        QCOMPARE(arriving.layout.totals, full.layout.totals);
        QCOMPARE(arriving.layout.columns.size(), full.layout.columns.size());
        for (qsizetype i = 0; i < full.layout.columns.size(); ++i) {
            QCOMPARE(arriving.layout.columns.at(i).logical, full.layout.columns.at(i).logical);
            QCOMPARE(arriving.layout.columns.at(i).width, full.layout.columns.at(i).width);
        }
        QCOMPARE(arriving.rows, full.rows);
        QCOMPARE(arriving.pages.size(), full.pages.size());
        for (qsizetype page = 0; page < full.pages.size(); ++page)
            QVERIFY2(arriving.pages.at(page) == full.pages.at(page),
                     qPrintable(QStringLiteral("page %1").arg(page + 1)));
    }

    // The rows on show change while the preview is up (another view of the ledger, a fresh
    // reading): the report is laid out again, the page count following, on the page shown where
    // it is still there.
    void previewFollowsTheRowsOnShow()
    {
        TLedgerFixture f;
        TLedgerFixture::Today(QDate(2010, 12, 13));
        {
            TTransaction tx(MoneyShouZhi->Conn);
            for (int i = 0; i < 600; ++i)
                f.AddRow(QStringLiteral("2010-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), "支出", i,
                         QStringLiteral("说明%1").arg(i));
            f.AddRow(QStringLiteral("2010-12-01"), QStringLiteral("支出"), 12.5, QStringLiteral("本月"));
            tx.commit();
        }
        f.Open();
        RunnerReset reset;
        int pagesBefore = 0, pagesAfter = 0, rowsAfter = 0;
        QString total, spin;
        Modal::SetTestRunner([&](QDialog &dialog) {
            auto *preview = qobject_cast<TPrintPreview *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            dialog.resize(900, 700);
            QCoreApplication::processEvents();
            pagesBefore = preview->pageCount();
            preview->findChild<QAction *>(QStringLiteral("actPreviewLast"))->trigger();
            f.main->RunAction(QStringLiteral("actShouZhiQueryThisMonth"));
            QCoreApplication::processEvents();
            pagesAfter = preview->pageCount();
            rowsAfter = preview->layout().rows;
            total = preview->findChild<QLabel *>(QStringLiteral("lblPreviewPages"))->text();
            spin = preview->findChild<QSpinBox *>(QStringLiteral("spinPreviewPage"))->text();
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        QVERIFY2(pagesBefore > 10, qPrintable(QString::number(pagesBefore)));
        QCOMPARE(rowsAfter, 1);
        QCOMPARE(pagesAfter, 1);
        QCOMPARE(total, QStringLiteral(" / 1 "));
        QCOMPARE(spin, QStringLiteral("1"));
    }

    // The preview paints on a dark viewport, whose painter comes with a light pen: the title is
    // still drawn in black on the white page.
    void previewTitleIsDrawnInBlack()
    {
        TLedgerFixture f;
        FillLedger(f);
        RunnerReset reset;
        int darkInTitle = -1;
        Modal::SetTestRunner([&](QDialog &dialog) {
            auto *preview = qobject_cast<TPrintPreview *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            const TReportLayout &l = preview->layout();
            QImage page(int(l.pageWidth), int(l.titleHeight), QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.setPen(
                preview->pages()->viewport()->palette().color(preview->pages()->viewport()->foregroundRole()));
            preview->drawPage(painter, 0);
            painter.end();
            darkInTitle = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    darkInTitle += qGray(page.pixel(x, y)) < 100;
            return int(QDialog::Rejected);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncPrintPreview")));
        QVERIFY2(darkInTitle > 20, qPrintable(QString::number(darkInTitle)));
    }

    // Column widths come from a bounded sample of the rows, the first and the last among them.
    void columnWidthsComeFromASample()
    {
        TLedgerFixture f;
        f.AddRow("2010-05-01", "支出", 1, "短");
        f.AddRow("2010-05-02", "支出", 1, "一段很长很长很长很长很长很长的说明");
        f.AddRow("2010-05-03", "支出", 1, "短");
        f.Open();
        TDBGrid *grid = f.page->grdShouZhi;
        TGridReport report;
        QPrinter printer(QPrinter::HighResolution);
        report.SetUpPrinter(&printer);
        auto noteWidth = [&] {
            for (const TReportLayout::Column &c : report.Layout(&printer, grid).columns)
                if (c.logical == grid->fieldColumn("note"))
                    return c.width;
            return -1.0;
        };
        const double all = noteWidth();
        report.SampleRows = 2;
        QVERIFY2(noteWidth() < all, qPrintable(QStringLiteral("%1 %2").arg(noteWidth()).arg(all)));
        f.AddRow("2010-05-04", "支出", 1, "一段很长很长很长很长很长很长的说明");
        f.Open();
        QCOMPARE(noteWidth(), all); // the last row is in every sample
    }

    // A printed list names its glyphs by the characters shown, in a Simplified Chinese face: the
    // file can be searched for "支出" (no radical stands in for 支, 日, 子, 金, 工, 人, 月, 一, 页).
    void printedTextIsTheCharactersShown()
    {
        TLedgerFixture f;
        FillLedger(f);
        f.AddRow(QStringLiteral("2010-12-06"), QStringLiteral("支出"), 3, QStringLiteral("日子 金工 人月 一页"),
                 QStringLiteral("其他"));
        QVERIFY(f.main->RunAction(QStringLiteral("actShouZhiQueryThisMonth")));
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        f.main->gridReport->SetUpPrinter(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("ledger.pdf")));
        QCOMPARE(f.main->gridReport->print(&printer, f.page->grdShouZhi, f.main->windowTitle()), 1);
        const QString text = PdfText(printer.outputFileName());
        for (const char *shown :
             {"墨蕨账簿-收支", "支出", "收入", "日子 金工 人月 一页", "打印时间：", "页：1", "合计"})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), qPrintable(QString::fromUtf8(shown) + "\n" + text));
        for (const QChar c : text)
            QVERIFY2(!(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
                         && !(c.unicode() >= 0x3190 && c.unicode() <= 0x319F),
                     qPrintable(QStringLiteral("a radical in place of an ideograph: ") + c));
        // The Simplified Chinese faces, not the Japanese ones.
        const QString fonts = PdfFonts(printer.outputFileName());
        QVERIFY2(!fonts.contains(QStringLiteral("jp"), Qt::CaseInsensitive), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("SC")), qPrintable(fonts));

        // The preview lays the pages out in the same faces.
        QPrinter previewPrinter(QPrinter::HighResolution);
        f.main->gridReport->SetUpPrinter(&previewPrinter);
        TPrintPreview preview(f.main->gridReport, f.page->grdShouZhi, f.main->windowTitle(), &previewPrinter);
        for (const QFont &font : {preview.layout().bodyFont, preview.layout().headingFont, preview.layout().titleFont})
            QVERIFY2(QFontInfo(font).family().contains(QStringLiteral(" SC")), qPrintable(QFontInfo(font).family()));
    }

    // A printing face kept in the cache folder is taken only when it is whole and was made from
    // the installed face; a file damaged, cut short, grown, or made from another face (an older
    // release of the font) is made again, and what is kept then is the whole face again.
    void keptPrintingFacesAreTakenOnlyWhenSound_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("taken");
        QTest::newRow("sound") << "" << true;
        QTest::newRow("a byte of the face changed") << "byte" << false;
        QTest::newRow("cut short") << "cut" << false;
        QTest::newRow("bytes added") << "grown" << false;
        QTest::newRow("made from another face") << "identity" << false;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("another file") << "other" << false;
    }
    void keptPrintingFacesAreTakenOnlyWhenSound()
    {
        QFETCH(QString, damage);
        QFETCH(bool, taken);
        const QString path = PrintFaces::CacheFile(false, false);
        QFile::remove(path);
        const PrintFaces::TPrepared made = PrintFaces::Prepare(false, false);
        if (!made.ok)
            QSKIP("no Simplified Chinese face installed");
        QVERIFY(!made.fromCache);
        QCOMPARE(made.path, path);
        const QByteArray kept = TestEnv::readFile(path);
        QVERIFY(kept.size() > 1000000);
        QByteArray changed = kept;
        if (damage == QLatin1String("byte"))
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x40);
        else if (damage == QLatin1String("cut"))
            changed.chop(4096);
        else if (damage == QLatin1String("grown"))
            changed.append(QByteArray(64, '\0'));
        else if (damage == QLatin1String("identity"))
            changed[changed.size() - 40] = char(changed[changed.size() - 40] ^ 0x01);
        else if (damage == QLatin1String("empty"))
            changed.clear();
        else if (damage == QLatin1String("other"))
            changed = TestEnv::readFile(PrintFaces::Prepare(false, true).path);
        if (!damage.isEmpty())
            QVERIFY(TestEnv::writeFile(path, changed));
        const PrintFaces::TPrepared again = PrintFaces::Prepare(false, false);
        QVERIFY(again.ok);
        QCOMPARE(again.fromCache, taken);
        QCOMPARE(again.path, path);
        QVERIFY(TestEnv::readFile(path) == kept);
    }

    // The printing faces the build makes into the program folder are taken as they are, the
    // user's cache left alone, so that the first preview of a first run makes nothing. A file
    // there damaged, cut short, grown, made from another face, or missing, is passed over: the
    // face is then made and kept in the cache folder as before, the program folder's file left
    // as it was.
    void printingFacesOfTheProgramFolderAreTakenOnlyWhenSound_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("taken");
        QTest::newRow("sound") << "" << true;
        QTest::newRow("a byte of the face changed") << "byte" << false;
        QTest::newRow("cut short") << "cut" << false;
        QTest::newRow("bytes added") << "grown" << false;
        QTest::newRow("made from another face") << "identity" << false;
        QTest::newRow("another face's file") << "other" << false;
        QTest::newRow("missing") << "missing" << false;
    }
    void printingFacesOfTheProgramFolderAreTakenOnlyWhenSound()
    {
        QFETCH(QString, damage);
        QFETCH(bool, taken);
        // The faces made once, as the build makes them, and copied into each program folder.
        static QTemporaryDir built;
        static int made = -1;
        QString error;
        if (made < 0)
            made = PrintFaces::MakeInto(built.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (made == 0)
            QSKIP("no Simplified Chinese face installed");
        QCOMPARE(made, 4);
        TestEnv::ProgramFolder program;
        QFile::remove(PrintFaces::CacheFile(false, false));
        QVERIFY(QDir().mkpath(PrintFaces::ProgramFolder()));
        for (const QString &name : QDir(built.path()).entryList(QDir::Files))
            QVERIFY(QFile::copy(built.filePath(name), PrintFaces::ProgramFolder() + QLatin1Char('/') + name));
        const QString path = PrintFaces::ProgramFile(false, false);
        QVERIFY(path.startsWith(program.path()));
        QVERIFY(!QFileInfo::exists(PrintFaces::CacheFile(false, false)));
        // Readable by every user of an installed program folder.
        QVERIFY(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));
        QByteArray changed = TestEnv::readFile(path);
        QVERIFY(changed.size() > 1000000);
        if (damage == QLatin1String("byte"))
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x40);
        else if (damage == QLatin1String("cut"))
            changed.chop(4096);
        else if (damage == QLatin1String("grown"))
            changed.append(QByteArray(64, '\0'));
        else if (damage == QLatin1String("identity"))
            changed[changed.size() - 40] = char(changed[changed.size() - 40] ^ 0x01);
        else if (damage == QLatin1String("other"))
            changed = TestEnv::readFile(PrintFaces::ProgramFile(false, true));
        if (damage == QLatin1String("missing"))
            QVERIFY(QFile::remove(path));
        else if (!damage.isEmpty())
            QVERIFY(TestEnv::writeFile(path, changed));

        const PrintFaces::TPrepared prepared = PrintFaces::Prepare(false, false);
        QVERIFY(prepared.ok);
        QCOMPARE(prepared.fromProgram, taken);
        QCOMPARE(prepared.fromCache, false);
        QCOMPARE(prepared.path, taken ? path : PrintFaces::CacheFile(false, false));
        QCOMPARE(QFileInfo::exists(PrintFaces::CacheFile(false, false)), !taken);
        if (damage == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(path));
        else
            QVERIFY(TestEnv::readFile(path) == changed || damage.isEmpty());
        // The faces made again into the folder: only the one that was not sound is written.
        const QDateTime boldWritten = QFileInfo(PrintFaces::ProgramFile(false, true)).lastModified();
        QCOMPARE(PrintFaces::MakeInto(PrintFaces::ProgramFolder(), &error), 4);
        QCOMPARE(QFileInfo(PrintFaces::ProgramFile(false, true)).lastModified(), boldWritten);
        QVERIFY(PrintFaces::Prepare(false, false).fromProgram);
    }

    // The build's program folder holds every printing face, made from the installed faces.
    void theBuildMakesThePrintingFaces()
    {
        if (!PrintFaces::Prepare(false, false).ok)
            QSKIP("no Simplified Chinese face installed");
        const QByteArray old = qgetenv("MOJUE_APP_DIR");
        qputenv("MOJUE_APP_DIR", MOJUE_LAYOUT_DIR);
        for (const bool serif : {false, true})
            for (const bool bold : {false, true}) {
                const PrintFaces::TPrepared prepared = PrintFaces::Prepare(serif, bold);
                QVERIFY2(prepared.fromProgram, qPrintable(prepared.path));
                QCOMPARE(prepared.path,
                         QStringLiteral(MOJUE_LAYOUT_DIR "/print-faces/") + QFileInfo(prepared.path).fileName());
            }
        if (old.isNull())
            qunsetenv("MOJUE_APP_DIR");
        else
            qputenv("MOJUE_APP_DIR", old);
    }

    // A column of amounts is as wide as its widest amount needs in the face it is drawn in: on
    // screen, in print and in the preview, 1,234,567.89 is never cut short.
    void amountColumnsAreNeverCut_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("field");
        QTest::newRow("ledger") << "actFuncShouZhi"
                                << "grdShouZhi"
                                << "money";
        QTest::newRow("yearly analysis, December") << "actFuncMAK"
                                                   << "grdMak"
                                                   << "m12";
        QTest::newRow("yearly analysis, total") << "actFuncMAK"
                                                << "grdMak"
                                                << "total";
    }
    void amountColumnsAreNeverCut()
    {
        QFETCH(QString, command);
        QFETCH(QString, gridName);
        QFETCH(QString, field);
        TLedgerFixture f;
        FillLedger(f);
        f.AddRow(QStringLiteral("2010-12-07"), QStringLiteral("支出"), 1234567.89,
                 QStringLiteral("一段很长很长的说明，一段很长很长的说明，一段很长很长的说明，一段很长很长的说明"));
        QVERIFY(f.main->RunAction(QStringLiteral("actShouZhiQueryThisMonth")));
        QVERIFY(f.main->RunAction(command));
        auto *grid = f.main->findChild<TDBGrid *>(gridName);
        QVERIFY(grid);
        const int column = grid->fieldColumn(field);
        QVERIFY(column >= 0);
        // The column's longest text: the large amount, or a total of it.
        QString amount;
        for (const QString &text : TLedgerFixture::ShownColumn(grid, field))
            if (text.size() > amount.size())
                amount = text;
        QVERIFY2(amount.startsWith(QStringLiteral("1,23")) && amount.size() == 12, qPrintable(amount));
        // On screen: the text fits inside the cell's margins, as the cells are painted.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        QVERIFY2(QFontMetricsF(grid->font()).horizontalAdvance(amount) <= grid->columnWidth(column) - 2 * margin,
                 qPrintable(QString::number(grid->columnWidth(column))));

        // In the preview's layout and in print.
        QPrinter printer(QPrinter::HighResolution);
        f.main->gridReport->SetUpPrinter(&printer);
        const TReportLayout layout = f.main->gridReport->Layout(&printer, grid);
        double width = 0;
        for (const TReportLayout::Column &c : layout.columns)
            if (c.logical == column)
                width = c.width;
        QVERIFY2(QFontMetricsF(layout.bodyFont).horizontalAdvance(amount) <= width - 6,
                 qPrintable(QString::number(width)));
        QTemporaryDir out;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("amounts.pdf")));
        QVERIFY(f.main->gridReport->print(&printer, grid, f.main->windowTitle()) > 0);
        const QString text = PdfText(printer.outputFileName());
        QVERIFY2(text.contains(amount), qPrintable(text));
        QVERIFY(!text.contains(amount.left(amount.size() - 3) + QChar(0x2026)));
        TestEnv::Shot(f.main.get(), "amount-column");
    }

    // Every printed grid has the report's context menu: "Preview...", "Print..." and "Export..."
    // preview, print and export that grid, titled with the window's caption.
    void gridContextMenu_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("exportName");
        QTest::addColumn<QString>("exported");
        QTest::newRow("ledger") << "actFuncShouZhi"
                                << "grdShouZhi"
                                << "shouzhi_101213"
                                << "收支数据导出成功。";
        QTest::newRow("statistics") << "actFuncSZKind"
                                    << "grdSZKind"
                                    << "按照日期-支出归类_101213"
                                    << "数据导出成功。";
        QTest::newRow("yearly analysis") << "actFuncMAK"
                                         << "grdMak"
                                         << "支出年度分析_101213"
                                         << "数据导出成功。";
        QTest::newRow("transfers") << "actFuncTrans"
                                   << "grdTrans"
                                   << "转账_101213"
                                   << "数据导出成功。";
        QTest::newRow("budgets") << "actFuncBudget"
                                 << "grdBudget"
                                 << "预算_101213"
                                 << "数据导出成功。";
        QTest::newRow("prices") << "actFuncPrice"
                                << "grdPrice"
                                << "物品单价_101213"
                                << "数据导出成功。";
    }
    void gridContextMenu()
    {
        QFETCH(QString, command);
        QFETCH(QString, gridName);
        QFETCH(QString, exportName);
        QFETCH(QString, exported);
        TLedgerFixture f;
        FillLedger(f);
        QVERIFY(f.main->RunAction(command));
        auto *grid = f.main->findChild<TDBGrid *>(gridName);
        QVERIFY(grid);
        const QString title = f.main->windowTitle();
        auto openMenu = [&]() -> QMenu * {
            const QPoint at(10, 10);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(grid->viewport(), &event);
            QMenu *menu = grid->findChild<QMenu *>(QStringLiteral("mnuGridReport"));
            return menu && menu->isVisible() ? menu : nullptr;
        };
        auto trigger = [&](const char *name) {
            QMenu *menu = openMenu();
            [&] { QVERIFY(menu); }();
            if (!menu)
                return;
            QAction *action = menu->findChild<QAction *>(QString::fromLatin1(name));
            [&] { QVERIFY(action); }();
            if (action)
                action->trigger();
            menu->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"Preview...", "Print...", "Export..."}));
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        RunnerReset reset;
        QStringList seen;
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("menu.pdf"));
        int previewRows = -1;
        QString previewTitle;
        Modal::SetTestRunner([&](QDialog &dialog) {
            seen << dialog.objectName();
            if (auto *preview = qobject_cast<TPrintPreview *>(&dialog)) {
                previewRows = preview->layout().rows;
                previewTitle = preview->windowTitle();
                return int(QDialog::Rejected);
            }
            if (auto *setup = qobject_cast<QPrintDialog *>(&dialog)) {
                setup->printer()->setOutputFormat(QPrinter::PdfFormat);
                setup->printer()->setOutputFileName(pdf);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        trigger("actGridPreview");
        QCOMPARE(seen, QStringList{QStringLiteral("dlgPrintPreview")});
        QCOMPARE(previewRows, grid->model()->rowCount());
        QCOMPARE(previewTitle, title);
        seen.clear();
        trigger("actGridPrint");
        QCOMPARE(seen, QStringList{QStringLiteral("dlgPrint")});
        QVERIFY2(PdfText(pdf).contains(title), qPrintable(PdfText(pdf)));

        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("grid.csv")));
        trigger("actGridExport");
        QCOMPARE(FileDialogs::askedSaves().size(), 1);
        QCOMPARE(FileDialogs::askedSaves().first().fileName, exportName);
        QCOMPARE(Msg::shownTexts(), QStringList{exported});
        QCOMPARE(TestEnv::readFile(out.filePath(QStringLiteral("grid.csv"))), TCsvExport::GridText(grid));
    }

    void csvExportTellsItsProgressAndCanBeStopped()
    {
        TLedgerFixture f;
        {
            TTransaction tx(MoneyShouZhi->Conn);
            for (int i = 0; i < 4500; ++i)
                f.AddRow(QStringLiteral("2010-%1-01").arg(1 + i % 12, 2, 10, QLatin1Char('0')), "支出", i,
                         QStringLiteral("说明%1").arg(i));
            tx.commit();
        }
        f.Open();
        TDBGrid *grid = f.page->grdShouZhi;
        QCOMPARE(grid->model()->rowCount(), 4500);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("ledger.csv"));
        QList<int> told;
        QVERIFY(!TCsvExport::Write(grid, path, [&](int done, int total) {
            told << done;
            return total == 4500 && done < 4000;
        }));
        QCOMPARE(told, (QList<int>{2000, 4000}));
        QVERIFY(!QFile::exists(path));
        told.clear();
        QVERIFY(TCsvExport::Write(grid, path, [&](int done, int) {
            told << done;
            return true;
        }));
        QCOMPARE(told, (QList<int>{2000, 4000, 4500}));
        const QByteArray text = TestEnv::readFile(path);
        QCOMPARE(text, TCsvExport::GridText(grid));
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 4500 + 2); // the headings, the rows, and nothing after the last CR LF
        QCOMPARE(GbkCodec::decode(lines.at(1)),
                 QStringLiteral("\"1\",\"2010-01-01\",\"支出\",\"餐饮\",\"0\",\"现金\",\"\",\"说明0\","
                                "\"本人\",\"\",\"\",\"\",\"0\",\"0\",\"\",\"\",\"\",\"\",\r"));
    }

    void csvExportOfTheMonthView()
    {
        TLedgerFixture f;
        FillLedger(f);
        QTemporaryDir out;
        const QString my = CurrentUser->MyIni;
        // First export: shouzhi_101213 proposed in the program folder, with the default extension
        // "csv", the one filter, and no question before an existing file is replaced.
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("a.csv")));
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        QCOMPARE(FileDialogs::askedDirs(), QStringList{AppMain->AppDir + QStringLiteral("shouzhi_101213")});
        QCOMPARE(FileDialogs::askedSaves().size(), 1);
        const FileDialogs::SaveSetup asked = FileDialogs::askedSaves().first();
        QCOMPARE(asked.directory, AppMain->AppDir);
        QCOMPARE(asked.fileName, QStringLiteral("shouzhi_101213"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(asked.filter, QStringLiteral("csv文件(*.csv)"));
        QVERIFY(!asked.confirmOverwrite);
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("收支数据导出成功。")});
        QVERIFY(Msg::shownMessages().first().onTop);
        QTemporaryDir data;
        const QByteArray expected =
            TestEnv::readFile(TestEnv::copyFixture(QStringLiteral("print/shouzhi_month.csv"), data));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(TestEnv::readFile(out.filePath(QStringLiteral("a.csv"))), expected);
        QCOMPARE(ReadIniString(my, QStringLiteral("Export"), QStringLiteral("ExportPath"), QString()), out.path());

        // The next one starts in that folder; the grid's sort is kept.
        f.page->grdShouZhi->sortByColumn(f.page->grdShouZhi->fieldColumn(QStringLiteral("money")), Qt::DescendingOrder);
        Msg::clearShown();
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("b.csv")));
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        QCOMPARE(FileDialogs::askedDirs(), QStringList{out.filePath(QStringLiteral("shouzhi_101213"))});
        const QList<QByteArray> lines = TestEnv::readFile(out.filePath(QStringLiteral("b.csv"))).split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(GbkCodec::decode(lines.at(1)).contains(QStringLiteral("\"1234.5\",")));

        // A file that cannot be written: the warning, and the folder is not remembered.
        Msg::clearShown();
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("missing/c.csv")));
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        QCOMPARE(Msg::shownTexts(),
                 QStringList{
                     QStringLiteral("数据导出过程中发生错误。\r\n\r\n请检查导出路径是否可以写入，或者和作者联系。")});
        QCOMPARE(ReadIniString(my, QStringLiteral("Export"), QStringLiteral("ExportPath"), QString()), out.path());

        // Cancelled: nothing written, nothing shown.
        Msg::clearShown();
        FileDialogs::installTestResponder(true);
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        QVERIFY(Msg::shownTexts().isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv")}));
    }

    // The file the user chose in the save dialog is written where its links lead, as a save
    // dialog promises; the links stay links, and the folder remembered is the one chosen.
    void csvExportIsWrittenThroughTheLinksTheUserChose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a link to a file") << "file";
        QTest::newRow("a relative link") << "relative";
        QTest::newRow("a link to a link") << "chain";
        QTest::newRow("a link to a file not there yet") << "dangling";
    }
    void csvExportIsWrittenThroughTheLinksTheUserChose()
    {
        QFETCH(QString, how);
        TLedgerFixture f;
        FillLedger(f);
        QTemporaryDir out;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("real.csv"));
        const QString chosen = out.filePath(QStringLiteral("chosen.csv"));
        if (how != QLatin1String("dangling")) {
            QVERIFY(TestEnv::writeFile(target, "older export"));
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        if (how == QLatin1String("relative")) {
            const QByteArray relative = "../" + QFile::encodeName(QFileInfo(elsewhere.path()).fileName()) + "/real.csv";
            QCOMPARE(::symlink(relative.constData(), QFile::encodeName(chosen).constData()), 0);
        } else if (how == QLatin1String("chain")) {
            QVERIFY(QFile::link(target, out.filePath(QStringLiteral("middle.csv"))));
            QVERIFY(QFile::link(out.filePath(QStringLiteral("middle.csv")), chosen));
        } else {
            QVERIFY(QFile::link(target, chosen));
        }
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(chosen);
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("收支数据导出成功。")});
        QTemporaryDir data;
        const QByteArray expected =
            TestEnv::readFile(TestEnv::copyFixture(QStringLiteral("print/shouzhi_month.csv"), data));
        QCOMPARE(TestEnv::readFile(target), expected);
        QVERIFY(QFileInfo(chosen).isSymLink());
        QCOMPARE(TestEnv::readFile(chosen), expected);
        if (how != QLatin1String("dangling"))
            QCOMPARE(QFile::permissions(target),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("real.csv")});
        QCOMPARE(ReadIniString(CurrentUser->MyIni, QStringLiteral("Export"), QStringLiteral("ExportPath"), QString()),
                 out.path());
    }

    // The program folder's disk is full, the export's folder is not: the file is written whole,
    // so the export has succeeded even though my.ini cannot take the folder afterwards. The user
    // is told so apart, and never that the export failed. (The full disk is a child process whose
    // file-size limit lets the small export through and stops the rewrite of the larger my.ini.)
    void csvExportSucceedsWhenTheFolderCannotBeRemembered()
    {
        TLedgerFixture f;
        FillLedger(f);
        QTemporaryDir out;
        QTemporaryDir before;
        const QString my = CurrentUser->MyIni;
        WriteIniString(my, QStringLiteral("Export"), QStringLiteral("ExportPath"), before.path());
        // my.ini well above the limit, the export well below it.
        WriteIniString(my, QStringLiteral("Notes"), QStringLiteral("Long"), QString(2000, QLatin1Char('x')));
        constexpr int kLimit = 1500;
        QVERIFY(QFileInfo(my).size() > kLimit);
        const QByteArray myBefore = TestEnv::readFile(my);
        const QString path = out.filePath(QStringLiteral("a.csv"));
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(path);
        Msg::clearShown();
        const QStringList expected{
            QStringLiteral("收支数据导出成功。"),
            QStringLiteral("导出的文件已经保存好了，只是没能在个人设置中记住这次导出的文件夹，\r\n"
                           "下次导出时请重新选择文件夹。")};
        const int code = TestEnv::runInChild([&]() -> int {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            if (!f.main->RunAction(QStringLiteral("actFuncExportCSV")))
                return 3;
            if (Msg::shownTexts() != expected)
                return 4;
            if (Msg::shownMessages().at(1).icon != Msg::NoIcon)
                return 5;
            return 0;
        });
        QCOMPARE(code, 0);
        QTemporaryDir data;
        QCOMPARE(TestEnv::readFile(path),
                 TestEnv::readFile(TestEnv::copyFixture(QStringLiteral("print/shouzhi_month.csv"), data)));
        QCOMPARE(TestEnv::readFile(my), myBefore); // the folder before, untouched
    }

    // The save dialog itself (a real QFileDialog) adds the extension to a typed name, so the file
    // it replaces without a question is the one written: typing "a" where a.csv exists replaces
    // a.csv and writes no file "a".
    void csvSaveDialogAddsTheExtension_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the proposed name as it stands
        QTest::addColumn<QString>("written");
        QTest::newRow("proposed name") << QString() << "shouzhi_101213.csv";
        QTest::newRow("a, where a.csv exists") << "a"
                                               << "a.csv";
        QTest::newRow("own extension kept") << "b.txt"
                                            << "b.txt";
    }
    void csvSaveDialogAddsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        TLedgerFixture f;
        FillLedger(f);
        QTemporaryDir out;
        WriteIniString(CurrentUser->MyIni, QStringLiteral("Export"), QStringLiteral("ExportPath"), out.path());
        QVERIFY(TestEnv::writeFile(out.filePath(QStringLiteral("a.csv")), "older export"));
        FileDialogs::installTestResponder(false);
        RunnerReset reset;
        QString suffix, proposed, folder;
        QStringList filters;
        bool asksBeforeReplacing = true;
        Modal::SetTestRunner([&](QDialog &dialog) {
            auto *save = qobject_cast<QFileDialog *>(&dialog);
            if (!save)
                return int(QDialog::Rejected);
            suffix = save->defaultSuffix();
            filters = save->nameFilters();
            folder = save->directory().absolutePath();
            asksBeforeReplacing = !save->testOption(QFileDialog::DontConfirmOverwrite);
            auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name || save->acceptMode() != QFileDialog::AcceptSave || asksBeforeReplacing)
                return int(QDialog::Rejected); // a replace question would wait for an answer
            proposed = name->text();
            if (!typed.isEmpty())
                name->setText(typed);
            static_cast<QDialog *>(save)->accept(); // the dialog's own OK
            return int(QDialog::Accepted);
        });
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        FileDialogs::installTestResponder(true);
        QCOMPARE(Modal::RunDialogs().last(), QStringLiteral("dlgSave"));
        QCOMPARE(suffix, QStringLiteral("csv"));
        QCOMPARE(filters, QStringList{QStringLiteral("csv文件(*.csv)")});
        QCOMPARE(folder, QDir(out.path()).absolutePath());
        QVERIFY(!asksBeforeReplacing);
        QCOMPARE(proposed, QStringLiteral("shouzhi_101213"));
        QCOMPARE(Msg::shownTexts(), QStringList{QStringLiteral("收支数据导出成功。")});
        QTemporaryDir data;
        const QByteArray expected =
            TestEnv::readFile(TestEnv::copyFixture(QStringLiteral("print/shouzhi_month.csv"), data));
        QCOMPARE(TestEnv::readFile(out.filePath(written)), expected);
        if (!typed.isEmpty())
            QVERIFY(!QFile::exists(out.filePath(typed)) || typed == written);
        if (written != QLatin1String("a.csv"))
            QCOMPARE(TestEnv::readFile(out.filePath(QStringLiteral("a.csv"))), QByteArray("older export"));
    }

    // The file holds each stored value as plain text, not the grid's display text: amounts past
    // the second decimal, large and negative amounts keep every digit; texts as stored, quotes
    // doubled. GBK, each field followed by a comma, CR LF.
    void csvHoldsTheStoredValues_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("line"); // UTF-8 here, GBK in the file
        const QByteArray head = "\"1\",\"2010-12-01\",\"支出\",\"餐饮\",";
        const QByteArray tail = "\"现金\",\"\",";
        const QByteArray rest = "\"本人\",\"\",\"\",\"\",\"0\",\"0\",\"\",\"\",\"\",\"\",\r\n";
        QTest::newRow("third decimal") << 12.345 << "午饭" << head + "\"12.345\"," + tail + "\"午饭\"," + rest;
        QTest::newRow("one decimal") << 1234.5 << "" << head + "\"1234.5\"," + tail + "\"\"," + rest;
        QTest::newRow("negative") << -80.125 << "退款" << head + "\"-80.125\"," + tail + "\"退款\"," + rest;
        QTest::newRow("large") << 1234567890.12 << "" << head + "\"1234567890.12\"," + tail + "\"\"," + rest;
        QTest::newRow("quotes and comma")
            << 5.0 << "他说\"好\",再见" << head + "\"5\"," + tail + "\"他说\"\"好\"\",再见\"," + rest;
        QTest::newRow("ten-thousandth") << 0.0001 << "abc" << head + "\"0.0001\"," + tail + "\"abc\"," + rest;
        QTest::newRow("ASCII with a tab") << 7.0 << "a\tb c" << head + "\"7\"," + tail + "\"a\tb c\"," + rest;
        QTest::newRow("beyond the basic plane")
            << 8.0 << QStringLiteral("午饭\U0001F600") << head + "\"8\"," + tail + "\"午饭?\"," + rest;
        QTest::newRow("soft hyphen") << 9.0 << QStringLiteral("a\u00ADb") << head + "\"9\"," + tail + "\"a?b\"," + rest;
    }
    void csvHoldsTheStoredValues()
    {
        QFETCH(double, money);
        QFETCH(QString, note);
        QFETCH(QByteArray, line);
        TLedgerFixture f;
        TLedgerFixture::Today(QDate(2010, 12, 13));
        // Twice: a value met again is written as the first time.
        f.AddRow(QStringLiteral("2010-12-01"), QStringLiteral("支出"), money, note);
        f.AddRow(QStringLiteral("2010-12-01"), QStringLiteral("支出"), money, note);
        f.Open();
        QTemporaryDir out;
        FileDialogs::installTestResponder(true);
        FileDialogs::queueAnswer(out.filePath(QStringLiteral("v.csv")));
        QVERIFY(f.main->RunAction(QStringLiteral("actFuncExportCSV")));
        const QByteArray bytes = TestEnv::readFile(out.filePath(QStringLiteral("v.csv")));
        const qsizetype second = bytes.indexOf("\r\n") + 2;
        QVERIFY(second > 2);
        const QByteArray again = "\"2\"" + line.mid(3);
        QCOMPARE(bytes.mid(second), GbkCodec::encode(QString::fromUtf8(line + again)));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // The grid itself still shows the display format.
        QVERIFY(f.page->grdShouZhi->shownRows().first().contains(FormatFloatPattern(money, QStringLiteral(",#0.00"))));
    }

    // Every kind of stored value is written as its plain text (FloatToText for amounts, whatever
    // their size or number of decimals), however often it comes back.
    void csvCellsAreThePlainTexts()
    {
        TRowSet *set = new TRowSet({QStringLiteral("id"), QStringLiteral("money"), QStringLiteral("note")});
        QList<double> amounts{0.0,
                              -0.0,
                              1e-7,
                              0.00005,
                              0.0001,
                              -0.0001,
                              2.675,
                              99999999999.9999,
                              1e11,
                              123456789012.5,
                              12345678901.2345,
                              -9999999999.9999,
                              10000000000.0001,
                              1e15,
                              -3.5e20,
                              0.1 + 0.2,
                              1.0 / 3.0};
        QRandomGenerator random(15);
        for (int i = 0; i < 3000; ++i) {
            const qint64 units = qint64(random.bounded(2000000000)) * (i % 3 ? 1 : 97) - 1000000000;
            amounts << double(units) / (i % 2 ? 10000.0 : 100.0);
        }
        amounts << amounts.mid(0, 200); // met again
        // Texts as stored, UTF-8 that is cut off or not well formed among them.
        const QList<QByteArray> notes{QByteArray(),
                                      "plain",
                                      QStringLiteral("中文\"引号\"").toUtf8(),
                                      "x\ty",
                                      "\xE4\xB8",
                                      "soft\xC2\xADhyphen",
                                      "\xF0\x9F\x98\x80 emoji",
                                      "\xC0\xAF\xED\xA0\x80",
                                      QStringLiteral("全角，标点。").toUtf8()};
        QString expected = QStringLiteral("\"id\",\"money\",\"note\",\r\n");
        for (int i = 0; i < amounts.size(); ++i) {
            set->appendInteger(i - 5);
            set->appendReal(amounts[i]);
            const QByteArray &note = notes[i % notes.size()];
            if (note.isNull())
                set->appendNull();
            else
                set->appendText(note.constData(), int(note.size()));
            set->endRow();
            QString note2 = QString::fromUtf8(note);
            note2.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            expected += QStringLiteral("\"%1\",\"%2\",\"%3\",\r\n").arg(i - 5).arg(FloatToText(amounts[i]), note2);
        }
        TGridModel model;
        model.setRows(std::shared_ptr<const TRowSet>(set));
        TDBGrid grid;
        grid.setDataSource(&model);
        const QList<QByteArray> written = TCsvExport::GridText(&grid).split('\n');
        const QList<QByteArray> plain = GbkCodec::encode(expected).split('\n');
        QCOMPARE(written.size(), plain.size());
        for (qsizetype i = 0; i < written.size(); ++i)
            QCOMPARE(written[i], plain[i]);
    }

    // A print that cannot be written (here: a file in a folder that does not exist) tells the
    // user so, from the print command and from the preview's print button alike.
    void printErrorIsShown_data()
    {
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("print command") << false;
        QTest::newRow("preview's print button") << true;
    }
    void printErrorIsShown()
    {
        QFETCH(bool, fromPreview);
        TLedgerFixture f;
        FillLedger(f);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("missing/ledger.pdf"));
        RunnerReset reset;
        // The print set-up answers with a PDF file; the preview prints through its own button.
        const auto printTo = [](const QString &file) {
            Modal::SetTestRunner([file](QDialog &dialog) {
                if (auto *setup = qobject_cast<QPrintDialog *>(&dialog)) {
                    setup->printer()->setOutputFormat(QPrinter::PdfFormat);
                    setup->printer()->setOutputFileName(file);
                    return int(QDialog::Accepted);
                }
                if (auto *preview = qobject_cast<TPrintPreview *>(&dialog))
                    preview->findChild<QAction *>(QStringLiteral("actPreviewPrint"))->trigger();
                return int(QDialog::Rejected);
            });
        };
        printTo(pdf);
        QVERIFY(
            f.main->RunAction(fromPreview ? QStringLiteral("actFuncPrintPreview") : QStringLiteral("actFuncPrint")));
        QCOMPARE(
            Msg::shownTexts(),
            QStringList{
                QStringLiteral("打印过程中发生错误。\r\n\r\n无法写入文件“%1”，请检查打印路径是否可以写入。").arg(pdf)});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Warning);
        QVERIFY(!QFile::exists(pdf));

        // A file that can be written: no message.
        Msg::clearShown();
        const QString good = out.filePath(QStringLiteral("ledger.pdf"));
        printTo(good);
        QVERIFY(
            f.main->RunAction(fromPreview ? QStringLiteral("actFuncPrintPreview") : QStringLiteral("actFuncPrint")));
        QVERIFY(Msg::shownTexts().isEmpty());
        QVERIFY(QFileInfo(good).size() > 0);
    }

    void proposedNames_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("13 December 2010") << QDate(2010, 12, 13) << QStringLiteral("shouzhi_101213");
        QTest::newRow("2 March 2009") << QDate(2009, 3, 2) << QStringLiteral("shouzhi_090302");
    }
    void proposedNames()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(TCsvExport::ProposedName(date), name);
    }
};

MOJUE_TEST_MAIN(TestPrint)
#include "tst_print.moc"
