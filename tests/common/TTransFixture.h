#pragma once
// A signed-in user with the transfer page opened on the transfer list, and the transfer entry
// window as the program makes it. The accounts of list.ini [trans_fromkind] are set first
// (the default list: 现金, 银行存款, 信用卡). Rows go straight into the user's database.
#include "TLedgerFixture.h"

#include "entry/uTransInput.h"
#include "pages/TTransPage.h"
#include "store/Tools.h"

class TTransFixture : public TLedgerFixture {
public:
    explicit TTransFixture(const QStringList &accounts = DefaultAccounts(), bool openPage = true)
        : TLedgerFixture(false)
    {
        frmTransInput = new TfrmTransInput(main.get());
        trans = main->findChild<TTransPage *>(QStringLiteral("tabTrans"));
        SetAccounts(accounts);
        if (openPage)
            OpenTrans();
    }

    static QStringList DefaultAccounts()
    {
        return {QStringLiteral("现金"), QStringLiteral("银行存款"), QStringLiteral("信用卡")};
    }

    static void SetAccounts(const QStringList &accounts)
    {
        const QString list = CurrentUser->ListIni;
        EraseIniSection(list, QStringLiteral("trans_fromkind"));
        WriteIniInteger(list, QStringLiteral("trans_fromkind"), QStringLiteral("count"), int(accounts.size()));
        for (int i = 0; i < accounts.size(); ++i)
            WriteIniString(list, QStringLiteral("trans_fromkind"), QStringLiteral("s%1").arg(i + 1), accounts[i]);
    }
    static QStringList Accounts()
    {
        QStringList out;
        AppMain->LoadListToStrings(out, QStringLiteral("trans"), QStringLiteral("fromkind"), CurrentUser->ListIni);
        return out;
    }

    void OpenTrans() { QVERIFY(main->RunAction(QStringLiteral("actFuncTrans"))); }

    int AddTransfer(const QString &date, const QString &from, const QString &to, double money,
                    const QString &note = QString(), const QString &applyto = QString())
    {
        ExecSql(MoneyTrans,
                QStringLiteral("insert into trans (date, fromkind, tokind, money, note, applyto, source, sz_id, "
                               "saving_id, mark1, mark2, mark3) values (?, ?, ?, ?, ?, ?, '', 0, 0, '', '', '')"),
                {date, from, to, money, note, applyto});
        return GetLastId(MoneyTrans, QStringLiteral("trans"));
    }
    QStringList StoredTransfers(const QString &columns = QStringLiteral("date, fromkind, tokind, money, note")) const
    {
        return RowTexts(MoneyTrans, QStringLiteral("select ") + columns + QStringLiteral(" from trans order by id"));
    }
    // The grid as shown, one "a|b|c" text per row.
    QStringList Shown() const { return trans->grdTrans->shownRows(); }

    static TfrmTransInput *ShowTransEntry(int mode) { return ShowEntryOf(MoneyTrans, frmTransInput, mode); }

    TTransPage *trans = nullptr;
};
