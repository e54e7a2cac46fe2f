/*
 * Turns what is typed, stepped or picked into one date text and reports a change once. Typed text
 * passes through Settle() and Parse(), while the keys, the calendar and setDate() hand a QDate to
 * Take(). Take() and clearDate() write the text and emit dateChanged. m_lastGood keeps the date
 * text last taken, so a half-typed text in between does not count as a change.
 */
#include "platform/TDateEdit.h"

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TFieldExit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(10);
    // The pattern also accepts unfinished input such as "2026-", because QLineEdit emits
    // editingFinished only for acceptable text and Settle() has to see half-typed dates too.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?$")), this));
    QAction *pick = addAction(StandardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("actPickDate"));
    connect(pick, &QAction::triggered, this, &TDateEdit::showCalendar);
    connect(this, &QLineEdit::editingFinished, this, &TDateEdit::Settle);
    connect(this, &QLineEdit::textChanged, this, [this] { m_refused.clear(); });
}

// Reads the text strictly: "2026-3-5" gives an invalid date until Settle() has completed it.
QDate TDateEdit::date() const
{
    return QDate::fromString(text(), DateFormat());
}

void TDateEdit::setDate(const QDate &date)
{
    if (!date.isValid()) {
        clearDate();
        return;
    }
    Take(date);
}

void TDateEdit::clearDate()
{
    // Both are checked: when the user has deleted the text by hand it is empty already, but
    // m_lastGood still holds the old date and listeners must hear of the clearing.
    const bool changed = !m_lastGood.isEmpty() || !text().isEmpty();
    m_lastGood.clear();
    setText(QString());
    if (changed)
        Q_EMIT dateChanged(QDate());
}

void TDateEdit::Take(const QDate &date)
{
    const QString formatted = date.toString(DateFormat());
    // Compared with m_lastGood, not with the text: a date typed in full already equals its
    // formatted text and still has to be reported. When Settle() runs twice as the field is left,
    // the second run emits nothing.
    const bool changed = formatted != m_lastGood;
    m_lastGood = formatted;
    if (text() != formatted)
        setText(formatted);
    if (changed)
        Q_EMIT dateChanged(date);
}

// Splits at the hyphens and lets QDate judge the numbers: "2026-3-5" gives 2026, 3 and 5, a valid
// day, while "2023-02-29" has three good parts but yields an invalid date.
QDate TDateEdit::Parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].isEmpty() || parts[2].isEmpty())
        return QDate();
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

bool TDateEdit::isSettled() const
{
    const QString typed = text().trimmed();
    return typed.isEmpty() || Parse(typed).isValid();
}

QString TDateEdit::ImpossibleDateMessage(const QString &typed)
{
    return QStringLiteral("输入的日期\"") + typed
        + QStringLiteral("\"不存在，请重新输入。\r\n日期的格式为：年-月-日，例如2026-03-05。");
}

// A typed text becomes a whole date or the cleared state; a text that is no date stays as it
// is (false).
bool TDateEdit::Settle()
{
    const QString typed = text().trimmed();
    if (typed.isEmpty()) {
        clearDate();
        return true;
    }
    const QDate date = Parse(typed);
    if (!date.isValid())
        return false;
    Take(date);
    return true;
}

bool TDateEdit::RefuseImpossibleDate()
{
    if (Settle())
        return false;
    if (m_refused != text()) {
        m_refused = text();
        Msg::information(ImpossibleDateMessage(text()), window());
    }
    TFieldExit::ReturnFocus(this);
    return true;
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    // Left for another control of the window with a text that is no date: refused there and
    // then. Focus lost to another window or a message box keeps the text for later.
    if (!Settle() && TFieldExit::IsExit(this, event)) {
        m_refused = text();
        // The base class finishes its own focus-out work before the message opens; the focus goes
        // back last.
        QLineEdit::focusOutEvent(event);
        Msg::information(ImpossibleDateMessage(text()), window());
        TFieldExit::ReturnFocus(this);
        return;
    }
    QLineEdit::focusOutEvent(event);
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Without a whole date in the field the steps count from today, so Up in an empty field gives
    // tomorrow.
    const QDate base = date().isValid() ? date() : Clock::today();
    switch (event->key()) {
    case Qt::Key_Up:
        Take(base.addDays(1));
        return;
    case Qt::Key_Down:
        Take(base.addDays(-1));
        return;
    case Qt::Key_PageUp:
        // QDate keeps the day within the month: 2026-01-31 becomes 2026-02-28.
        Take(base.addMonths(1));
        return;
    case Qt::Key_PageDown:
        Take(base.addMonths(-1));
        return;
    case Qt::Key_F4:
        showCalendar();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

QFrame *TDateEdit::calendarPopup()
{
    if (m_popup)
        return m_popup;
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("frmDatePopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(2, 2, 2, 2);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(QStringLiteral("calDate"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);
    auto *buttons = new QHBoxLayout;
    auto *today = new QPushButton(QStringLiteral("今天"), m_popup);
    today->setObjectName(QStringLiteral("btnToday"));
    auto *clear = new QPushButton(QStringLiteral("清除"), m_popup);
    clear->setObjectName(QStringLiteral("btnClear"));
    for (QPushButton *b : {today, clear}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        Take(d);
        m_popup->hide();
    });
    // Enter or a double click arrives here; if a click has just taken the same date, Take()
    // reports nothing new.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) {
        Take(d);
        m_popup->hide();
    });
    connect(today, &QPushButton::clicked, this, [this] {
        Take(Clock::today());
        m_popup->hide();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        clearDate();
        m_popup->hide();
    });
    return m_popup;
}

void TDateEdit::showCalendar()
{
    // Must come first, since it creates m_calendar on first use.
    QFrame *popup = calendarPopup();
    m_calendar->setSelectedDate(date().isValid() ? date() : Clock::today());
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    // TFieldExit::IsExit() does not count the popup reason as an exit, so a half-typed text is not
    // refused here.
    m_calendar->setFocus(Qt::PopupFocusReason);
}
