/*
 * Puts registered users on disk and then answers the dialogs that the tested code opens. MakeUsers
 * composes the ini text and hands it to WriteText, which turns it into CRLF lines in GBK before
 * WriteBytes stores it. TModalScript keeps a queue of functions: a dialog that reaches the runner
 * in Modal takes one off the front, and the int it returns is the answer. Register, SignIn,
 * SignInAs and Press build such functions from Type and Click. A script must exist before the
 * first dialog opens and outlive the last one.
 */
#pragma once
// Small helpers shared by the main-window tests: raw file bytes, a users.ini with registered
// users, and a modal runner that plays the user of a dialog.
#include "platform/GbkCodec.h"
#include "platform/Modal.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

// QCOMPARE and QVERIFY for the body of a modal step (which returns the dialog's answer).
#define STEP_COMPARE(actual, expected)                                                                                 \
    do {                                                                                                               \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))                                \
            return int(QDialog::Rejected);                                                                             \
    } while (false)
// A step returns int, so the bare return inside QVERIFY would not compile there; a failed check is
// recorded and the dialog is answered with Rejected.
#define STEP_VERIFY(statement)                                                                                         \
    do {                                                                                                               \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__))                         \
            return int(QDialog::Rejected);                                                                             \
    } while (false)

namespace Fixture {

// md5("abcd"), the digest of the usual test password.
inline const QString kAbcd = QStringLiteral("e2fc714c4727ee9395f324cd2e7f331f");

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline void WriteText(const QString &path, const QString &text)
{
    // Pass text with bare \n only: "a\nb" becomes "a\r\nb", but a \r\n already present would
    // become \r\r\n.
    QString crlf = text;
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    WriteBytes(path, GbkCodec::encode(crlf));
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    // A file that can't be opened and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline unsigned ModeOf(const QString &path)
{
    struct stat st {};
    // The mask drops the file type bits, so a regular file of mode 0100600 gives 0600. A failed
    // stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// users.ini with the given names, each with password "abcd" and e-mail <name>@x.y; the user
// folders with the shipped templates are made as registration would.
struct TUserEntry {
    TUserEntry(const char *name, const QString &digest = kAbcd, const QString &email = {})
        : Name(QString::fromUtf8(name)),
          Digest(digest),
          Email(email)
    {}
    QString Name;
    QString Digest;
    QString Email;
};

inline void MakeUsers(const QString &programFolder, const QList<TUserEntry> &users, const QString &login = {})
{
    QString text = QStringLiteral("[User]\nUserCount=%1\n").arg(users.size());
    for (int i = 0; i < users.size(); ++i) {
        const TUserEntry &u = users[i];
        // The number fills both %1 places first. The other three values then go in with one call,
        // so a "%3" inside a name is not taken for a placeholder.
        text += QStringLiteral("[user%1]\nUserID=%1\nNickName=%2\nPwdMD5=%3\nEmail=%4\n")
                    .arg(i + 1)
                    .arg(u.Name, u.Digest, u.Email.isEmpty() ? u.Name + QStringLiteral("@x.y") : u.Email);
        const QString dir = programFolder + QStringLiteral("users/user%1/").arg(i + 1);
        QDir().mkpath(dir);
        for (const char *name : {"db.ini", "list.ini", "chart.ini", "plan.ini"}) {
            const QString src = programFolder + QStringLiteral("config/") + QString::fromLatin1(name);
            // Files the user folder already has are kept, so a second call rewrites users.ini but
            // not the user's own copies.
            if (QFile::exists(src) && !QFile::exists(dir + QString::fromLatin1(name)))
                QFile::copy(src, dir + QString::fromLatin1(name));
        }
    }
    // Appended as it stands, so it must bring its own section header, such as
    // "[login]\nskiplogin=1\n".
    text += login;
    WriteText(programFolder + QStringLiteral("config/users.ini"), text);
}

// Plays the user of the next dialogs: each call of the runner takes the next step.
// A step gets the real dialog (shown) and returns its answer.
class TModalScript {
public:
    using Step = std::function<int(QDialog &)>;
    TModalScript()
    {
        Modal::ClearRunDialogs();
        // The runner holds this object's address, so the script must not be copied or moved while
        // in use; the destructor takes the runner out again.
        Modal::SetTestRunner([this](QDialog &d) { return Next(d); });
    }
    ~TModalScript() { Modal::SetTestRunner({}); }
    TModalScript &Then(Step step)
    {
        m_steps.append(std::move(step));
        return *this;
    }
    int Remaining() const { return int(m_steps.size()); }
    QStringList Run() const { return Modal::RunDialogs(); }

private:
    int Next(QDialog &dialog)
    {
        // Answering Rejected lets a test with too few steps go on to its checks instead of waiting
        // for input.
        if (m_steps.isEmpty()) {
            qWarning("unscripted dialog %s", qPrintable(dialog.objectName()));
            return QDialog::Rejected;
        }
        // The step leaves the queue before it runs, so a dialog opened from within it gets the
        // following step.
        return m_steps.takeFirst()(dialog);
    }
    QList<Step> m_steps;
};

inline void Type(QDialog &dialog, const char *field, const QString &text)
{
    auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(field));
    QVERIFY2(edit, field);
    // setText emits textChanged but not textEdited.
    edit->setText(text);
}

inline void Click(QDialog &dialog, const char *button)
{
    auto *b = dialog.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    // A disabled button ignores the click, and the dialog's result then stays as it was.
    b->click();
}

// Steps for the two start-up dialogs.
inline TModalScript::Step Register(const QString &nick, const QString &password, const QString &email)
{
    // Captured by value, because the step runs long after the arguments of this call are gone.
    return [=](QDialog &d) {
        Type(d, "txtNickName", nick);
        Type(d, "txtPassword", password);
        Type(d, "txtEmail", email);
        Click(d, "btnNewUserOK");
        return d.result();
    };
}

inline TModalScript::Step SignIn(const QString &password, const QString &expectName = {})
{
    return [=](QDialog &d) {
        const QString shown = d.findChild<QLineEdit *>(QStringLiteral("txtNickName"))->text();
        // A null name, the default, skips the check; an empty but non-null one demands an empty
        // field.
        if (!expectName.isNull()
            && !QTest::qCompare(shown, expectName, "txtNickName", "expectName", __FILE__, __LINE__))
            return int(QDialog::Rejected);
        Type(d, "txtPassword", password);
        Click(d, "btnUserLoginOK");
        return d.result();
    };
}

inline TModalScript::Step SignInAs(const QString &name, const QString &password)
{
    return [=](QDialog &d) {
        Type(d, "txtNickName", name);
        Type(d, "txtPassword", password);
        Click(d, "btnUserLoginOK");
        return d.result();
    };
}

inline TModalScript::Step Press(const char *button)
{
    // Only the pointer is captured, so the button name should be a string literal.
    return [=](QDialog &d) {
        Click(d, button);
        return d.result();
    };
}

} // namespace Fixture
