#pragma once
// The program's QApplication. It is the last resort for errors: an exception that escapes
// an event handler is shown as the framework's error message box (captioned "墨蕨账簿",
// the error's own text) and never unwinds through Qt's event loop.
#include <QApplication>
#include <QIcon>
#include <QList>
#include <QStyle>
#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Told after each paint event (QEvent::Paint) and window update (QEvent::UpdateRequest) has
    // been handled, with its receiver: for a measurement of when the screen was painted. None by
    // default; an empty function removes it.
    using PaintObserver = std::function<void(QObject *receiver, QEvent::Type type)>;
    static void setPaintObserver(PaintObserver observer);
};

// Runs one user command; an error it raises ends the command with the error message box.
// Returns false when the command ended with an error.
bool RunCommand(const std::function<void()> &command);

// The text shown for an exception caught at a command boundary.
QString ErrorText(const std::exception &e);

// The application style's standard icon. The style reads its pictures anew at every ask (three
// sizes of each); the icon is made once per style and shared by every widget that shows it. A
// null icon without a QApplication.
QIcon StandardIcon(QStyle::StandardPixmap pixmap);

// The program's small image list at one size (16 or 32 pixels): the style's standard icons stand
// in for the original images. Empty without a QApplication.
QList<QIcon> StandardImages(int size);
