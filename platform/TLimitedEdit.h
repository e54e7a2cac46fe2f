#pragma once
// A line edit whose length limit holds for typing only.
//
// QLineEdit's maxLength also cuts every text the program puts in. Here the limit
// (`setTypingLimit`, also set by `setMaxLength`) applies to the user's edits: keys,
// input-method commits, the context menu's paste, a drop and the middle-button paste. A text
// the program puts in is shown whole however long it is; over the limit the user can delete
// but not add. A subclass may refuse texts by their form (acceptsText).
#include <QLineEdit>

class TLimitedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TLimitedEdit(QWidget *parent = nullptr);

    // Most characters the user may type (0: no limit).
    int typingLimit() const { return m_typingLimit; }
    void setTypingLimit(int limit) { m_typingLimit = qMax(0, limit); }
    // Hide QLineEdit's: the length limit is a typing limit only.
    int maxLength() const { return m_typingLimit; }
    void setMaxLength(int limit) { setTypingLimit(limit); }

protected:
    // Whether a text has a form the field takes (default: any text).
    virtual bool acceptsText(const QString &text) const;

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TLimitValidator;
    struct UserEdit;

    int m_typingLimit = 0;
    int m_shownLength = 0; // length of the text before the change being checked
    bool m_userEditing = false;
};
