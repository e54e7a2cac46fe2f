#pragma once
// An embedded web browser: a widget that loads one address and reports when the page has
// finished loading. Behind it stands Qt WebEngine with its default settings: no bridge between
// the page and the program, and pages from the network cannot read local files. The engine is
// in a module of its own (libmojue_web.so, platform/TWebView.h), loaded by Availability() the
// first time a window asks for a browser: beside the executable, or in the build's program
// folder for the executables of the build tree.
//
// The engine ends the whole program when it cannot start as it must: run as root with its
// sandbox on, on a system that lets no process make a user namespace (its sandbox then has
// nothing to stand on), or without its helper program QtWebEngineProcess. Availability() tells
// these apart before anything of the engine is made (the module is loaded last, when the rest
// holds); a window asks it before Create().
//
// Tests may replace what Create() makes (SetTestFactory), for instance with a recorder of
// the addresses asked for (the module is then never loaded), what Availability() answers
// (SetTestAvailability) and the module's file (SetTestModulePath).
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr) : QWidget(parent) {}

    // Loads the address. Only http and https addresses are loaded; anything else is refused
    // (false, nothing loaded).
    virtual bool navigate(const QUrl &url) = 0;
    virtual QUrl url() const = 0;

    enum Availability {
        Available,
        RunningAsRoot, // root, and the sandbox not turned off (QTWEBENGINE_DISABLE_SANDBOX, --no-sandbox)
        NoSandbox,     // no user namespace can be made, and the sandbox not turned off
        NoEngine,      // the engine's helper program QtWebEngineProcess is not there
        NoModule,      // the module is not there
        BrokenModule,  // the module is there but cannot be loaded, or makes no view
    };
    static Availability availability();
    static QString ModuleFileName(); // "libmojue_web.so"

    // A browser of the platform's kind (or of the test factory's). Call only when
    // availability() is Available; nullptr when the module makes no view.
    static TWebBrowser *Create(QWidget *parent);

    // ---- tests ----
    using Factory = std::function<TWebBrowser *(QWidget *parent)>;
    static void SetTestFactory(Factory factory); // empty: the real browser
    static void SetTestAvailability(std::optional<Availability> answer); // nullopt: the real check
    static void SetTestModulePath(const QString &path);                  // empty: the real places

Q_SIGNALS:
    void loadFinished(bool ok);
};
