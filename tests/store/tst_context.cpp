// The application context (user count, plugin descriptors, pick lists) and the user registry.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/TListWidgets.h"
#include "store/Tools.h"
#include "store/uMainClass.h"
#include "store/uUser.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>

#include <sys/stat.h>

namespace {

// Returns only the permission bits: a regular file's 0100600 masked with 0777 gives 0600. A path
// that cannot be read gives 0, so a file that was never made fails a comparison with 0600 or 0700.
unsigned modeOf(const QString &path)
{
    // The word struct is needed, as the function stat hides the type of the same name.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

// The folder and m_main outlive each single test. Only the two INI files are reset in between, so
// a test that needs a folder or a plugin path sets it up itself.
class TestContext : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    TMain m_main;
    QString m_list;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. Without the two
    // removals a row would read what the row before it wrote, and the tests that compare whole
    // files would see extra keys.
    void init()
    {
        m_list = m_dir.filePath(QStringLiteral("list.ini"));
        QFile::remove(m_list);
        m_main.UsersIni = m_dir.filePath(QStringLiteral("users.ini"));
        QFile::remove(m_main.UsersIni);
    }

    // With no users.ini the count reads as 0. Setting it creates the file with CRLF line ends,
    // readable and writable by its owner alone.
    void userCount()
    {
        QCOMPARE(m_main.GetUserCount(), 0);
        m_main.SetUserCount(3);
        QCOMPARE(TestEnv::readFile(m_main.UsersIni), QByteArray("[User]\r\nUserCount=3\r\n"));
        QCOMPARE(m_main.GetUserCount(), 3);
        QCOMPARE(modeOf(m_main.UsersIni), 0600u);
    }

    // Saving two items over five rewrites count, s1 and s2 and leaves s3 to s5 in the file. The
    // old keys do no harm because loading stops at count.
    void savingFewerItemsLeavesTheOldKeys()
    {
        QVERIFY(TestEnv::writeFile(m_list, "[shouzhi_zhichu]\r\ncount=5\r\ns1=a\r\ns2=b\r\ns3=c\r\ns4=d\r\ns5=e\r\n"));
        QListWidget box;
        box.addItems({QStringLiteral("餐饮"), QStringLiteral("交通")});
        m_main.SaveListFromStrings(ListBoxTexts(&box), "shouzhi", "zhichu", m_list);
        QCOMPARE(TestEnv::readFile(m_list),
                 "[shouzhi_zhichu]\r\ncount=2\r\ns1=" + GbkCodec::encode(QStringLiteral("餐饮"))
                     + "\r\ns2=" + GbkCodec::encode(QStringLiteral("交通")) + "\r\ns3=c\r\ns4=d\r\ns5=e\r\n");
        // The stale entry shows that loading replaces the list rather than adding to it.
        QStringList items{"stale"};
        m_main.LoadListToStrings(items, "shouzhi", "zhichu", m_list);
        QCOMPARE(items, (QStringList{QStringLiteral("餐饮"), QStringLiteral("交通")}));

        // The list box path also drops what was there, and it selects the first row.
        QListWidget loaded;
        loaded.addItem("stale");
        FillListBox(&loaded, TMain::ListItems("shouzhi", "zhichu", m_list));
        QCOMPARE(loaded.count(), 2);
        QCOMPARE(loaded.currentRow(), 0);
    }

    // The count is kept as raw text to try forms that are not plain numbers. Two items are stored:
    // a count of 3 gives a third, empty item, 0x2 is read as hexadecimal 2, and text or a negative
    // number gives no items.
    void listCounts_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("abc") << QByteArray("abc") << QStringList{};
        QTest::newRow("negative") << QByteArray("-3") << QStringList{};
        QTest::newRow("more than stored") << QByteArray("3") << QStringList{"a", "b", ""};
        QTest::newRow("hex") << QByteArray("0x2") << QStringList{"a", "b"};
    }
    void listCounts()
    {
        QFETCH(QByteArray, count);
        QFETCH(QStringList, items);
        QVERIFY(TestEnv::writeFile(m_list, "[goods_unitname]\r\ncount=" + count + "\r\ns1=a\r\ns2=b\r\n"));
        QStringList got{"stale"};
        m_main.LoadListToStrings(got, "goods", "unitname", m_list);
        QCOMPARE(got, items);
        QListWidget box;
        box.addItem("stale");
        FillListBox(&box, TMain::ListItems("goods", "unitname", m_list));
        QCOMPARE(box.count(), items.size());
        // An empty list has no row to select, so the current row is then -1.
        QCOMPARE(box.currentRow(), items.isEmpty() ? -1 : 0);
    }

