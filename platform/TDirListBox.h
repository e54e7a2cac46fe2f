#pragma once
// A folder list: the ancestors of the current folder from the root down, the current folder
// itself and its subfolders, one line each, indented by depth. A double click or Enter on a
// line opens that folder, which becomes the current ("chosen") folder.
#include <QListWidget>
#include <QString>

class TDirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirListBox(QWidget *parent = nullptr);

    // The current folder, absolute, without a trailing separator (except the root "/").
    QString directory() const { return m_dir; }
    // Opens the folder (emits directoryChanged when it differs from the current one). A
    // folder that does not exist leaves everything as it is; returns whether it was opened.
    bool setDirectory(const QString &path);
    // Reads the folders again; a current folder that vanished gives way to its nearest
    // existing ancestor.
    void refresh();
    // The folder a line stands for.
    static QString pathOf(const QListWidgetItem *item);

Q_SIGNALS:
    void directoryChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openItem(QListWidgetItem *item);
    void fill();

    QString m_dir;
};
