/*
 * Asks the user for a path through Qt's file dialogs or, in test mode, answers from a queue
 * without opening one. All four entry points check the mode first, and in test mode they share one
 * helper that logs the request and takes the next answer. The queue and logs are globals that live
 * until the responder is installed or removed again.
 */
#include "platform/FileDialogs.h"

#include "platform/Modal.h"

#include <QDir>
#include <QFileDialog>
#include <QQueue>

namespace {

bool g_testMode = false;
QQueue<QString> g_answers;
QStringList g_captions;
QStringList g_dirs;
QList<FileDialogs::SaveSetup> g_saves;

QString testAnswer(const QString &caption, const QString &dir)
{
    g_captions.append(caption);
    g_dirs.append(dir);
    // The log entries are made before the queue is checked, so a request with no answer left is
    // still recorded and then reads as cancelled.
    return g_answers.isEmpty() ? QString() : g_answers.dequeue();
}

} // namespace

namespace FileDialogs {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_testMode)
        return testAnswer(caption, dir);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_testMode)
        return testAnswer(caption, dir);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const SaveSetup &setup)
{
    if (g_testMode) {
        // Only this overload adds to g_saves, so its indexes do not line up with the captions and
        // folders, which all the dialogs log.
        g_saves.append(setup);
        return testAnswer(setup.caption, QDir(setup.directory).filePath(setup.fileName));
    }
    QFileDialog dialog(parent, setup.caption, setup.directory, setup.filter);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(setup.defaultSuffix);
    // The Qt option is the negative of the setup's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);
    if (Modal::Exec(dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (g_testMode)
        return testAnswer(caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void installTestResponder(bool on)
{
    // Switching in either direction empties the queue and the logs, so answers must be queued
    // after this call.
    g_testMode = on;
    g_answers.clear();
    g_captions.clear();
    g_dirs.clear();
    g_saves.clear();
}

void queueAnswer(const QString &path)
{
    g_answers.enqueue(path);
}

QStringList askedCaptions()
{
    return g_captions;
}

QStringList askedDirs()
{
    return g_dirs;
}

QList<SaveSetup> askedSaves()
{
    return g_saves;
}

} // namespace FileDialogs
