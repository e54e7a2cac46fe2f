// The one value-to-text rule and the display-format engine of the grid.
#include "TestMain.h"

#include "platform/FormatFloat.h"
#include "platform/ValueText.h"

#include <QLocale>

// Each slot ending in _data fills a table of named rows, and QtTest then calls the slot of the
// same name once per row. QFETCH looks a column up by its name and type, so a column changed in
// the table must be changed in the test slot as well.
class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueToText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QVariant() << "";
        QTest::newRow("null") << NullValue() << "";
        QTest::newRow("real whole") << QVariant(4.0) << "4";
        QTest::newRow("real") << QVariant(12.5) << "12.5";
        // As doubles, 0.1 + 0.2 gives 0.30000000000000004. The text must drop that tail, yet still
        // keep the fifteen threes of 1/3 and all fourteen digits of 123456789012.34 in the rows
        // below.
        QTest::newRow("real noise") << QVariant(0.1 + 0.2) << "0.3";
        QTest::newRow("third") << QVariant(1.0 / 3) << "0.333333333333333";
        QTest::newRow("big amount") << QVariant(123456789012.34) << "123456789012.34";
        QTest::newRow("small amount") << QVariant(0.0001) << "0.0001";
        QTest::newRow("negative") << QVariant(-7.25) << "-7.25";
        QTest::newRow("minus zero") << QVariant(-0.0) << "0";
        QTest::newRow("integer") << QVariant(qlonglong(42)) << "42";
        // A text passes through as it is: the 4.0 inside it is not shortened to 4 as a real would
        // be.
        QTest::newRow("text") << QVariant(QStringLiteral("早餐 4.0")) << "早餐 4.0";
        QTest::newRow("date") << QVariant(QDate(2009, 1, 5)) << "2009-01-05";
    }
    void valueToText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(ValueToText(value), text);
    }

    void emptyAndNullAreDistinct()
    {
        // Empty and null both turn into an empty text, so only these two predicates can tell them
        // apart.
        QVERIFY(IsEmptyValue(QVariant()));
        QVERIFY(!IsNullValue(QVariant()));
        QVERIFY(IsNullValue(NullValue()));
        QVERIFY(!IsEmptyValue(NullValue()));
        QVERIFY(!IsNullValue(QVariant(QString())));
    }

    void parseNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12.5" << true << 12.5;
        QTest::newRow("blanks") << " -3 " << true << -3.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("grouped") << "1,234.5" << false << 0.0;
        QTest::newRow("comma decimal") << "12,5" << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
    }
    void parseNumberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(ParseNumberText(text, &v), ok);
        // Where the text is refused, only the return value is checked, not what v then holds.
        if (ok)
            QCOMPARE(v, value);
    }

    void formatFloatPattern_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("amount") << 1234.5 << ",#0.00"
                                << "1,234.50";
        QTest::newRow("millions") << 1234567.891 << ",#0.00"
                                  << "1,234,567.89";
        QTest::newRow("negative") << -1234.5 << ",#0.00"
                                  << "-1,234.50";
        QTest::newRow("zero amount") << 0.0 << ",#0.00"
                                     << "0.00";
        // The double nearest to 2.675 lies slightly below it, so rounding the exact binary value
        // would give 2.67. The expected 2.68 needs rounding on the decimal value.
        QTest::newRow("half away up") << 2.675 << ",#0.00"
                                      << "2.68";
        QTest::newRow("half away down") << -2.675 << ",#0.00"
                                        << "-2.68";
        QTest::newRow("half cent") << 0.125 << ",#0.00"
                                   << "0.13";
        QTest::newRow("carry") << 999.995 << ",#0.00"
                               << "1,000.00";
        // The value rounds to zero, and the minus sign has to go with it.
        QTest::newRow("no minus zero") << -0.004 << ",#0.00"
                                       << "0.00";
        QTest::newRow("ten-thousandths first") << 0.00005 << ",#0.0000"
                                               << "0.0001";
        // A # place prints no digit for zero, so the whole text is empty, whereas the 0 places of
        // ",#0.00" give 0.00.
        QTest::newRow("count zero") << 0.0 << ",#"
                                    << "";
        QTest::newRow("count") << 1234.0 << ",#"
                               << "1,234";
        QTest::newRow("count rounds") << 2.5 << ",#"
                                      << "3";
        // The percent sign is only appended: 80 gives 80.00%, not 8000.00%.
        QTest::newRow("percent") << 80.0 << ",#0.00%"
                                 << "80.00%";
        QTest::newRow("percent small") << 3.14159 << ",#0.00%"
                                       << "3.14%";
        QTest::newRow("optional decimals") << 1234.5 << ",#.###"
                                           << "1,234.5";
        QTest::newRow("optional decimals whole") << 1000.0 << ",#.###"
                                                 << "1,000";
        QTest::newRow("no grouping") << 1234.5 << "0.00"
                                     << "1234.50";
        // In ten-thousandths this is 1e19, more than a qint64 can hold (about 9.22e18), so the
        // digits cannot come from such a count.
        QTest::newRow("beyond currency") << 1e15 << ",#0.00"
                                         << "1,000,000,000,000,000.00";
        QTest::newRow("literal") << 5.0 << "'¥'0.00"
                                 << "¥5.00";
        // Semicolons part the sections for positive, negative and zero values. The negative
        // section brings its own marks, here brackets, so no minus is added.
        QTest::newRow("negative section") << -5.0 << "#,##0.00;(#,##0.00)"
                                          << "(5.00)";
        QTest::newRow("zero section") << 0.0 << "#,##0.00;-#,##0.00;零"
                                      << "零";
    }
    void formatFloatPattern()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(FormatFloatPattern(value, pattern), text);
    }

    void formatIgnoresTheLocale()
    {
        // The default locale is shared by the whole process. It is put back before the
        // comparisons, because a failing QCOMPARE leaves the function at once and later tests
        // would run with the German one.
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString a = FormatFloatPattern(1234.5, QStringLiteral(",#0.00"));
        const QString b = FloatToText(1234.5);
        QLocale::setDefault(old);
        QCOMPARE(a, QStringLiteral("1,234.50"));
        QCOMPARE(b, QStringLiteral("1234.5"));
    }

    void tenThousandths_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("units");
        // 12.34567 times 10000 is 123456.7, which rounds to 123457.
        QTest::newRow("sum") << 12.34567 << qint64(123457);
        QTest::newRow("half up") << 0.00005 << qint64(1);
        // Halves go away from zero on both sides: -0.5 units becomes -1, not 0.
        QTest::newRow("half down") << -0.00005 << qint64(-1);
        QTest::newRow("zero") << 0.0 << qint64(0);
    }
    void tenThousandths()
    {
        QFETCH(double, value);
        QFETCH(qint64, units);
        QCOMPARE(ToTenThousandths(value), units);
    }
};

MOJUE_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
