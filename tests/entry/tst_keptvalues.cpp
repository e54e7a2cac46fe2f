// A modify never erases a value the user did not touch: a stored pick-list value that is no
// item of its list any more (removed, renamed) survives opening the record and saving it with
// only the note changed.
#include "TestMain.h"

#include "EntryInput.h"
#include "TTransFixture.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "tests/price/TPriceFixture.h"

#include <QPushButton>

using namespace EntryInput;

class TestKeptValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transferAccounts_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("to-account removed from the list") << "现金"
                                                          << "银行卡";
        QTest::newRow("from-account removed from the list") << "旧钱包"
                                                            << "现金";
        QTest::newRow("both, the from-account over 40 characters")
            << QString(45, QChar(0x8D26)) << QString(41, QChar(0x94B1));
    }
    void transferAccounts()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        TTransFixture f;
        f.AddTransfer("2010-03-02", from, to, 100, "一");
        f.OpenTrans();
        f.trans->grdTrans->setCurrentShownRow(0);
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emModify);
        QCOMPARE(w->cboFromKind->currentText(), from);
        QCOMPARE(w->cboToKind->currentText(), to);
        Type(w->txtNote, QStringLiteral("改过说明"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(f.StoredTransfers(), QStringList{QStringLiteral("2010-03-02|%1|%2|100|改过说明").arg(from, to)});
        // The list is as it was: showing a value appends nothing.
        QCOMPARE(TTransFixture::Accounts(), TTransFixture::DefaultAccounts());
    }

    // The ledger: the sub-kind, card and apply-to boxes allow typing and show the stored text; the
    // kind and pay-mode boxes do not, and keep the stored value unless the user picks an item.
    void ledgerFields()
    {
        TLedgerFixture f;
        ExecSql(MoneyShouZhi,
                QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, "
                               "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, "
                               "mark4) values ('2010-03-02', '支出', '旧子类', 10, '信用卡', '旧卡', '一', '', '', 0, "
                               "0, '爷爷', '', '', '', '', '')"));
        ExecSql(MoneyShouZhi,
                QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, "
                               "currencymark, exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, "
                               "mark4) values ('2010-03-03', '借出', '餐饮', 20, '支票', '', '二', '', '', 0, 0, "
                               "'本人', '', '', '', '', '')"));
        const QString columns = QStringLiteral("date, kind, subkind, money, paymode, cartype, note, applyto");
        const QStringList before = f.Stored(columns);
        f.Open();
        for (int row = 0; row < 2; ++row) {
            f.page->grdShouZhi->setCurrentShownRow(row);
            TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emModify);
            Type(w->txtNote, QStringLiteral("改%1").arg(row));
            w->btnSaveQuit->click();
            QVERIFY(!w->isVisible());
        }
        QStringList expected = before;
        expected[0].replace(QStringLiteral("|一|"), QStringLiteral("|改0|"));
        expected[1].replace(QStringLiteral("|二|"), QStringLiteral("|改1|"));
        QCOMPARE(f.Stored(columns), expected);

        // A pick by the user replaces the kept value.
        f.page->grdShouZhi->setCurrentShownRow(1);
        TfrmShouZhiInput *w = TLedgerFixture::ShowEntry(emModify);
        QCOMPARE(w->cboPaymode->placeholderText(), QStringLiteral("支票")); // shown, greyed
        Pick(w->cboPaymode, QStringLiteral("现金"));
        w->btnSaveQuit->click();
        QCOMPARE(f.Stored(QStringLiteral("kind, paymode")).at(1), QStringLiteral("借出|现金"));
        // An entry added afterwards takes nothing over from the kept values.
        w = TLedgerFixture::ShowEntry(emAdd);
        Type(w->txtMoney, QStringLiteral("5"));
        w->btnSaveQuit->click();
        QCOMPARE(f.Stored(QStringLiteral("kind, paymode")).at(2), QStringLiteral("支出|现金"));
    }

    // A typed name is trimmed before it is saved or appended: "银行存款 " is the account 银行存款.
    void typedNamesAreTrimmed()
    {
        TTransFixture f;
        TfrmTransInput *w = TTransFixture::ShowTransEntry(emAdd);
        Type(w->cboFromKind, QStringLiteral("银行存款 "));
        Leave(w->cboFromKind);
        Type(w->cboToKind, QStringLiteral(" 新账户 "));
        Leave(w->cboToKind);
        QCOMPARE(w->cboFromKind->currentText(), QStringLiteral("银行存款"));
        Type(w->txtMoney, QStringLiteral("10"));
        w->btnSaveQuit->click();
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind, tokind")), QStringList{"银行存款|新账户"});
        QCOMPARE(TTransFixture::Accounts(), TTransFixture::DefaultAccounts() + QStringList{"新账户"});
    }

    // The price window appends a new goods name once, however often the field is left.
    void aNewGoodsIsAppendedOnce()
    {
        TPriceFixture f;
        const int before = TPriceFixture::GoodsCount(QStringLiteral("goodsname"));
        TfrmPriceInput *w = TPriceFixture::ShowPriceEntry(emAdd);
        Type(w->cboGoodsName, QStringLiteral("苹果"));
        for (int i = 0; i < 3; ++i) {
            Leave(w->cboGoodsName);
            w->cboGoodsName->setFocus();
        }
        Leave(w->cboGoodsName);
        QCOMPARE(TPriceFixture::GoodsCount(QStringLiteral("goodsname")), before + 1);
        QCOMPARE(TPriceFixture::GoodsItem(QStringLiteral("goodsname"), before + 1), QStringLiteral("苹果"));
        w->reject();
    }

    void priceGoodsAndUnit()
    {
        TPriceFixture f;
        f.AddPrice(QStringLiteral("2010-03-02"), QStringLiteral("火龙果"), QStringLiteral("箱"), 80,
                   QStringLiteral("一"));
        f.OpenPrice();
        f.pricePage->grdPrice->setCurrentShownRow(0);
        TfrmPriceInput *w = TPriceFixture::ShowPriceEntry(emModify);
        Type(w->txtNote, QStringLiteral("改过说明"));
        w->btnSaveQuit->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(f.Prices(), QStringList{"2010-03-02|火龙果|箱|80|改过说明"});
    }
};

MOJUE_TEST_MAIN(TestKeptValues)
#include "tst_keptvalues.moc"
