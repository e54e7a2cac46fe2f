#pragma once
// The date field of the entry windows: a date only, typed or picked from a calendar that also
// offers "今天" and "清除". It is an edit whose text is always either a date in the form
// YYYY-MM-DD or empty (a cleared date), so whoever reads the field gets that text and a cleared
// date is written as the empty text. A typed date in the form year-month-day is completed
// ("2026-3-5" becomes 2026-03-05) when the field is left; a text that is no date (2023-02-29,
// 2026-13-01, a half-typed "2026-03") stays as typed and is refused: leaving the field for another
// control of its window shows ImpossibleDateMessage() and puts the focus back with the text
// selected, and the windows' saves refuse it too (RefuseImpossibleDate). Up and Down step a day,
// Page Up and Page Down a month.
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    QDate date() const; // invalid when cleared
    void setDate(const QDate &date);
    void clearDate();
    bool isCleared() const { return text().isEmpty(); }
    // True when the text is a whole date or empty (what a save may store).
    bool isSettled() const;
    // A text that is no date: the message (unless it was just shown for this very text, as the
    // field was left), the focus back in the field with the text selected; gives true. Gives
    // false for a whole date or an empty field.
    bool RefuseImpossibleDate();
    static QString ImpossibleDateMessage(const QString &typed);

    // The calendar popup (made on first use); tests press its buttons.
    QFrame *calendarPopup();
    void showCalendar();

    static QString DateFormat() { return QStringLiteral("yyyy-MM-dd"); }

Q_SIGNALS:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The date the text stands for, completed to the form YYYY-MM-DD; invalid when it is none.
    static QDate Parse(const QString &text);
    bool Settle();
    void Take(const QDate &date);

    QString m_lastGood;
    QString m_refused; // the text whose refusal was shown last, until the text changes
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
