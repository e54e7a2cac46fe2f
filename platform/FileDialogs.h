#pragma once
// Open, save and folder dialogs behind one seam a test can answer.
#include <QString>
#include <QStringList>

class QWidget;

namespace FileDialogs {

// Each returns the chosen path, or an empty text when the user cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);

// A save dialog set up in full: a QFileDialog of its own (objectName "dlgSave", run through
// Modal::Exec), so the dialog itself adds the default suffix to a name typed without one and
// judges an existing file by the name that will really be written.
struct SaveSetup {
    QString caption;
    QString directory;            // the folder it starts in
    QString fileName;             // the proposed name, without a folder
    QString filter;               // one name filter, e.g. "csv文件(*.csv)"
    QString defaultSuffix;        // without the dot, e.g. "csv"
    bool confirmOverwrite = true; // false: an existing file is replaced without a question
};
QString getSaveFileName(QWidget *parent, const SaveSetup &setup);

// ---- tests ----
// With the responder installed no dialog is shown: each call takes the next queued answer
// (an empty text, or nothing queued, means cancelled) and records its caption.
void installTestResponder(bool on = true);
void queueAnswer(const QString &path);
QStringList askedCaptions();
// The proposed folder or file (dir) of each call, in the same order (for a SaveSetup: the
// proposed name in its folder).
QStringList askedDirs();
// The SaveSetup of each getSaveFileName(parent, setup) call, in order.
QList<SaveSetup> askedSaves();

} // namespace FileDialogs
