#pragma once
// Plans (收支方案): the plan templates of the user's plan.ini and the plans of the user's my.ini.
//
// The classes only hold data and move it to and from the two INI files, one key at a time; they
// know nothing of the database or of any window. The three shared objects PlanManage,
// CurrentTemplate and CurrentPlan are created and freed by the main window and pointed at the
// signed-in user's files at every sign-in (PointPlanObjectsAt).
//
// plan.ini (read only):  [PlanTemplate] Count, LastID; [PT<n>] one template each.
// my.ini:                [Plan] Count, LastID; [plan<n>] one plan each. Numbers of deleted plans
//                        leave gaps and are never given again.
//
// Reads never fail: a missing file, section or key, or a value that is not a number gives the
// default. Damaged values are kept in range: a negative counter reads as 0, a detail-kind count
// is kept within 0..65535, an opening amount that does not fit the currency reads as 0, and the
// last plan number is never below the number of an existing [plan<n>] section (so a new plan
// never overwrites an existing one). Writes throw EIniWriteError.
#include "store/uConst.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// Date-time as days since 30 December 1899, time of day as the fraction (local wall time).
double DateTimeToDays(const QDateTime &moment);
QDateTime DaysToDateTime(double days);

// The name of a plan's own table: "plan" followed by the moment as YYYYMMDDHHMMSS.
QString PlanTableNameAt(const QDateTime &moment);
// IsPlanTableName, whether a name is one the plans give their tables: store/Tools.h.
// The table name of a plan created at moment, taken by no [plan<n>] section of myIni and by no
// table of the database (tableExists); a taken name moves on by one second.
QString NewPlanTableName(const QDateTime &moment, const QString &myIni,
                         const std::function<bool(const QString &)> &tableExists);
// The [plan<n>] sections of myIni whose TableName is tableName.
QStringList PlanTableUsers(const QString &myIni, const QString &tableName);
// A plan name as my.ini gives it back after it was written: line breaks as blanks, what GBK
// cannot hold replaced, blanks around it and one pair of enclosing quotes removed.
QString PlanNameAsStored(const QString &name);
// Whether the items joined with ";" come back whole from an INI read (at most 2047 characters).
bool ListFitsIniValue(const QStringList &items);
// An amount in ten-thousandths, rounded half to even; 0 when it does not fit.
qint64 MoneyToUnits(double amount);

// Common part of a template and a plan.
class TCustomPlan {
public:
    TCustomPlan() = default;

    QString Kind; // "收入" or "支出"
    QString SubKind;
    qint64 FirstMoney = 0; // opening amount in ten-thousandths
    quint16 DetailKindZhichuCount = 0;
    quint16 DetailKindShouruCount = 0;
    QString Paymode;
    QString CardType;
    double CreateDate = 0; // days since 1899-12-30
    QString Note;
    QStringList DetailKindZhichu;
    QStringList DetailKindShouru;
    qint32 ID = 0; // number of the section the object was loaded from
};

class TPlanTemplate : public TCustomPlan {
public:
    QString IniFile; // the user's plan.ini
    QString Name;
    quint16 TemplateNo = 0; // number of the template loaded last

    // Loads section [PT<n>] of IniFile; FirstMoney is left as it is.
    void LoadTemplate(quint16 n);
};

class TPlan : public TCustomPlan {
public:
    QString PlanName;
    QString IniFile; // the user's my.ini
    QString TableName;
    bool AddFirstMoney = false;

    // Loads section [plan<n>] of IniFile; every field is overwritten, a missing section gives
    // the defaults (CreateDate: now). ID is n for a section that exists, whatever its ID key
    // holds (a copied or hand-edited section never acts on another plan's section).
    void LoadPlan(qint32 n);
    // Writes the fields into [plan<N>] (AddFirstMoney excepted). Mode pmNewFromTemplate first
    // writes [Plan] Count := Count and LastID := N; pmModify leaves [Plan] alone.
    void SavePlan(qint32 Count, qint32 N, qint32 Mode);
};

// The highest plan number: the plan list reads the sections [plan1] to [plan999999999]. At this
// number no new plan is given one.
constexpr qint32 MaxPlanNumber = 999999999;

class TPlanManage {
public:
    qint32 TemplateCount = 0;
    QString TemplateIni; // the user's plan.ini
    qint32 PlanCount = 0;
    QString PlanListIni; // the user's my.ini
    qint32 PlanLastID = 0;
    qint32 PlanMode = 0; // TPlanMode
    qint32 TemplateLastID = 0;

    // Each getter reads the file anew, stores the value and returns it.
    qint32 GetTemplateCount();
    qint32 GetTemplateLastID();
    qint32 GetPlanCount();
    void SetPlanCount(qint32 n);
    qint32 GetPlanLastID();
};

extern TPlanManage *PlanManage;
extern TPlanTemplate *CurrentTemplate;
extern TPlan *CurrentPlan;

// Sign-in: the template objects onto planIni, the plan objects onto myIni.
void PointPlanObjectsAt(const QString &planIni, const QString &myIni);
