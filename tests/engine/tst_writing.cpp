// Record writing: the tag binding of entry windows, list writes, value texts by type word,
// loading the grid's row back into the form, deleting.
#include "TestMain.h"

#include "EngineFixture.h"
#include "entry/TTaggedBinding.h"
#include "platform/TNumericEdit.h"
#include "store/TSqlQuery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// An entry window stand-in: controls tagged 1000 + column number, in creation order, bound to
// the engine by their tags as the entry windows are.
class TestForm : public QWidget, public TTaggedBinding {
public:
    // QWidget is listed first among the bases, so it is already constructed when TTaggedBinding
    // receives this.
    TestForm() : TTaggedBinding(this) {}
    template <class W>
    W *add(int tag, const QString &name)
    {
        auto *w = new W(this);
        w->setObjectName(name);
        // Tag 0 leaves the property unset, which makes a plain container such as the panel in
        // theFirstCreatedControlOfATagWins.
        if (tag)
            w->setProperty("tag", tag);
        return w;
    }
    QComboBox *combo(int tag, const QString &name, const QStringList &items, bool editable)
    {
        auto *c = add<QComboBox>(tag, name);
        c->addItems(items);
        c->setEditable(editable);
        return c;
    }
};

// The ledger window's bound controls: date, kind, sub-kind, amount, pay mode, card, note.
struct LedgerForm : TestForm {
    // Member initializers run in declaration order, so the order of these fields is the creation
    // order of the controls. No control has tag 1007, which leaves column 7, cartype, unbound.
    QDateEdit *date = add<QDateEdit>(1002, "dtpDate");
    QComboBox *kind = combo(1003, "cboKind", {"支出", "收入"}, false);
    QComboBox *subkind = combo(1004, "cboSubKind", {"午餐", "晚餐"}, true);
    TNumericEdit *money = add<TNumericEdit>(1005, "txtMoney");
    QComboBox *paymode = combo(1006, "cboPaymode", {"现金", "信用卡"}, false);
    QLineEdit *note = add<QLineEdit>(1008, "txtNote");
};

// Every column of shouzhi except id, in table order. The expected texts joined with "|" depend on
// this order, so a change here shifts them all.
const char kLedgerColumns[] =
    "select date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, exchangerate, "
    "foreigncurrency, applyto, source, mark1, mark2, mark3, mark4 from shouzhi where id = ?";

} // namespace

