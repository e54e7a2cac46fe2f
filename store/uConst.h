#pragma once
// Numeric code families shared between windows and the store. Fields holding them are plain
// 32-bit integers; these names are the values.

// Engine edit mode (TMoney::EditMode).
enum TEditMode : int {
    emAdd = 1000,
    emModify = 1001,
};

// The control of an entry window whose "tag" is FieldTagBase + i holds column i.
constexpr int FieldTagBase = 1000;

// What an engine's query shows (TMoney::QueryCode): list modes and report codes.
enum TQueryCode : int {
    qcNone = 0,
    qcAll = 2000,
    qcDateRange = 2003,
    qcDayZhichu = 2100,
    qcDayShouru = 2101,
    qcKindShouru = 2102,
    qcKindZhichu = 2103,
    qcPaymodeZhichu = 2104,
    qcPaymodeShouru = 2105,
    qcApplytoZhichu = 2106,
    qcApplytoShouru = 2107,
    qcCurrencyZhichu = 2108,
    qcCurrencyShouru = 2109,
    qcApplyto0Zhichu = 2110,
    qcApplyto0Shouru = 2111,
    qcApplytoOneZhichu = 2112,
    qcApplytoOneShouru = 2113,
    qcMAK = 2114,
};

// Which table an engine's statements use (TMoney::TableMode).
enum TTableMode : int {
    tmTable = 36000,    // every statement uses TableName
    tmAltTable = 36001, // definitions of TableName, statements on AltTableName (a plan's own table)
};

// Plan window mode (TPlanManage::PlanMode).
enum TPlanMode : int {
    pmNewFromTemplate = 37000,
    pmModify = 37001,
};

// Which update check is running.
enum TUpdateCheckMode : int {
    ucManual = 37100,
    ucAuto = 37101,
};

// The program's version number, compared with the update information file's, and its date.
constexpr int ProgramVersionNumber = 3012;
constexpr const char *ProgramVersionDate = "2010-12-13";

// Alerts of the main window.
enum TAlertId : int {
    alHidePanels = 35000,
    alShowUseCount = 35001,
};

// Module ids (TMain::CurrentModule); 1 to 6 index the module table.
enum TModuleId : int {
    mdShouZhi = 1,
    mdSZKind = 2,
    mdTrans = 3,
    mdBudget = 4,
    mdPlan = 5,
    mdPrice = 6,
    mdMAK = 200,
    mdTransBal = 201,
    mdRss = 300,
};

// Result of the last user action (TUser::Status).
enum TUserStatus : int {
    usDirCreated = 0,
    usDirFailed = 1,
    usLoggedIn = 500,
    usNotLoggedIn = 502,
    usNewUserCreated = 550,
    usNewUserAbandoned = 551,
};

// Which status-bar sum TMoney::ComputeStat computes (TMoney::StatCode). There is no 6015.
enum TStatCode : int {
    scLedgerShouru = 5000,
    scLedgerZhichu = 5001,
    scSZKShouru = 6000,
    scSZKZhichu = 6001,
    scDayZhichu = 6002,
    scDayShouru = 6003,
    scPaymodeZhichu = 6004,
    scPaymodeShouru = 6005,
    scApplytoZhichu = 6006,
    scApplytoShouru = 6007,
    scApplyto0Zhichu = 6008,
    scApplyto0Shouru = 6009,
    scCurrencyZhichu = 6010,
    scCurrencyShouru = 6011,
    scMakZhichu = 6012,
    scMakShouru = 6013,
    scBudget = 6014,
    scPlanZhichu = 6016,
    scPlanShouru = 6017,
};

#include <QString>
#include <array>

// One entry of the classification-report catalogue.
struct rSZKind {
    int KindNo = 0;      // number of the entry, equal to its index
    QString TableName;   // statistics table the report fills
    int ReportCode = 0;  // the report's query code, 2100 to 2113
    QString ReportTitle; // shown in the main window's caption
};

// The catalogue, indexed 1 to 30 (element 0 is unused); InitSZKindTable fills 1 to 14 once,
// when the main window is created; 15 to 30 stay empty.
extern std::array<rSZKind, 31> SZKindTable;
void InitSZKindTable();
