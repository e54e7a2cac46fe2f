#pragma once
// The session: the one owner of the shared model objects while the program runs.
//
// It makes the application context, the user record, one table engine per module and the chart
// settings, and gives the program's global names (AppMain, CurrentUser, MoneyShouZhi ...,
// ChartInfo) their addresses; those names never own anything. When the session ends, the
// objects are freed (the last made first) and every global name that still points at one of
// them is set back to nullptr. Objects of the layers above the store that live exactly as long
// (the plan objects) are handed over with Keep() and freed first.
//
//     TSession session;            // the main window's creation makes one, its closing drops it
//     AppMain->AppDir = ...;
//
// Only one session lives at a time: a second one is refused with EMojueError. Tests make one
// for the span of a test (or get one with the main window) instead of setting globals by hand.
#include <functional>
#include <memory>
#include <vector>

class TChart;
class TMAK;
class TMain;
class TMoney;
class TUser;

class TSession {
public:
    TSession();
    ~TSession();
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    // The session alive, nullptr when there is none.
    static TSession *Current();

    TMain *Main() const { return m_main.get(); }
    TUser *User() const { return m_user.get(); }
    TChart *Chart() const { return m_chart.get(); }

    // Takes the object and points `global` at it; when the session ends the object is freed and
    // `global` set back to nullptr (unless it was pointed elsewhere meanwhile).
    template <class T>
    T *Keep(std::unique_ptr<T> object, T *&global)
    {
        T *raw = object.get();
        global = raw;
        T **name = &global;
        m_kept.push_back([owned = std::shared_ptr<T>(std::move(object)), name]() mutable {
            if (*name == owned.get())
                *name = nullptr;
            owned.reset();
        });
        return raw;
    }

private:
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<TUser> m_user;
    std::unique_ptr<TMoney> m_shouZhi, m_szk, m_trans, m_transBal, m_budget, m_price, m_plan;
    std::unique_ptr<TMAK> m_mak;
    std::unique_ptr<TChart> m_chart;
    std::vector<std::function<void()>> m_kept; // releases, run last to first
};