// Columns count from 1 and id is column 1. So tag 1002 and FieldDefs[2] both mean the first column
// after id, and value lists for an insert start there too. Tests that use a table build their own
// fixture, so ids can be written out as 1 and 2.
class TestWriting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertFromFormWritesTheBoundControls()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        LedgerForm form;
        m.InputForm = &form;
        // The control shows 2009/1/5 while the stored text must be 2009-01-05, so the value
        // written cannot be the displayed text.
        form.date->setDisplayFormat("yyyy/M/d");
        form.date->setDate(QDate(2009, 1, 5));
        form.kind->setCurrentText("支出");
        form.subkind->setEditText("早餐");
        form.money->setValue(12.5);
        form.paymode->setCurrentIndex(-1); // no pick: its text is empty
        m.EditMode = emAdd;
        m.InsertFromForm();
        // The statement leaves out id, which the database assigns, and names all 17 other columns,
        // bound or not. The values go in through placeholders and never appear in the text.
        QCOMPARE(
            m.SqlText,
            QStringLiteral("insert into \"shouzhi\" (\"date\",\"kind\",\"subkind\",\"money\",\"paymode\",\"cartype\","
                           "\"note\",\"repeat\",\"currencymark\",\"exchangerate\",\"foreigncurrency\",\"applyto\","
                           "\"source\",\"mark1\",\"mark2\",\"mark3\",\"mark4\") values "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const int id = GetLastId(&m, "shouzhi");
        QCOMPARE(id, 1);
        // The five empty places after 12.5 are paymode to currencymark. The two zeros are
        // exchangerate and foreigncurrency: number columns without a control are stored as 0, the
        // text columns as empty.
        QCOMPARE(fx.rows(kLedgerColumns, {id}).value(0), QStringLiteral("2009-01-05|支出|早餐|12.5||||||0|0||||||"));
        // The three type names run together: text, real, real.
        QCOMPARE(fx.value("select typeof(date) || typeof(money) || typeof(exchangerate) from shouzhi"),
                 QStringLiteral("textrealreal"));
        // A blank amount is 0; 0 is written as 0.
        form.money->setBlank();
        m.InsertFromForm();
        QCOMPARE(fx.value("select typeof(money) || money from shouzhi where id = 2"), QStringLiteral("real0.0"));
    }

    void modifyRoundTripKeepsHiddenColumns()
    {
        // The plan page hides sz_id and the marks; modifying a plan record must keep them.
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "plan", &grid, tmAltTable, "plan20091205143712");
        // Sixteen values for columns 2 to 17. The last four, 77 and a1 to a3, belong to sz_id and
        // the marks, the columns hidden below.
        m.InsertFromList({"2009-01-05", "支出", "早餐", "包子", "12.5", "现金", "", "早点", "", "0", "0", "爸爸", "77",
                          "a1", "a2", "a3"});
        m.InsertFromList(
            {"2009-01-06", "收入", "工资", "", "3000", "现金", "", "", "", "0", "0", "妈妈", "88", "b1", "b2", "b3"});
        TestForm form;
        form.add<QDateEdit>(1002, "dtpDate");
        form.combo(1003, "cboKind", {"支出", "收入"}, false);
        form.combo(1004, "cboSubKind", {"早餐", "工资"}, true);
        form.add<QLineEdit>(1005, "txtDetailKind");
        // The plan table has a detail kind in column 5, so the amount is column 6 here, against
        // column 5 in the ledger form.
        auto *money = form.add<TNumericEdit>(1006, "txtMoney");
        form.combo(1007, "cboPaymode", {"现金", "信用卡"}, false);
        form.add<QLineEdit>(1008, "cboCarType");
        form.add<QLineEdit>(1009, "txtNote");
        form.add<QLineEdit>(1010, "cboCurrencyMark");
        form.add<TNumericEdit>(1011, "txtExchangeRate");
        form.add<TNumericEdit>(1012, "txtForeignCurrency");
        form.combo(1013, "cboApplyto", {"爸爸", "妈妈"}, true);
        m.InputForm = &form;
        m.HideColumns("sz_id,mark1,mark2,mark3");
        m.OpenQuery();
        m.SetupGridColumns();
        m.DefaultSort();
        QCOMPARE(grid.fieldColumn("sz_id"), -1);
        grid.setCurrentShownRow(0); // the first record, 2009-01-05
        m.EditMode = emModify;
        // The order matters: the first call takes the grid's current row into the engine's field
        // values, the second puts those values into the controls. UpdateFromForm later needs the
        // id loaded here to find its record.
        m.LoadRowFromGrid();
        m.ShowRowInForm();
        QCOMPARE(money->text(), QStringLiteral("12.5"));
        money->setValue(99.5);
        m.UpdateFromForm();
        const QString table = "plan20091205143712";
        QCOMPARE(fx.rows("select * from " + table + " order by id"),
                 (QStringList{"1|2009-01-05|支出|早餐|包子|99.5|现金||早点||0|0|爸爸|77|a1|a2|a3",
                              "2|2009-01-06|收入|工资||3000|现金||||0|0|妈妈|88|b1|b2|b3"}));
        // The update does not name the hidden column at all, which is how 77 survives without ever
        // being loaded from the grid.
        QVERIFY(!m.SqlText.contains("sz_id"));
        QVERIFY(!m.Query->isActive()); // a write closes the shown result set
        QCOMPARE(grid.shownRows().size(), 0);
    }

    void modifyWritesEveryBoundColumnAndKeepsUnboundValues()
    {
        EngineFixture fx;
        TMoney m;
        TDBGrid grid;
        fx.open(m, "shouzhi", &grid);
        // Written straight to the database, so the engine knows nothing of this row until it is
        // shown and loaded.
        fx.db().execute("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark,"
                        " exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) values "
                        "('2009-01-05', '支出', '早餐', 4, '现金', '', '包子', '', '', 0, 0, '爸爸', '', 'x1', 'x2', "
                        "'', '')");
        LedgerForm form;
        m.InputForm = &form;
        EngineFixture::show(m);
        m.LoadRowFromGrid();
        m.ShowRowInForm();
        QCOMPARE(form.date->date(), QDate(2009, 1, 5));
        // 早餐 is not in the pick list: shown as typed text, no item selected.
        QCOMPARE(form.subkind->currentText(), QStringLiteral("早餐"));
        QCOMPARE(form.subkind->currentIndex(), -1);
        QCOMPARE(form.note->text(), QStringLiteral("包子"));
        form.subkind->setEditText("午餐");
        m.UpdateFromForm();
        // Only subkind differs from the inserted row. The values x1 and x2 come back although no
        // control holds them.
        QCOMPARE(fx.rows(kLedgerColumns, {1}).value(0),
                 QStringLiteral("2009-01-05|支出|午餐|4|现金||包子|||0|0|爸爸||x1|x2||"));
        // The values loaded for the modify are carried into the next insert (no control for the marks).
        m.InsertFromForm();
        QCOMPARE(fx.value("select mark1 || mark2 from shouzhi where id = 2"), QStringLiteral("x1x2"));
    }

    void insertTextByTypeWord_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored"); // typeof:value, or the start of the error text
        // columns: 2 f float, 3 i integer, 4 v varchar(10), 5 d datetime, 6 u number
        QTest::newRow("float null") << 2 << NullValue() << "real:0.0";
        QTest::newRow("float never set") << 2 << QVariant() << "real:0.0";
        QTest::newRow("float number") << 2 << QVariant(12.5) << "real:12.5";
        QTest::newRow("float number text") << 2 << QVariant("12.5") << "real:12.5";
        // Empty text is an error for a float column but becomes 0 for an integer column, as a row
        // further down shows. Null gives 0 in both.
        QTest::newRow("float empty text") << 2 << QVariant("") << "“”不是有效的数值";
        // Group separators are refused here, although TNumericEdit accepts the same text when it
        // is typed.
        QTest::newRow("float grouped text") << 2 << QVariant("1,234.5") << "“1,234.5”不是有效的数值";
        QTest::newRow("integer null") << 3 << NullValue() << "integer:0";
        QTest::newRow("integer empty text") << 3 << QVariant("") << "integer:0";
        QTest::newRow("integer number") << 3 << QVariant(12.0) << "integer:12";
        // A half goes to the even neighbour: 2.5 becomes 2, where rounding half up would give 3.
        QTest::newRow("integer half to even") << 3 << QVariant(2.5) << "integer:2";
        QTest::newRow("integer text") << 3 << QVariant("7") << "integer:7";
        QTest::newRow("integer word") << 3 << QVariant("x") << "“x”不是有效的整数";
        QTest::newRow("varchar text") << 4 << QVariant("早餐") << "text:早餐";
        QTest::newRow("varchar number") << 4 << QVariant(12.5) << "text:12.5";
        // A whole number gets no decimal part in a text column: 4.0 becomes "4", while 12.5 keeps
        // its decimals.
        QTest::newRow("varchar whole number") << 4 << QVariant(4.0) << "text:4";
        QTest::newRow("varchar null") << 4 << NullValue() << "text:";
        QTest::newRow("datetime date") << 5 << QVariant(QDate(2009, 1, 5)) << "text:2009-01-05";
        QTest::newRow("datetime moment") << 5 << QVariant(QDateTime(QDate(2009, 1, 5), QTime(8, 30)))
                                         << "text:2009-01-05 08:30:00";
        // A number is taken as days counted from 1899-12-30, and day 39818 is 2009-01-05.
        QTest::newRow("datetime days") << 5 << QVariant(39818.0) << "text:2009-01-05";
        // A text is refused even when it reads as a date; the accepted rows hold a date, a moment
        // or a number.
        QTest::newRow("datetime text") << 5 << QVariant("2009-01-05") << "“2009-01-05”不是有效的日期时间";
        // For a type word other than the four above, the kind of value decides: 3.5 is stored as
        // real, "abc" as text.
        QTest::newRow("other word number") << 6 << QVariant(3.5) << "real:3.5";
        QTest::newRow("other word text") << 6 << QVariant("abc") << "text:abc";
    }
    void insertTextByTypeWord()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        EngineFixture fx;
        // The ini section describes table v. FieldCount must equal the number of definitions, and
        // the keys count from 1, so defs[1] becomes Field2, the float column that the data rows
        // call column 2.
        WriteIniInteger(fx.dbIni(), "table_v", "FieldCount", 6);
        const QStringList defs{
            "id,integer,primary key,autoincrement", "f,float", "i,integer", "v,varchar(10)", "d,datetime", "u,number"};
        for (int i = 0; i < defs.size(); ++i)
            WriteIniString(fx.dbIni(), "table_v", QStringLiteral("Field%1").arg(i + 1), defs[i]);
        TMoney m;
        TDBGrid grid;
        fx.open(m, "v", &grid);
        EngineFixture::show(m);
        m.FieldDefs[column].CurrentValue = value;
        const QString name = m.FieldDefs[column].ColumnName;
        const QString error = ErrorOf<EConvertError>([&] { m.InsertFromForm(); });
        // An expected text with these words marks a row that must fail. Only the start is
        // compared, so the message may go on after it.
        if (stored.contains(QStringLiteral("不是有效"))) {
            QVERIFY2(error.startsWith(stored), qPrintable(error));
            QCOMPARE(fx.value("select count(*) from v"), QStringLiteral("0"));
            QVERIFY(m.Query->isActive()); // nothing ran: the shown rows stay
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(fx.value(QStringLiteral("select typeof(%1) || ':' || %1 from v").arg(name)), stored);
        }
    }

    void insertFromListFillsColumnsFromTwoOn()
    {
        EngineFixture fx;
        TMAK m;
        fx.open(m, "mak");
        // Fourteen entries: the name for subkind, then 0 to 11 for m1 to m12 and 12 for total.
        QStringList items{"食品"};
        for (int i = 0; i < 13; ++i)
            items << QString::number(i);
        m.InsertFromList(items);
        QCOMPARE(fx.rows("select subkind, m1, m12, total from mak"), QStringList{"食品|0|11|12"});
        QVERIFY(ErrorOf([&] { m.InsertFromList(items.mid(0, 5)); }).contains("列表索引越界"));
        // Entry 0 is subkind, so entry 3 is m3, a number column that refuses empty text.
        items[3] = "";
        QVERIFY(ErrorOf<EConvertError>([&] { m.InsertFromList(items); }).contains("不是有效的数值"));
        // Still the one row from the first insert: neither the short list nor the bad number left
        // anything behind.
        QCOMPARE(fx.value("select count(*) from mak"), QStringLiteral("1"));
    }

    void updateFromListChangesTheKeyRowsOnly()
    {
        EngineFixture fx;
        TMAK m;
        fx.open(m, "mak");
        QStringList food{"食品"}, traffic{"交通"};
        for (int i = 0; i < 13; ++i) {
            food << "1";
            traffic << "2";
        }
        m.InsertFromList(food);
        m.InsertFromList(traffic);
        // Unlike the insert list, this one starts with an entry ahead of subkind, for the id
        // column. That makes 15 entries against 14; without it every value would land one column
        // off.
        QStringList update{"", "食品"};
        for (int i = 0; i < 13; ++i)
            update << "5";
        m.UpdateFromList(update, "subkind", "食品");
        QCOMPARE(fx.rows("select subkind, m1, total from mak order by id"), (QStringList{"食品|5|5", "交通|2|2"}));
        QVERIFY(ErrorOf([&] { m.UpdateFromList(update.mid(0, 3), "subkind", "食品"); }).contains("列表索引越界"));
        // The column name contains a space and is refused as a name, with EDatabaseError and not
        // the conversion error that bad values raise.
        QVERIFY(
            ErrorOf<EDatabaseError>([&] { m.UpdateFromList(update, "sub kind", "食品"); }).contains("不是合法的名称"));
    }

    void deleteById()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "price");
        m.InsertFromList({"2009-01-05", "苹果", "斤", "4", ""});
        m.InsertFromList({"2009-01-06", "梨", "斤", "5", ""});
        // An id that matches no record is no error and deletes nothing.
        m.DeleteById(9999);
        QCOMPARE(m.CountRows("price"), 2);
        m.DeleteById(1);
        QCOMPARE(fx.rows("select id, goodsname from price"), QStringList{"2|梨"});
    }

    void theFirstCreatedControlOfATagWins()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "price");
        TestForm form;
        form.add<QDateEdit>(1002, "dtpDate")->setDate(QDate(2009, 1, 5));
        auto *goods = form.add<QLineEdit>(1003, "cboGoodsName");
        auto *panel = form.add<QWidget>(0, "panPrice");
        auto *second = new QLineEdit(panel);
        second->setProperty("tag", 1003); // created later, inside a panel
        goods->setText("苹果");
        second->setText("梨");
        m.InputForm = &form;
        // Both line edits claim column 3. If the later one won, 梨 would be stored.
        m.InsertFromForm();
        QCOMPARE(fx.value("select goodsname from price"), QStringLiteral("苹果"));
        m.FieldDefs[3].CurrentValue = QStringLiteral("香蕉");
        m.ShowRowInForm();
        QCOMPARE(goods->text(), QStringLiteral("香蕉"));
        // The second control is not filled either, so reading and showing agree on which control
        // stands for the column.
        QCOMPARE(second->text(), QStringLiteral("梨"));
    }

    void showRowInComboBoxes_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // The match ignores case and the list's spelling wins: stored "abc" selects item 0 and
        // shows "ABC".
        QTest::newRow("editable, other case") << true << "abc" << 0 << "ABC";
        QTest::newRow("drop-down, other case") << false << "def" << 1 << "DEF";
        QTest::newRow("editable, not in list") << true << "xyz" << -1 << "xyz";
        // A drop-down cannot show a text outside its list, so it has no selection and an empty
        // text. The stored value must still survive a modify, which the test checks further down.
        QTest::newRow("drop-down, not in list") << false << "xyz" << -1 << "";
        QTest::newRow("editable, empty") << true << "" << -1 << "";
        QTest::newRow("drop-down, empty") << false << "" << -1 << "";
    }
    void showRowInComboBoxes()
    {
        QFETCH(bool, editable);
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, text);
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        TestForm form;
        auto *combo = form.combo(1004, "cboSubKind", {"ABC", "DEF"}, editable);
        // Starts with DEF selected, so an index of -1 afterwards shows that ShowRowInForm cleared
        // the old pick.
        combo->setCurrentIndex(1);
        m.InputForm = &form;
        m.FieldDefs[4].CurrentValue = stored;
        m.ShowRowInForm();
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(combo->currentText(), text);
        // A modify writes back the stored value as long as the user has not picked an item.
        fx.db().execute("insert into shouzhi (date, subkind) values ('2009-01-05', 'old')");
        // Saves the form as a change to record 1 and reads the result back. The mode is set on
        // every call because the insert below switches to emAdd.
        auto modifyAndRead = [&] {
            m.EditMode = emModify;
            // Column 1 is the id. Setting it by hand replaces loading a row from the grid; an
            // update without it is refused, as updateNeedsALoadedRow shows.
            m.FieldDefs[1].CurrentValue = 1;
            m.UpdateFromForm();
            return fx.rows("select subkind from shouzhi where id = 1").value(0);
        };
        // With no item selected the stored text comes back, so the drop-down row writes "xyz"
        // although its current text is empty. With a match the list's spelling is written, so
        // "abc" becomes "ABC".
        QCOMPARE(modifyAndRead(), index < 0 ? stored : text);
        if (index < 0 && !editable && !stored.isEmpty()) {
            QCOMPARE(combo->placeholderText(), stored); // shown greyed
            // Not in an insert, and not once an item is picked.
            m.EditMode = emAdd;
            m.InsertFromForm();
            QCOMPARE(fx.rows("select subkind from shouzhi where id = 2").value(0), QString());
            combo->setCurrentIndex(0);
            QCOMPARE(modifyAndRead(), QStringLiteral("ABC"));
        }
    }

    void showRowInNumericAndDateEdits_data()
    {
        QTest::addColumn<QVariant>("money");
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("moneyText"); // or the start of the error
        QTest::newRow("number") << QVariant(12.5) << QVariant("2009-01-05") << "12.5";
        QTest::newRow("zero is not blank") << QVariant(0.0) << QVariant("2009-01-05") << "0";
        QTest::newRow("null is blank") << NullValue() << QVariant("2009-01-05") << "";
        QTest::newRow("number text") << QVariant("4") << QVariant(QDate(2009, 1, 5)) << "4";
        QTest::newRow("bad amount") << QVariant("abc") << QVariant("2009-01-05") << "“abc”不是有效的数值";
        // Month 13 does not exist. The amount in this row is valid, so the error can only come
        // from the date.
        QTest::newRow("bad date") << QVariant(1.0) << QVariant("2009-13-01") << "“2009-13-01”不是有效的日期";
    }
    void showRowInNumericAndDateEdits()
    {
        QFETCH(QVariant, money);
        QFETCH(QVariant, date);
        QFETCH(QString, moneyText);
        EngineFixture fx;
        TMoney m;
        fx.open(m, "shouzhi");
        LedgerForm form;
        // A value other than any expected one, so a blank field afterwards must come from
        // ShowRowInForm.
        form.money->setValue(7);
        m.InputForm = &form;
        m.FieldDefs[2].CurrentValue = date;
        m.FieldDefs[5].CurrentValue = money;
        const QString error = ErrorOf<EConvertError>([&] { m.ShowRowInForm(); });
        // After a failed conversion only the message is checked, not which controls were already
        // filled.
        if (moneyText.contains(QStringLiteral("不是有效"))) {
            QVERIFY2(error.startsWith(moneyText), qPrintable(error));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(form.date->date(), QDate(2009, 1, 5));
        QCOMPARE(form.money->text(), moneyText);
        // Zero and null both give the value 0.0, so isBlank is what tells them apart: "0" is not
        // blank, an empty text is.
        QCOMPARE(form.money->isBlank(), moneyText.isEmpty());
    }

    void updateNeedsALoadedRow()
    {
        EngineFixture fx;
        TMoney m;
        fx.open(m, "price");
        // Nothing was loaded, so the engine has no id to update and throws before it needs a form;
        // InputForm is not set here.
        QVERIFY(ErrorOf<EConvertError>([&] { m.UpdateFromForm(); }).startsWith("没有要修改的记录"));
    }

    void numericEditKeepsBlankApartFromZero()
    {
        TNumericEdit edit;
        QVERIFY(edit.isBlank());
        // A blank field also has the value 0, so code that must tell them apart has to ask
        // isBlank.
        QCOMPARE(edit.value(), 0.0);
        edit.setText("1,234.5");
        QCOMPARE(edit.value(), 1234.5);
        QVERIFY(!edit.isBlank());
        edit.setDisplayFormat(",#.###");
        edit.setValue(1234.5);
        // The format groups thousands and shows at most three decimals without filling up with
        // zeros: 1234.5 becomes 1,234.5, not 1,234.500.
        QCOMPARE(edit.text(), QStringLiteral("1,234.5"));
        edit.setValue(0);
        QCOMPARE(edit.text(), QStringLiteral("0"));
        QVERIFY(!edit.isBlank());
        // Code that reads the field through its property gets a number and not the grouped text.
        QCOMPARE(edit.property("value").metaType().id(), int(QMetaType::Double));
        edit.setBlank();
        QVERIFY(edit.isBlank());
    }
};

MOJUE_TEST_MAIN(TestWriting)
#include "tst_writing.moc"
