#pragma once
// A signed-in user with the goods-price page open (as every sign-in leaves it), and helpers for
// the rows of table price.
#include "EntryInput.h"
#include "TLedgerFixture.h"

#include "entry/uPriceInput.h"
#include "pages/TPricePage.h"
#include "store/Tools.h"

class TPriceFixture : public TLedgerFixture {
public:
    TPriceFixture() : TLedgerFixture(true)
    {
        pricePage = main->findChild<TPricePage *>(QStringLiteral("tabPrice"));
        OpenPrice();
    }

    void OpenPrice() { QVERIFY(main->RunAction(QStringLiteral("actFuncPrice"))); }

    // Adds a price row straight into the table; returns its id.
    int AddPrice(const QString &date, const QString &goods, const QString &unit, double price,
                 const QString &note = QString())
    {
        ExecSql(MoneyPrice,
                QStringLiteral("insert into price (date, goodsname, unitname, price, note) values (?, ?, ?, ?, ?)"),
                {date, goods, unit, price, note});
        return GetLastId(MoneyPrice, QStringLiteral("price"));
    }
    // The stored rows as "date|goodsname|unitname|price|note", in id order.
    QStringList Prices() const
    {
        return RowTexts(MoneyPrice,
                        QStringLiteral("select date, goodsname, unitname, price, note from price order by id"));
    }
    // The goods names the price grid shows, in its order.
    QStringList ShownGoods() const { return ShownColumn(pricePage->grdPrice, QStringLiteral("goodsname")); }

    // The price entry window shown in edit mode 1000 or 1001 and active.
    static TfrmPriceInput *ShowPriceEntry(int mode) { return ShowEntryOf(MoneyPrice, frmPriceInput, mode); }

    static QString GoodsItem(const QString &key, int i)
    {
        return ReadIniString(CurrentUser->ListIni, QStringLiteral("goods_") + key, QStringLiteral("s%1").arg(i),
                             QString());
    }
    static int GoodsCount(const QString &key)
    {
        return ReadIniInteger(CurrentUser->ListIni, QStringLiteral("goods_") + key, QStringLiteral("count"), 0);
    }

    TPricePage *pricePage = nullptr;
};
