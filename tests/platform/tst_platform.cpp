// The small platform layers: GBK codec, message layer, command boundary, clock.
#include "TestMain.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/ModalGuard.h"
#include "platform/TApplication.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

// Drives the codec, the message layer, the command boundary, the clock and the modal guard
// directly, without a main window. Each codec test takes its rows from the _data method of the
// same name. The message tests share one process-wide record of shown messages, so those that read
// it clear it first. Responder, clock and guard are process-wide as well, which is why the tests
// that change them set them again before they end.
class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gbk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc=1") << QByteArray("abc=1");
        QTest::newRow("chinese") << QStringLiteral("现金") << QByteArray::fromHex("cfd6bdf0");
        // The emoji is one character held in two UTF-16 units, yet a single '?' is expected:
        // replacement goes by character, not by unit.
        QTest::newRow("not in gbk") << QStringLiteral("a😀") << QByteArray("a?");
        // Each unpaired surrogate becomes its own '?', and the "b" after the first must survive,
        // so an encoder may not swallow the next unit while looking for the missing half.
        QTest::newRow("lone surrogates") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00))
                                         << QByteArray("a?b?");
        QTest::newRow("lone surrogate at the end") << (QStringLiteral("a") + QChar(0xD800)) << QByteArray("a?");
        QTest::newRow("ignorable characters") << QStringLiteral("a\u200Bb\u00AD\uFFF7") << QByteArray("a?b??");
    }
    void gbk()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(GbkCodec::encode(text), bytes);
        // A '?' in the expected bytes stands for a character that was lost, so those rows cannot
        // be turned back into their text; the others must survive the round trip.
        if (!bytes.contains('?'))
            QCOMPARE(GbkCodec::decode(bytes), text);
    }

    // Bytes that are no GBK text never vanish: each bad or cut-off sequence gives U+FFFD.
    void gbkDecodesBadBytesAsReplacements_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut off at the end") << QByteArray::fromHex("61b0") << QStringLiteral("a\ufffd");
        QTest::newRow("pair, then a cut-off lead") << QByteArray::fromHex("cfd6bd") << QStringLiteral("现\ufffd");
        QTest::newRow("lead alone") << QByteArray::fromHex("81") << QStringLiteral("\ufffd");
        // 0x20 cannot be the second byte of a pair, so just the lead 81 is replaced and the blank
        // is read again as itself: 81 20 62 gives U+FFFD, blank, "b".
        QTest::newRow("lead before a blank") << QByteArray::fromHex("812062") << QStringLiteral("\ufffd b");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void gbkDecodesBadBytesAsReplacements()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(GbkCodec::decode(bytes), text);
    }

    void gb18030_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("gbk") << QByteArray::fromHex("cfd6bdf0") << QStringLiteral("现金");
        QTest::newRow("emoji") << QByteArray::fromHex("9439fc36") << QStringLiteral("😀");
        QTest::newRow("ext b") << QByteArray::fromHex("9532823661") << QStringLiteral("𠀀a");
        QTest::newRow("cut off at the end") << QByteArray::fromHex("61cf") << QStringLiteral("a\ufffd");
        // FF starts no sequence, so it is replaced alone and the 61 behind it still comes out as
        // "a".
        QTest::newRow("invalid lead") << QByteArray::fromHex("ff61") << QStringLiteral("\ufffda");
        QTest::newRow("ascii") << QByteArray("a;b c") << QStringLiteral("a;b c");
        QTest::newRow("two-byte UTF-8") << QByteArray::fromHex("a8a6a1a4") << QStringLiteral("é·");
        // 3B is ';', which is no valid second byte after 81. Were it consumed with the lead, a
        // delimiter would vanish and text split on ';' would lose a field boundary.
        QTest::newRow("lead before a delimiter") << QByteArray::fromHex("cfd6813b") << QStringLiteral("现\ufffd;");
    }
    // Decoded to UTF-16, or straight to UTF-8 after what a buffer already holds.
    void gb18030()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(GbkCodec::decodeGb18030(bytes), text);
        // The buffer starts non-empty so that the comparison also fails if the append overwrites
        // or clears what was there.
        QByteArray utf8("前");
        GbkCodec::appendGb18030AsUtf8(bytes.constData(), bytes.size(), utf8);
        QCOMPARE(utf8, QByteArray("前") + text.toUtf8());
    }

    void messagesAnswerFromQueueThenDefault()
    {
        Msg::clearShown();
        // One answer is queued for three questions: the first takes it, the second falls back to
        // No, and the third to the Yes passed as its default.
        Msg::queueAnswer(Msg::Yes);
        QCOMPARE(Msg::question(QStringLiteral("一")), Msg::Yes);
        QCOMPARE(Msg::question(QStringLiteral("二")), Msg::No);
        QCOMPARE(Msg::question(QStringLiteral("三"), Msg::Yes), Msg::Yes);
        Msg::warning(QStringLiteral("四"));
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].caption, QStringLiteral("墨蕨账簿"));
        QCOMPARE(shown[1].defaultButton, Msg::No);
        QCOMPARE(shown[3].icon, Msg::Warning);
        QCOMPARE(Msg::shownTexts(), (QStringList{"一", "二", "三", "四"}));
    }

    void keptOnTopAndThePlainBox()
    {
        Msg::clearShown();
        Msg::information(QStringLiteral("一"), nullptr, Msg::KeepOnTop);
        Msg::warning(QStringLiteral("二"));
        QCOMPARE(Msg::question(QStringLiteral("三"), Msg::Yes, nullptr, Msg::KeepOnTop), Msg::Yes);
        Msg::plain(QStringLiteral("copy dir ok"));
        const auto shown = Msg::shownMessages();
        QCOMPARE(shown.size(), 4);
        QVERIFY(shown[0].onTop);
        QVERIFY(!shown[1].onTop);
        QVERIFY(shown[2].onTop);
        QCOMPARE(shown[3].icon, Msg::NoIcon);
        QCOMPARE(shown[3].buttons, int(Msg::Ok));
        QCOMPARE(shown[3].caption, QStringLiteral("墨蕨账簿 3.0"));
        QVERIFY(!shown[3].onTop);
    }

    // Without the responder the real box carries the flag to the window system.
    void theRealBoxIsKeptOnTop()
    {
        // With the responder off, Msg::plain opens a real QMessageBox and blocks until it is
        // closed, so the code that inspects and closes it has to be scheduled beforehand.
        Msg::installTestResponder(false);
        bool onTop = false;
        QString caption;
        // The zero timer fires once the box runs its event loop. It copies what the checks need,
        // then clicks the first button so that Msg::plain can return.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            caption = box->windowTitle();
            box->buttons().first()->click();
        });
        Msg::plain(QStringLiteral("backup ok"), nullptr, Msg::KeepOnTop);
        // The responder comes back before the checks, because a failing QVERIFY leaves the method
        // at once and later tests would then meet real boxes.
        Msg::installTestResponder(true);
        QVERIFY(onTop);
        QCOMPARE(caption, QStringLiteral("墨蕨账簿 3.0"));
    }

    void commandBoundaryShowsTheError()
    {
        Msg::clearShown();
        // The exception must not leave RunCommand: it is turned into a false result and one
        // critical message.
        QVERIFY(!RunCommand([] {
            throw EIniWriteError(IniFile::writeErrorText(QStringLiteral("/x/y.ini"), QStringLiteral("磁盘空间不足")));
        }));
        // A command that ends normally gives true and adds no message, which the exact one-entry
        // list below confirms.
        QVERIFY(RunCommand([] {}));
        QCOMPARE(Msg::shownTexts(),
                 QStringList{QStringLiteral("Unable to write to /x/y.ini\r\n无法写入这个文件：磁盘空间不足。\r\n"
                                            "文件中原有的内容没有改变。")});
        QCOMPARE(Msg::shownMessages().first().icon, Msg::Critical);
    }

    void clockCanBeFixed()
    {
        Clock::setFixed(QDateTime(QDate(2009, 3, 31), QTime(23, 59)));
        QCOMPARE(Clock::today(), QDate(2009, 3, 31));
        // An invalid QDateTime ends the fixed time. The year check just has to tell the running
        // date from the fixed 2009.
        Clock::setFixed(QDateTime());
        QVERIFY(Clock::today().year() >= 2024);
    }

    // The last test: it replaces the guard the test start installs.
    void modalWindowLeftOpenIsRejectedByTheGuard()
    {
        QStringList stuck;
        // The callback gets the object name of the window that stayed open for the 50 ms set here,
        // and collects it in a local list.
        Modal::SetTestGuard(50, [&](const QString &name) { stuck << name; });
        QDialog forgotten;
        forgotten.setObjectName(QStringLiteral("dlgForgotten"));
        QElapsedTimer clock;
        clock.start();
        // Nothing in the test closes the dialog, so Exec can return just because the guard rejects
        // it; the 5000 ms bound below leaves ample room for a slow machine.
        QCOMPARE(Modal::Exec(forgotten), int(QDialog::Rejected));
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(stuck, QStringList{QStringLiteral("dlgForgotten")});
        // Takes the callback out while the list it refers to still exists.
        Modal::SetTestGuard(0, {});
    }
};

MOJUE_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
