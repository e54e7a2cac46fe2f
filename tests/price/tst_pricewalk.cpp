// A new user's goods prices, through the real program: the sign-in opens the goods-price page, so
// the goods-price panel of the income/expense window records a price at once; the price page then
// lists it, takes another through its entry window and finds them by goods name.
// With MOJUE_SCREENSHOT_DIR set, the windows are saved there as PNGs.
#include "TestMain.h"

#include "../mainwin/MainwinFixture.h"
#include "EntryInput.h"
#include "entry/uPriceInput.h"
#include "entry/uShouZhiInput.h"
#include "mainwin/uMain.h"
#include "pages/TPricePage.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TDBGrid.h"
#include "platform/TNumericEdit.h"
#include "platform/TPickCombo.h"
#include "store/uDbMain.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace Fixture;
using EntryInput::Type;

namespace {

QStringList Column(TDBGrid *grid, const char *field)
{
    QStringList out;
    const int column = grid->fieldColumn(QString::fromLatin1(field));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

} // namespace

class TestPriceWalk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pricesOfANewUser()
    {
        TestEnv::ProgramFolder folder;
        Msg::clearShown();
        Clock::setFixed(QDateTime(QDate(2010, 3, 15), QTime(20, 0)));
        TModalScript script;
        script.Then(Register(QStringLiteral("xiaoming"), QStringLiteral("abcd"), QStringLiteral("xm@example.com")))
            .Then(SignIn(QStringLiteral("abcd"), QStringLiteral("xiaoming")));
        TfrmMain main;
        frmDbMain = new TfrmDbMain(&main);
        frmShouZhiInput = new TfrmShouZhiInput(&main);
        frmPriceInput = new TfrmPriceInput(&main);
        main.resize(1100, 650);
        main.show();
        QTRY_COMPARE(CurrentUser->Status, int(usLoggedIn));
        Msg::clearShown();
        // The sign-in opened the price page before the ledger page.
        QCOMPARE(AppMain->CurrentModule, int(mdShouZhi));
        QCOMPARE(MoneyPrice->TableName, QStringLiteral("price"));
        QVERIFY(MoneyPrice->TableExists(QStringLiteral("price")));

        // An expense typed as 2.5 斤 of rice at 4 元: the panel records the price at once.
        TfrmShouZhiInput *w = frmShouZhiInput;
        script.Then([&](QDialog &) {
            w->btnPrincMode->click();
            Type(w->txtGoodsPrice, QStringLiteral("4"));
            Type(w->txtGoodsCount, QStringLiteral("2.5"));
            TestEnv::Shot(w, "goods-price-panel");
            w->btnPriceClosePanel->click();
            STEP_COMPARE(w->txtMoney->value(), 10.0);
            STEP_COMPARE(w->txtNote->text(), QStringLiteral("(大米 2.5斤)"));
            w->btnSaveQuit->click();
            return w->result();
        });
        QVERIFY(main.RunAction(QStringLiteral("actInsertRecord")));
        QCOMPARE(script.Remaining(), 0);

        auto *page = main.findChild<TPricePage *>(QStringLiteral("tabPrice"));
        QVERIFY(main.RunAction(QStringLiteral("actFuncPrice")));
        QCOMPARE(Column(page->grdPrice, "goodsname"), QStringList{QStringLiteral("大米")});

        // A second price through the page's entry window.
        script.Then([&](QDialog &d) {
            auto *p = static_cast<TfrmPriceInput *>(&d);
            p->cboGoodsName->setCurrentIndex(p->cboGoodsName->findText(QStringLiteral("鸡蛋")));
            p->cboUnitName->setCurrentIndex(p->cboUnitName->findText(QStringLiteral("斤")));
            Type(p->txtMoney, QStringLiteral("4.8"));
            Type(p->txtNote, QStringLiteral("菜市场"));
            TestEnv::Shot(p, "price-entry");
            p->btnSaveQuit->click();
            return p->result();
        });
        QVERIFY(main.RunAction(QStringLiteral("actInsertRecord")));
        QCOMPARE(Column(page->grdPrice, "goodsname"), (QStringList{QStringLiteral("大米"), QStringLiteral("鸡蛋")}));

        page->actPriceSearchGoodsName->trigger();
        page->txtPriceGoodsName->setText(QStringLiteral("蛋"));
        page->btnPriceGoodsSearch->click();
        QCOMPARE(Column(page->grdPrice, "goodsname"), QStringList{QStringLiteral("鸡蛋")});
        TestEnv::Shot(&main, "price-page");
        QCOMPARE(Msg::shownTexts(), QStringList());
        Clock::setFixed(QDateTime());
    }
};

MOJUE_TEST_MAIN(TestPriceWalk)
#include "tst_pricewalk.moc"
