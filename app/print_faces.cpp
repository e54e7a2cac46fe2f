// mojue-print-faces: makes the faces of printed text into a program folder, at build time.
//
//     mojue-print-faces <program folder>/print-faces
//
// The printing faces are made from the installed Noto CJK faces (reports/TPrintFaces.h) as the
// program would make them on its first run, each with the trailer that names the face it was
// made from. Faces already there and sound are left as they are. Without an installed CJK face
// nothing is made: the program then makes its faces itself, as it does when the ones of its
// folder were made from another release of the installed face. Exits 1 only when a face could
// not be written.
#include "reports/TPrintFaces.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mojue-print-faces <folder>\n");
        return 2;
    }
    const QString folder = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    QString error;
    const int made = PrintFaces::MakeInto(folder, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "mojue-print-faces: cannot write\n%s", qPrintable(error));
        return 1;
    }
    std::printf("mojue-print-faces: %d printing faces in %s%s\n", made, qPrintable(folder),
                made == 0 ? " (no Simplified Chinese face installed: the program makes its own)" : "");
    return 0;
}
