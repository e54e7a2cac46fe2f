/*
 * Works out what each transfer account holds from its opening balance and the sums of transfers
 * out of and into it. Names from Accounts go to Compute, which reads openings through
 * ReadFirstMoney and totals through the engine, and AmountText turns the results into text.
 * Openings are floating point in the file and become ten-thousandths before any arithmetic.
 */
#include "store/uTransBal.h"

#include "platform/FormatFloat.h"
#include "platform/GbkCodec.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"

namespace TransBal {

namespace {

const QString kSection = QString::fromLatin1(FirstMoneySection);

bool StorableAsKey(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed())
        return false;
    if (name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return false;
    const QChar first = name.front();
    // Refusing "~" keeps a plain name from being mistaken for an encoded key.
    if (first == QLatin1Char('[') || first == QLatin1Char(';') || first == QLatin1Char('~'))
        return false;
    // A character GBK lacks does not survive the round trip, so the comparison fails.
    return GbkCodec::decode(GbkCodec::encode(name)) == name;
}

} // namespace

QStringList Accounts(const QString &listIni)
{
    QStringList accounts;
    AppMain->LoadListToStrings(accounts, QStringLiteral("trans"), QStringLiteral("fromkind"), listIni);
    return accounts;
}

QString FirstMoneyKey(const QString &account)
{
    if (StorableAsKey(account))
        return account;
    // Folding first lets spellings that differ only in case share a key, as plain names do:
    // "Bank=" and "bank=" both give "~62616e6b3d".
    return QStringLiteral("~") + QString::fromLatin1(account.toCaseFolded().toUtf8().toHex());
}

double ReadFirstMoney(const QString &myIni, const QString &account)
{
    return qBound(MinFirstMoney, ReadIniFloat(myIni, kSection, FirstMoneyKey(account), 0), MaxFirstMoney);
}

void WriteFirstMoney(const QString &myIni, const QString &account, double value)
{
    WriteIniFloat(myIni, kSection, FirstMoneyKey(account), value);
}

QList<rTransBal> Compute(TMoney *engine, const QStringList &accounts, const QString &myIni)
{
    const QString table = QStringLiteral("trans");
    const QString money = QStringLiteral("money");
    QList<rTransBal> balances(accounts.size());
    for (int i = 0; i < accounts.size(); ++i) {
        balances[i].TotalOut = SaturatingAdd(
            balances[i].TotalOut, engine->SumWhere(table, money, QStringLiteral("fromkind"), accounts[i], QString()));
        balances[i].TotalIn = SaturatingAdd(
            balances[i].TotalIn, engine->SumWhere(table, money, QStringLiteral("tokind"), accounts[i], QString()));
    }
    for (int i = 0; i < accounts.size(); ++i) {
        rTransBal &b = balances[i];
        b.Opening = ToTenThousandths(ReadFirstMoney(myIni, accounts[i]));
        // With 100 opening, 30 out and 5 in: 1000000 - 300000 + 50000 = 750000, shown as "75".
        // Sums past the qint64 range stop at its end instead of wrapping.
        b.Balance = SaturatingAdd(SaturatingSub(b.Opening, b.TotalOut), b.TotalIn);
    }
    return balances;
}

QString AmountText(qint64 tenThousandths)
{
    // Whole part and four decimals written exactly, trailing zeros dropped.
    const bool negative = tenThousandths < 0;
    // Negated as unsigned because the lowest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    if (const quint64 fraction = magnitude % 10000) {
        // Padding to four digits keeps the leading zeros: 100500 leaves 500, which becomes "0500",
        // then "05", giving "10.05".
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace TransBal
