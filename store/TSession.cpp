/*
 * Makes the model objects the program shares, publishes their raw pointers through the global
 * names, and takes both away when the session ends. All objects are made before the first name is
 * pointed, so a constructor that throws leaves nothing published here. On the way out the kept
 * objects go first, then the names are cleared, and only after the destructor's body do the
 * members free what they own.
 */
#include "store/TSession.h"

#include "platform/Errors.h"
#include "store/TChart.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/uUser.h"

namespace {

TSession *g_current = nullptr;

template <class T, class G>
void Point(const std::unique_ptr<T> &object, G *&global)
{
    global = object.get();
}

template <class T, class G>
void Clear(const std::unique_ptr<T> &object, G *&global)
{
    if (global == object.get())
        global = nullptr;
}

} // namespace

TSession::TSession()
{
    // Checked before anything is made: a throwing constructor runs no destructor, so the first
    // session and its names stay as they were.
    if (g_current)
        throw EMojueError(QStringLiteral("程序的会话已经存在，不能再建立第二个。"));
    m_main = std::make_unique<TMain>();
    m_user = std::make_unique<TUser>();
    m_user->Status = usDirCreated;
    m_shouZhi = std::make_unique<TMoney>();
    m_szk = std::make_unique<TMoney>();
    m_trans = std::make_unique<TMoney>();
    m_transBal = std::make_unique<TMoney>();
    m_mak = std::make_unique<TMAK>();
    m_budget = std::make_unique<TMoney>();
    m_price = std::make_unique<TMoney>();
    m_plan = std::make_unique<TMoney>();
    m_chart = std::make_unique<TChart>();

    Point(m_main, AppMain);
    Point(m_user, CurrentUser);
    Point(m_shouZhi, MoneyShouZhi);
    Point(m_szk, MoneySZK);
    Point(m_trans, MoneyTrans);
    Point(m_transBal, MoneyTransBal);
    Point(m_mak, MoneyMAK);
    Point(m_budget, MoneyBudget);
    Point(m_price, MoneyPrice);
    Point(m_plan, MoneyPlan);
    Point(m_chart, ChartInfo);
    g_current = this;
}

TSession::~TSession()
{
    // Each release frees its object while the session's own objects still live; pop_back then
    // drops only the emptied closure.
    while (!m_kept.empty()) {
        m_kept.back()();
        m_kept.pop_back();
    }
    Clear(m_chart, ChartInfo);
    Clear(m_plan, MoneyPlan);
    Clear(m_price, MoneyPrice);
    Clear(m_budget, MoneyBudget);
    Clear(m_mak, MoneyMAK);
    Clear(m_transBal, MoneyTransBal);
    Clear(m_trans, MoneyTrans);
    Clear(m_szk, MoneySZK);
    Clear(m_shouZhi, MoneyShouZhi);
    Clear(m_user, CurrentUser);
    Clear(m_main, AppMain);
    // The members are freed in reverse order of declaration: chart, engines, user, context.
    if (g_current == this)
        g_current = nullptr;
}

TSession *TSession::Current()
{
    return g_current;
}