    // A count of 2147483647 is cut to MaxListItems, so the loop stays short and the list small.
    // The one stored item still comes first, and the rest is padding.
    void aDamagedCountDoesNotHang()
    {
        QVERIFY(TestEnv::writeFile(m_list, "[goods_unitname]\r\ncount=2147483647\r\ns1=a\r\n"));
        QStringList got;
        m_main.LoadListToStrings(got, "goods", "unitname", m_list);
        QCOMPARE(got.size(), TMain::MaxListItems);
        QCOMPARE(got.first(), QStringLiteral("a"));
    }

    // The index and text columns are what the combo box shows after the fill. It starts with x and
    // y, index 1 and, if editable, the text "typed".
    void loadListToCombo_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("selectFirst");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        const QStringList old{"x", "y"};
        const QStringList fresh{QStringLiteral("工资"), QStringLiteral("奖金")};
        // The test writes only the zhichu list, so shouru has no section. The combo box then keeps
        // its items, index and text, even though selectFirst is true.
        QTest::newRow("missing, editable") << true << true << "shouru" << old << 1 << "typed";
        QTest::newRow("missing, list") << false << true << "shouru" << old << 1 << "y";
        // A refill without selectFirst leaves no item current (-1). An editable box still keeps
        // the typed text, while a plain list has nothing to show.
        QTest::newRow("editable keeps typed") << true << false << "zhichu" << fresh << -1 << "typed";
        QTest::newRow("list shows nothing") << false << false << "zhichu" << fresh << -1 << "";
        QTest::newRow("select first") << true << true << "zhichu" << fresh << 0 << QStringLiteral("工资");
        QTest::newRow("select first, list") << false << true << "zhichu" << fresh << 0 << QStringLiteral("工资");
    }
    void loadListToCombo()
    {
        QFETCH(bool, editable);
        QFETCH(bool, selectFirst);
        QFETCH(QString, section);
        QFETCH(QStringList, items);
        QFETCH(int, index);
        QFETCH(QString, text);
        WriteIniInteger(m_list, "shouzhi_zhichu", "count", 2);
        WriteIniString(m_list, "shouzhi_zhichu", "s1", QStringLiteral("工资"));
        WriteIniString(m_list, "shouzhi_zhichu", "s2", QStringLiteral("奖金"));
        QComboBox combo;
        combo.setEditable(editable);
        combo.addItems({"x", "y"});
        // Index 1 is chosen because 0 is what both a first insertion and selectFirst would give;
        // only 1 shows that the old selection was kept.
        combo.setCurrentIndex(1);
        // This must follow setCurrentIndex, which would replace the edit text with "y".
        if (editable)
            combo.setEditText("typed");
        FillCombo(&combo, TMain::ListItems("shouzhi", section, m_list), selectFirst);
        QStringList got;
        for (int i = 0; i < combo.count(); ++i)
            got << combo.itemText(i);
        QCOMPARE(got, items);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.currentText(), text);
    }

    // Works from no file at all: the first append makes s1 and count=1. The second must also raise
    // count to 2, or the load below would return one item.
    void appendListItem()
    {
        m_main.AppendListItem(QStringLiteral("现金"), "trans", "fromkind", m_list);
        QCOMPARE(TestEnv::readFile(m_list),
                 "[trans_fromkind]\r\ns1=" + GbkCodec::encode(QStringLiteral("现金")) + "\r\ncount=1\r\n");
        m_main.AppendListItem("b", "trans", "fromkind", m_list);
        QStringList items;
        m_main.LoadListToStrings(items, "trans", "fromkind", m_list);
        QCOMPARE(items, (QStringList{QStringLiteral("现金"), "b"}));
    }

    void plugins_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QStringList>("values"); // lines 1..12
        QTest::addColumn<int>("number");
        const QByteArray full = "Name:Demo\r\nSite:abc:x\r\nno colon\r\n::Author\r\n5\r\n6:\r\n7:seven\r\n"
                                "Version:42\r\n9:a\r\n10:b\r\n11:c\r\n12:d\r\n13:ignored\r\n";
        QTest::newRow("full") << full << QStringList{"Demo", "abc", "", "", "", "", "seven", "42", "a", "b", "c", "d"}
                              << 42;
        // Plain LF ends and a last line without an end are accepted too, and the lines that are
        // absent read as empty.
        QTest::newRow("three lines") << QByteArray("Name:Short\nB:b\nC:c")
                                     << QStringList{"Short", "b", "c", "", "", "", "", "", "", "", "", ""} << 0;
        QTest::newRow("line 8 not a number") << QByteArray("1:a\n2:\n3:\n4:\n5:\n6:\n7:\n8:x\n")
                                             << QStringList{"a", "", "", "", "", "", "", "x", "", "", "", ""} << 0;
        QTest::newRow("GBK") << ("名称:" + GbkCodec::encode(QStringLiteral("插件")))
                             << QStringList{QStringLiteral("插件"), "", "", "", "", "", "", "", "", "", "", ""} << 0;
        // An empty descriptor still counts as one plugin, with twelve empty values.
        QTest::newRow("empty") << QByteArray() << QStringList(12, QString()) << 0;
    }
    void plugins()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(QStringList, values);
        QFETCH(int, number);
        // A new folder for each row keeps the count at exactly one. Its path has no final slash,
        // so one is added for PluginDir.
        QTemporaryDir dir;
        m_main.PluginDir = dir.path() + QLatin1Char('/');
        QVERIFY(TestEnv::writeFile(dir.filePath("demo.txt"), descriptor));
        m_main.LoadPlugins();
        QCOMPARE(m_main.PluginCount, 1);
        const TPluginInfo &info = m_main.Plugins[0];
        QCOMPARE(QStringList(info.Values.cbegin(), info.Values.cend()), values);
        QCOMPARE(info.Number, number);
        QCOMPARE(info.FileName, dir.filePath("demo.txt"));
    }

    // A folder that does not exist gives a count of 0, also when an earlier load had found
    // plugins.
    void pluginFolderLimits()
    {
        m_main.PluginDir = m_dir.filePath("no-plugin-folder/");
        m_main.LoadPlugins();
        QCOMPARE(m_main.PluginCount, 0);

        QTemporaryDir dir;
        m_main.PluginDir = dir.path() + QLatin1Char('/');
        // The numbers are padded to three digits so that name order equals number order: p000 to
        // p104. Unpadded, p10 would sort before p2 and the checks at positions 0 and 99 would not
        // hold.
        for (int i = 0; i < 105; ++i)
            QVERIFY(TestEnv::writeFile(dir.filePath(QStringLiteral("p%1.txt").arg(i, 3, 10, QLatin1Char('0'))),
                                       "Name:P" + QByteArray::number(i)));
        // This name sorts before p000.txt, so if the folder were taken for a descriptor, it would
        // push P0 out of position 0.
        QVERIFY(QDir().mkdir(dir.filePath("folder.txt"))); // not a descriptor
        m_main.LoadPlugins();
        QCOMPARE(m_main.PluginCount, TMain::MaxPlugins);
        QCOMPARE(m_main.Plugins[0].Values[0], QStringLiteral("P0"));
        QCOMPARE(m_main.Plugins[99].Values[0], QStringLiteral("P99"));
    }

    void nickNameExists_data()
    {
        QTest::addColumn<QByteArray>("registry"); // "" means no users.ini
        QTest::addColumn<QString>("nick");
        QTest::addColumn<bool>("exists");
        // UserCount is 2 although a user3 section exists, which makes Gamma a name outside the
        // registry.
        const QByteArray two = "[User]\r\nUserCount=2\r\n[user1]\r\nUserID=1\r\nNickName=Alpha\r\n"
                               "[user2]\r\nUserID=2\r\nNickName=Beta\r\n[user3]\r\nNickName=Gamma\r\n";
        QTest::newRow("no users.ini") << QByteArray() << "Alpha" << false;
        QTest::newRow("second user") << two << "Beta" << true;
        QTest::newRow("other case") << two << "alpha" << false;
        QTest::newRow("exact") << two << "Alpha" << true;
        QTest::newRow("beyond the count") << two << "Gamma" << false;
        // The counted user has no section, so its name reads as empty and equals the empty name
        // asked for.
        QTest::newRow("empty name, no user") << QByteArray("[User]\r\nUserCount=1\r\n") << "" << true;
        QTest::newRow("empty name, all named") << two << "" << false;
        // Sections and keys are found in any case, unlike the nickname itself, and the huge count
        // does not keep Alpha from being found.
        QTest::newRow("damaged count") << QByteArray("[user]\r\nusercount=999999999\r\n[USER1]\r\nnickname=Alpha\r\n")
                                       << "Alpha" << true;
        QTest::newRow("GBK name") << ("[User]\r\nUserCount=1\r\n[user1]\r\nNickName="
                                      + GbkCodec::encode(QStringLiteral("小明")))
                                  << QStringLiteral("小明") << true;
    }
    void nickNameExists()
    {
        QFETCH(QByteArray, registry);
        QFETCH(QString, nick);
        QFETCH(bool, exists);
        // An empty registry writes nothing, so the file stays absent, as init left it.
        if (!registry.isEmpty())
            QVERIFY(TestEnv::writeFile(m_main.UsersIni, registry));
        QCOMPARE(TUser::NickNameExists(m_main.UsersIni, nick), exists);
    }

    // The new section goes after everything already there, even after login. UserCount stays 2:
    // SaveToUsersIni does not raise it, so the user is counted only after a separate SetUserCount.
    void saveToUsersIniKeepsOrderAndOtherUsers()
    {
        const QByteArray before = "[User]\r\nUserCount=2\r\n"
                                  "[user1]\r\nUserID=1\r\nNickName=Alpha\r\nPwdMD5=aaaa\r\nEmail=a@x\r\n"
                                  "[user2]\r\nUserID=2\r\nNickName=Beta\r\nPwdMD5=bbbb\r\nEmail=b@x\r\n"
                                  "[login]\r\nskiplogin=0\r\nlastlogin=Beta\r\n";
        QVERIFY(TestEnv::writeFile(m_main.UsersIni, before));
        // Widened first, so that the 0600 below can only come from the save.
        QFile::setPermissions(m_main.UsersIni, QFile::permissions(m_main.UsersIni) | QFileDevice::ReadOther);
        TUser user;
        user.UserID = 3;
        user.NickName = QStringLiteral("小明");
        user.Password = QStringLiteral("s3cret-word");
        user.PwdMD5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        user.Email = QStringLiteral("m@example.org");
        user.SaveToUsersIni(m_main.UsersIni);
        const QByteArray after = TestEnv::readFile(m_main.UsersIni);
        QCOMPARE(after,
                 before + "[user3]\r\nUserID=3\r\nNickName=" + GbkCodec::encode(QStringLiteral("小明"))
                     + "\r\nPwdMD5=0123456789abcdef0123456789abcdef\r\nEmail=m@example.org\r\n");
        // Only the digest may reach the disk, never the clear password held in the same record.
        QVERIFY(!after.contains("s3cret"));
        QCOMPARE(modeOf(m_main.UsersIni), 0600u); // narrowed even when it was wider

        user.UserDir = m_dir.filePath("user3/");
        // SaveToMyIni does not make the folder, so it must exist first. In my.ini the section is
        // plain "user", without the number.
        QVERIFY(QDir().mkdir(user.UserDir));
        user.MyIni = user.UserDir + "my.ini";
        user.SaveToMyIni();
        QCOMPARE(TestEnv::readFile(user.MyIni),
                 "[user]\r\nUserID=3\r\nNickName=" + GbkCodec::encode(QStringLiteral("小明"))
                     + "\r\nPwdMD5=0123456789abcdef0123456789abcdef\r\nEmail=m@example.org\r\n");
        QCOMPARE(modeOf(user.MyIni), 0600u);
    }

    // The result is reported through Status, not thrown. A folder that exists already counts as a
    // failure, and so does a missing parent, which is why users/ is made beforehand.
    void createUserDir()
    {
        TUser user;
        const QString users = m_dir.filePath("users/");
        QVERIFY(QDir().mkpath(users));
        user.UserDir = users + "user1/";
        user.CreateUserDir();
        QCOMPARE(user.Status, int(usDirCreated));
        QVERIFY(QFileInfo(user.UserDir).isDir());
        QCOMPARE(modeOf(user.UserDir), 0700u);
        user.CreateUserDir(); // exists already
        QCOMPARE(user.Status, int(usDirFailed));
        // Status still says failed from the call before; setting it back proves that the next call
        // reports its own failure.
        user.Status = usDirCreated;
        user.UserDir = m_dir.filePath("no-users/user1/");
        user.CreateUserDir(); // missing parent
        QCOMPARE(user.Status, int(usDirFailed));
        user.MyIni = user.UserDir + "my.ini";
        // Unlike CreateUserDir, a save into the missing folder throws, so a caller has to be ready
        // to catch it.
        QVERIFY_THROWS_EXCEPTION(EIniWriteError, user.SaveToMyIni());
    }
};

MOJUE_TEST_MAIN(TestContext)
#include "tst_context.moc"
