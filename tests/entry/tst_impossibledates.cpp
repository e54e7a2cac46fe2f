// A typed date that does not exist is refused in every entry window: leaving the field shows the
// message and puts the focus back with the text as typed, and no save stores the record. Typed key
// by key and committed by an input method alike.
#include "TestMain.h"

#include "EntryInput.h"
#include "entry/uTransInput.h"
#include "pages/TTransPage.h"
#include "platform/TDateEdit.h"
#include "platform/TNumericEdit.h"
#include "tests/plans/TPlanFixture.h"

#include <QPushButton>

using namespace EntryInput;

namespace {

// The rows of the window's table, by the window's name.
QStringList StoredDates(const QString &window)
{
    QString table = window == QLatin1String("收支") ? QStringLiteral("shouzhi")
        : window == QLatin1String("转账")           ? QStringLiteral("trans")
        : window == QLatin1String("物品单价")       ? QStringLiteral("price")
                                                    : CurrentPlan->TableName;
    return TLedgerFixture::RowTexts(MoneyShouZhi,
                                    QStringLiteral("select date from \"") + table + QStringLiteral("\" order by id"));
}

} // namespace

class TestImpossibleDates : public QObject {
    Q_OBJECT

    std::unique_ptr<TPlanFixture> fx;

    // Opens the window's page, then runs the add command with `inside` as the user's part.
    void RunAdd(const QString &window, const std::function<void(QDialog &)> &inside)
    {
        if (window == QLatin1String("收支"))
            fx->Open();
        else if (window == QLatin1String("转账"))
            QVERIFY(fx->main->RunAction(QStringLiteral("actFuncTrans")));
        else if (window == QLatin1String("物品单价"))
            QVERIFY(fx->main->RunAction(QStringLiteral("actFuncPrice")));
        else
            fx->OpenPlanPage();
        fx->WithModal([&] { QVERIFY(fx->main->RunAction(QStringLiteral("actInsertRecord"))); }, inside);
    }

private Q_SLOTS:
    void init()
    {
        TLedgerFixture::Today(QDate(2026, 3, 4));
        fx = std::make_unique<TPlanFixture>();
        frmTransInput = new TfrmTransInput(fx->main.get());
        fx->AddPlan(QStringLiteral("装修"));
        Msg::clearShown();
    }
    void cleanup()
    {
        fx.reset();
        frmTransInput = nullptr;
    }

    void refusedAndNeverSaved_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("inputMethod");
        for (const char *window : {"收支", "转账", "物品单价", "收支方案"})
            for (const char *date : {"2023-02-29", "2026-04-31", "2026-13-01", "2026-03"})
                for (const bool im : {false, true})
                    QTest::addRow("%s %s %s", window, date, im ? "input method" : "keys")
                        << QString::fromUtf8(window) << QString::fromLatin1(date) << im;
    }
    void refusedAndNeverSaved()
    {
        QFETCH(QString, window);
        QFETCH(QString, date);
        QFETCH(bool, inputMethod);
        const QString message = TDateEdit::ImpossibleDateMessage(date);
        RunAdd(window, [&](QDialog &d) {
            auto *datDate = d.findChild<TDateEdit *>(QStringLiteral("datDate"));
            auto *txtMoney = d.findChild<TNumericEdit *>(QStringLiteral("txtMoney"));
            auto *save = d.findChild<QPushButton *>(QStringLiteral("btnSaveQuit"));
            QVERIFY(datDate && txtMoney && save);
            Type(txtMoney, QStringLiteral("12"));
            if (inputMethod)
                CommitInto(datDate, date);
            else
                Type(datDate, date);
            QCOMPARE(datDate->text(), date);

            // Leaving the field: the message, and the focus back with the text as typed.
            Leave(datDate);
            QCOMPARE(Msg::shownTexts(), QStringList{message});
            QCOMPARE(QApplication::focusWidget(), datDate);
            QCOMPARE(datDate->text(), date);
            QCOMPARE(datDate->selectedText(), date);

            // The save stores nothing while the date stands; the window stays open.
            QTest::mouseClick(save, Qt::LeftButton);
            QVERIFY(d.isVisible());
            QVERIFY(Msg::shownTexts().contains(message));
            for (const QString &text : Msg::shownTexts())
                QCOMPARE(text, message);
            QCOMPARE(datDate->text(), date);
            QCOMPARE(QApplication::focusWidget(), datDate);

            // Typed again as a date that exists, the record is saved with it.
            Type(datDate, QStringLiteral("2024-02-29"));
            QTest::mouseClick(save, Qt::LeftButton);
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(StoredDates(window), QStringList{QStringLiteral("2024-02-29")});
    }

    // A date typed without its leading zeros is completed, and a cleared date stays cleared:
    // neither is refused.
    void wholeDatesAreTaken()
    {
        RunAdd(QStringLiteral("收支"), [&](QDialog &d) {
            auto *datDate = d.findChild<TDateEdit *>(QStringLiteral("datDate"));
            Type(datDate, QStringLiteral("2026-3-5"));
            Leave(datDate);
            QCOMPARE(datDate->text(), QStringLiteral("2026-03-05"));
            Type(datDate, QString());
            Leave(datDate);
            QCOMPARE(datDate->text(), QString());
            QVERIFY(Msg::shownTexts().isEmpty());
            d.reject();
        });
    }
};

MOJUE_TEST_MAIN(TestImpossibleDates)
#include "tst_impossibledates.moc"
