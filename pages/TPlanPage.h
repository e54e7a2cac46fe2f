#pragma once
// The plan page tabPlan (module 5): the records of one plan at a time, from the plan's own
// table, in the grid grdPlan through the plan engine MoneyPlan (table mode 36001, the shown
// plan's table as AltTableName), with
// - the page opening (actFuncPlanExecute): the plan list cboPlan filled and its first plan shown;
// - the showing of the plan picked in cboPlan (actPlanShowExecute, run by a user pick only):
//   the plan's table created at its first showing, its opening-amount record added once;
// - the record commands for module 5 (TRecordPage) through the plan-entry window frmPlanInput;
//   deleting a plan record deletes its ledger copy with it;
// - the plan window's commands "新建收支方案" and "修改收支方案" and the enabling of the plan
//   commands by the plan count (UpdatePlanActions).
// A plan whose table name is not one the plans give is not shown: the page stays empty with the
// record commands disabled, as it does when there is no plan to show.
#include "pages/TRecordPage.h"
#include "pages/TRowColors.h"

class QAction;
class QLabel;
class QToolBar;
class TDBGrid;
class TPickCombo;

class TPlanPage : public TRecordPage {
    Q_OBJECT
public:
    explicit TPlanPage(TPageHost *main);

    QList<int> ModuleIds() const override;
    void Attach() override;
    void RefreshStatusBar(int module) override;

    void actFuncPlanExecute();
    void actPlanShowExecute();
    void actPlanNewExecute();
    void actPlanEditExecute();
    void UpdatePlanActions();
    // Whether a plan is on show (its table named and valid).
    bool PlanShown() const { return m_shown; }

    TRowColors Colors;

    // ---- controls ----
    QToolBar *toolbarPlan;
    QLabel *Label12;
    TPickCombo *cboPlan;
    TDBGrid *grdPlan;
    QAction *actPlanShow;

    static QString BadTableMessage(const QString &plan, const QString &table);

protected:
    TMoney *RecordEngine() const override;
    // None while no plan is on show: the record commands then do nothing.
    QDialog *RecordWindow() const override;
    TDBGrid *RecordGrid() const override { return grdPlan; }
    void ReloadRecords() override { ReloadGrid(true); }
    // The plan-entry window learns the record and its ledger copy before the question.
    bool MayDelete(int sourceRow) override;
    // The plan record and its ledger copy, together.
    void DeleteRow(qint64 id) override;

private:
    void ShowNoPlan();
    void ReloadGrid(bool sort);
    bool m_shown = false;
};
