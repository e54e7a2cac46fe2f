// Pick-list items that list.ini would not give back as typed are refused in the pick-list
// editor with a message naming the problem: characters GBK cannot hold, quotes, line breaks.
// The item keeps its old name (a new item goes), and nothing reaches list.ini.
#include "TestMain.h"

#include "EntryInput.h"
#include "TSetupFixture.h"
#include "platform/TextRules.h"

namespace {

// Closes the open editor with Enter, keeping what was typed into it.
void CloseEditor(TSetupFixture &f)
{
    QLineEdit *editor = f.Editor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // Enter closes the editor through a queued call
    QVERIFY(!f.Editor());
    QCoreApplication::processEvents(); // the window's handler of the closed editor is queued too
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestSetupListText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Msg::clearShown(); }

    void refusedItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<bool>("newItem");
        const struct {
            const char *name;
            QString text;
            QString message;
            bool keys; // can be typed key by key (a line break cannot: Enter closes the editor)
        } cases[] = {
            {"beyond the basic plane", QStringLiteral("𠮷野家"), TextRules::NonGbkMessage(QStringLiteral("𠮷")), true},
            {"extension A", QStringLiteral("䶮"), TextRules::NonGbkMessage(QStringLiteral("䶮")), true},
            {"no-break space", QStringLiteral("全\u00A0家"), TextRules::NonGbkMessage(QStringLiteral("\u00A0")), true},
            {"Korean", QStringLiteral("가족"), TextRules::NonGbkMessage(QStringLiteral("가")), true},
            {"double quote inside", QStringLiteral("a\"b"), TextRules::QuoteMessage(QStringLiteral("\"")), true},
            {"in double quotes", QStringLiteral("\"全家\""), TextRules::QuoteMessage(QStringLiteral("\"")), true},
            {"apostrophe", QStringLiteral("O'Neil"), TextRules::QuoteMessage(QStringLiteral("'")), true},
            {"line break", QStringLiteral("早\n晚"), TextRules::LineBreakMessage(), false},
        };
        for (const auto &c : cases)
            for (const bool im : {false, true})
                for (const bool added : {false, true})
                    if (im || c.keys)
                        QTest::addRow("%s, %s, %s", c.name, im ? "input method" : "keys", added ? "new" : "edited")
                            << c.text << c.message << im << added;
    }
    void refusedItems()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, inputMethod);
        QFETCH(bool, newItem);
        TSetupFixture f;
        const QStringList items{QStringLiteral("本人"), QStringLiteral("配偶")};
        TSetupFixture::SetList(5, items);
        f.Choose(5);
        if (newItem) {
            f.Click(f.w->btnListAdd);
        } else {
            f.SelectRow(1);
            f.Click(f.w->btnListEdit);
        }
        QLineEdit *editor = f.Editor();
        QVERIFY(editor);
        editor->selectAll();
        if (inputMethod)
            EntryInput::Commit(editor, text);
        else
            EntryInput::TypeText(editor, text);
        QCOMPARE(editor->text(), text);
        CloseEditor(f);
        QCOMPARE(Msg::shownTexts(), QStringList{message});
        QCOMPARE(f.Items(), items);
        f.Click(f.w->btnListSave);
        QCOMPARE(TSetupFixture::Saved(5), items);
    }

    // What list.ini keeps as typed is taken: Chinese, the symbols GBK holds, blanks inside.
    void keptItems()
    {
        TSetupFixture f;
        TSetupFixture::SetList(5, {QStringLiteral("本人")});
        f.Choose(5);
        const QString text = QStringLiteral("全家 ·（老人）€");
        f.Click(f.w->btnListAdd);
        EntryInput::Commit(f.Editor(), text);
        CloseEditor(f);
        QVERIFY(Msg::shownTexts().isEmpty());
        f.Click(f.w->btnListSave);
        QCOMPARE(TSetupFixture::Saved(5), (QStringList{QStringLiteral("本人"), text}));
    }

    // A transfer account renamed to a name GBK cannot hold is no rename: the old name, its
    // transfers and the saved list stay.
    void transferAccountRefused()
    {
        TSetupFixture f;
        f.AddTransfer(QStringLiteral("2026-03-01"), QStringLiteral("现金"), QStringLiteral("信用卡"), 1);
        f.Choose(TfrmSetup::TransList);
        const QStringList before = TSetupFixture::Saved(TfrmSetup::TransList);
        f.EditRow(0, QStringLiteral("현금"));
        QCOMPARE(Msg::shownTexts(), QStringList{TextRules::NonGbkMessage(QStringLiteral("현"))});
        QCOMPARE(f.Items().first(), QStringLiteral("现金"));
        QCOMPARE(TSetupFixture::Saved(TfrmSetup::TransList), before);
        QCOMPARE(f.StoredTransfers(QStringLiteral("fromkind")), QStringList{QStringLiteral("现金")});
    }

    void firstCharacterGbkCannotHold()
    {
        QCOMPARE(TextRules::FirstNonGbk(QStringLiteral("家庭𠮷䶮")), QStringLiteral("𠮷"));
        QCOMPARE(TextRules::FirstNonGbk(QStringLiteral("全家?€")), QString());
        QCOMPARE(TextRules::NonGbkMessage(QStringLiteral("𠮷")),
                 QStringLiteral("输入的内容中的字符\"𠮷\"（U+20BB7）无法保存，\r\n请删除或者换用其他字符后重新输入。"));
        QVERIFY(TextRules::NonGbkMessage(QStringLiteral("\u00A0")).contains(QStringLiteral("U+00A0")));
    }
};

MOJUE_TEST_MAIN(TestSetupListText)
#include "tst_setuplisttext.moc"
