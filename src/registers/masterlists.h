#pragma once
// The master lists every entry points into: activities (main activities, or the
// sub-activities of one main activity), bank accounts with their opening-balance
// movement, and the two category tables (expense categories, state revenue types).
// Each class loads, checks and writes without a display; every save and delete is one
// operation.

#include "amount.h"
#include "changelog.h"
#include "refusal.h"

#include <QString>
#include <vector>

class TDatFrm;
class TDataUtil;

// The declared length of a text column, in characters (0 when unknown).
int TextColumnLength(TDataUtil &db, const QString &table, const QString &column);
// The check every name input gets: not longer than its column (ok, or refused pointing
// at `field`).
SaveResult CheckLength(TDataUtil &db, const QString &table, const QString &column, const QString &label,
                       const QString &text, Field field);
// "ลบ "<name>" ใช่หรือไม่ ?"
QString MasterDeleteQuestion(const QString &name);

class ActivityList {
public:
    struct Row {
        int id = 0;
        QString name;
        Amount cash, bank, goven;
    };
    struct Input {
        QString name, cash, bank, goven;
    };

    // subId -1: the main activities; otherwise the sub-activities of mainId, the cursor
    // on subId (0: none).
    ActivityList(TDatFrm &dat, int mainId, int subId);

    bool SubMode() const { return m_subId != -1; }
    QString Table() const;
    QString NameLabel() const;       // "ชื่อกิจกรรมหลัก" / "ชื่อกิจกรรมย่อย"
    QString ListCaption() const;     // "ราย" + name label
    QString HeaderText() const;      // the main activity as "<ID>..<name>" (sub-activity mode)
    int CursorId() const { return SubMode() ? m_subId : m_mainId; }
    // The bank input is hidden on the row of the guarantee activity (setting Insure).
    bool BankInputVisible(int rowId) const;

    std::vector<Row> Load();
    SaveResult Validate(const Input &input);
    // Inserts (currentId -1) or updates, as one operation; saved with the row's ID, or
    // the refusal of the input (nothing written).
    SaveResult Save(int currentId, const Input &input);
    // Refused when the activity has entries.
    SaveResult Delete(int id);

    static QString HasEntriesMessage();

private:
    int write(int currentId, const Input &input);

    TDatFrm &m_dat;
    TDataUtil &m_db;
    int m_mainId;
    int m_subId;
};

class BankList {
public:
    struct Row {
        int id = 0;
        QString account, name;
        Amount balance;
    };
    struct Input {
        QString account, name, balance;
    };

    explicit BankList(TDatFrm &dat);

    std::vector<Row> Load();   // by account number
    SaveResult Validate(const Input &input);
    // Writes the account and its opening-balance movement ("ยอดยกมา", RESERV -1, dated
    // 1 October before the fiscal year); the typed amount is the account's balance.
    SaveResult Save(int currentId, const Input &input);
    void Delete(int id);
    // The date key of the opening-balance movement: (fiscal year - 1) + "1001".
    QString OpeningDateKey() const;

private:
    int write(int currentId, const Input &input);

    TDatFrm &m_dat;
    TDataUtil &m_db;
};

class CategoryList {
public:
    struct Row {
        int id = 0;
        QString name;
        Amount balance;
    };
    struct Input {
        QString name, balance;
    };

    // kind 1: expense categories (TB_MATH); any other: state revenue types (TB_RREWD).
    CategoryList(TDatFrm &dat, int kind);

    QString Table() const { return m_table; }
    QString NameColumn() const { return m_nameColumn; }
    QString Noun() const;         // "หมวดรายจ่าย" / "รายได้แผ่นดิน"
    QString Caption() const;      // "ประเภท" + noun
    QString NameLabel() const;    // "ชื่อ" + noun
    QString ListCaption() const;  // "ราย" + name label
    // What the change log calls a row of the list ("หมวดรายจ่าย" / "ประเภทรายได้แผ่นดิน").
    QString LogNoun() const;

    std::vector<Row> Load();
    SaveResult Validate(const Input &input);
    SaveResult Save(int currentId, const Input &input);
    void Delete(int id);

private:
    int write(int currentId, const Input &input);
    ChangeLogRows logRows();

    TDatFrm &m_dat;
    TDataUtil &m_db;
    int m_kind;
    QString m_table;
    QString m_nameColumn;
};
