#pragma once
// Transfer accounts and their balances.
//
// The accounts are the items of the pick list trans_fromkind of the user's list.ini, in list
// order. Each account's opening balance is kept in the user's my.ini, section trans_firstmoney,
// one floating-point key per account (0 when the key is absent). Every reader and writer of that
// section (the opening-balance window, the balance view, the settings window when an account is
// renamed) goes through FirstMoneyKey, so that they agree on the key of an account:
//   - an account name that an INI key can hold as it stands is its own key (letter case is
//     ignored, as for every INI key, so "Bank" and "bank" share one key);
//   - any other name (empty, holding "=", CR or LF, starting with "[", ";" or "~", with blanks
//     at either end, or with characters the GBK file cannot hold) is stored under "~" followed by
//     the lower-case hexadecimal UTF-8 bytes of its case-folded form.
//
// A balance is kept in fixed point, a signed count of ten-thousandths.
#include <QList>
#include <QString>
#include <QStringList>

class TMoney;

struct rTransBal {
    qint64 Opening = 0;  // opening balance
    qint64 TotalOut = 0; // total money of the transfers out of the account
    qint64 TotalIn = 0;  // total money of the transfers into the account
    qint64 Balance = 0;  // Opening - TotalOut + TotalIn
};

namespace TransBal {

constexpr const char *FirstMoneySection = "trans_firstmoney";

// The accounts of list.ini [trans_fromkind], in list order.
QStringList Accounts(const QString &listIni);

// The range of an opening balance, as the opening-balance window's field takes it.
constexpr double MinFirstMoney = -99999999.0;
constexpr double MaxFirstMoney = 999999999999.0001;

QString FirstMoneyKey(const QString &account);
// The account's opening balance, 0 when the key is absent or holds no number; a value outside
// the field's range (a hand-edited my.ini) is read as the nearest end of the range.
double ReadFirstMoney(const QString &myIni, const QString &account);
void WriteFirstMoney(const QString &myIni, const QString &account, double value);

// One element per account: the opening balance from my.ini, and the totals of the table trans
// of the engine's database, two sums per account.
QList<rTransBal> Compute(TMoney *engine, const QStringList &accounts, const QString &myIni);

// A fixed-point amount as its shortest decimal text ("400", "12.5", "-0.0001").
QString AmountText(qint64 tenThousandths);

} // namespace TransBal
