/*
 * Writes the rows of one ledger operation and keeps the running balances and the change log in
 * step with them. The methods of LedgerWrite report a row to its recorders before changing it, or
 * after inserting it, and then post() works through what was gathered: describe the changes, post
 * the bank movements, post the entries, append one log row. A write that is never followed by
 * post(), postMovements() or logChanges() leaves that work undone. SaveEntry runs the whole
 * sequence for one entry and its bank movement. SetAccountHolding and MarkChequeCleared stand
 * apart: they write TB_DEPOSIT directly, without the log.
 */
#include "ledgerwrite.h"

#include "datfrm.h"
#include "operation.h"
#include "rowinsert.h"

#include <QSqlQuery>
#include <QStringList>
#include <map>
#include <vector>

namespace {

// The SQL expression that takes one amount. Each use in a statement consumes one AmountParam in
// the bind list, so the two must be added together and in the same order.
const QString kAmount = QLatin1String(kAmountSql);

Amount amountAt(const QSqlQuery &q, int column)
{
    return AmountFromDb(q.value(column));
}

// The columns the change log shows: what was typed or chosen, not the running balances
// that posting keeps (TB_BUDGET's CASH, BANK and GOVEN are typed only in opening entries).
const QStringList &loggedEntryColumns()
{
    // The three IIF columns read as NULL unless FLAGS is 7, which keeps the balances of other
    // kinds out of the log. Each needs its " AS " name, because describeNew finds the value by the
    // text after it.
    static const QStringList columns{"R1ID", "R2ID", "BILLNO", "BILLDATE", "SCRIPT", "RECEIVE", "DEBT", "MATCH", "MCODE", "MATNAME",
                                     "IIF(FLAGS=7, CASH, NULL) AS CASH", "IIF(FLAGS=7, BANK, NULL) AS BANK",
                                     "IIF(FLAGS=7, GOVEN, NULL) AS GOVEN", "RESERV1", "RESERV2", "RESERV3", "RESERV4", "FLAGX", "FLAGS"};
    return columns;
}

// BALANCE is left out for the same reason as the entries' running funds: posting moves it, nobody
// types it.
const QStringList &loggedMovementColumns()
{
    static const QStringList columns{"BKID", "R1ID", "R2ID", "BILLNO", "BILLDATE", "SCRIPT", "RECEIVE", "PAY", "RESERV",
                                     "CHECKNO", "USECHECK", "PAYCHECK"};
    return columns;
}

// A value as ChangeLogRows reads it back from its column.
QString logText(const QString &text)
{
    // A line break inside a value would split its log line in two, since appendLog joins the lines
    // with line breaks.
    QString t = text.trimmed();
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// The lines of a row written whole, as ChangeLogRows describes a row an operation
// inserted: "B12 เพิ่ม" and every column that holds something, in the log's column order.
void describeNew(QChar tag, int id, const QStringList &columns, const std::map<QString, QString> &values, QStringList &touched,
                 QStringList &lines)
{
    const QString name = tag + QString::number(id);
    touched << name;
    lines << name + QStringLiteral(" เพิ่ม");
    for (const QString &c : columns) {
        // "IIF(FLAGS=7, CASH, NULL) AS CASH" gives "CASH"; a plain column name has no " AS " and
        // comes back whole.
        const QString column = c.section(QStringLiteral(" AS "), -1);
        const auto it = values.find(column);
        // A column without a value in the map, an empty text and the text "0" all count as holding
        // nothing, so a new row lists only what was filled in.
        if (it == values.end() || it->second.isEmpty() || it->second == QLatin1String("0"))
            continue;
        lines << QStringLiteral("  %1:  → %2").arg(column, it->second);
    }
}

}  // namespace

// Describes an entry from the row in memory, without reading it back from the database. The texts
// pass through logText and the amounts through toSqlText; a column added to loggedEntryColumns
// must be added here too, or describeNew passes over it silently.
void DescribeNewEntry(int id, const EntryRow &r, QStringList &touched, QStringList &lines)
{
    // Stands in for the FLAGS=7 test of the logged columns: for other kinds the three funds are
    // handed over empty and so get no line, even when the row carries balances.
    const bool opening = r.kind == EntryKind::OpeningEntry;
    describeNew(QLatin1Char('B'), id, loggedEntryColumns(),
                {{"R1ID", QString::number(r.r1id)},
                 {"R2ID", QString::number(r.r2id)},
                 {"BILLNO", logText(r.billNo)},
                 {"BILLDATE", logText(r.billDate)},
                 {"SCRIPT", logText(r.script)},
                 {"RECEIVE", r.receive.toSqlText()},
                 {"DEBT", r.debt.toSqlText()},
                 {"MATCH", r.match.toSqlText()},
                 {"MCODE", QString::number(r.mcode)},
                 {"MATNAME", logText(r.matName)},
                 {"CASH", opening ? r.cash.toSqlText() : QString()},
                 {"BANK", opening ? r.bank.toSqlText() : QString()},
                 {"GOVEN", opening ? r.goven.toSqlText() : QString()},
                 {"RESERV1", QString::number(r.reserv1)},
                 {"RESERV2", QString::number(r.reserv2)},
                 {"RESERV3", QString::number(r.reserv3)},
                 {"RESERV4", r.reserv4.toSqlText()},
                 {"FLAGX", QString::number(r.flagx)},
                 {"FLAGS", QString::number(int(r.kind))}},
                touched, lines);
}

// The same for a bank movement, under the tag D. USECHECK is not a field of the row but follows
// from the cheque number: "1" when it holds more than blanks, else empty and not listed.
void DescribeNewMovement(int id, const MovementRow &r, QStringList &touched, QStringList &lines)
{
    describeNew(QLatin1Char('D'), id, loggedMovementColumns(),
                {{"BKID", QString::number(r.bankId)},
                 {"R1ID", QString::number(r.r1id)},
                 {"R2ID", QString::number(r.r2id)},
                 {"BILLNO", logText(r.billNo)},
                 {"BILLDATE", logText(r.billDate)},
                 {"SCRIPT", logText(r.script)},
                 {"RECEIVE", r.receive.toSqlText()},
                 {"PAY", r.pay.toSqlText()},
                 {"RESERV", QString::number(r.reserv)},
                 {"CHECKNO", logText(r.chequeNo)},
                 {"USECHECK", r.chequeNo.trimmed().isEmpty() ? QString() : QStringLiteral("1")}},
                touched, lines);
}

QString KindLogName(EntryKind kind)
{
    // There is no default case; a value outside the listed kinds falls through to the general word
    // after the switch.
    switch (kind) {
    case EntryKind::Receipt: return QStringLiteral("รับเงิน");
    case EntryKind::Payment: return QStringLiteral("จ่ายเงิน");
    case EntryKind::BankTransfer: return QStringLiteral("ฝาก/ถอน/ดอกเบี้ยธนาคาร");
    case EntryKind::AgencyTransfer: return QStringLiteral("ฝากเงินหน่วยงาน");
    case EntryKind::ExpenseRefund: return QStringLiteral("คืนเงินค่าใช้จ่าย");
    case EntryKind::LoanRepayment: return QStringLiteral("ส่งใช้เงินยืม");
    case EntryKind::OpeningEntry: return QStringLiteral("ยอดยกมา");
    case EntryKind::CountedReceipt: return QStringLiteral("รับเงิน (นับยอด)");
    case EntryKind::GuaranteeMovement: return QStringLiteral("เงินประกันสัญญา");
    case EntryKind::RevenueMovement: return QStringLiteral("เงินรายได้แผ่นดิน");
    case EntryKind::InterActivityIn: return QStringLiteral("รับยืมเงินระหว่างกิจกรรม");
    case EntryKind::InterActivityOut: return QStringLiteral("ให้ยืมเงินระหว่างกิจกรรม");
    }
    return QStringLiteral("รายการ");
}

// Takes the FLAGS number as stored. A number FindKind does not know still gets a name, with the
// number in it, so an odd row can be told apart in the log.
QString KindLogNameOf(int flags)
{
    if (const EntryKindInfo *info = FindKind(flags))
        return KindLogName(info->kind);
    return QStringLiteral("รายการประเภท %1").arg(flags);
}

// The verb is put straight before the kind's name: a new receipt gives "บันทึกรับเงิน", an edited
// one "แก้ไขรับเงิน".
QString SaveLogName(const EntryContext &ctx, EntryKind kind)
{
    return (ctx.isNew() ? QStringLiteral("บันทึก") : QStringLiteral("แก้ไข")) + KindLogName(kind);
}

// This and the next four builders fix the tag, table and columns of each logged row type. IDs of
// different tables can be equal, so the tag (B, D, N, L, T) is what tells entry B12 from movement
// D12 in the log's list of touched rows.
ChangeLogRows EntryLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('B'), QStringLiteral("TB_BUDGET"), loggedEntryColumns());
}

ChangeLogRows MovementLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('D'), QStringLiteral("TB_DEPOSIT"), loggedMovementColumns());
}

ChangeLogRows LoanLogRows(TDataUtil &db)
{
    // what the payment wrote; the settled totals follow from the repayment documents
    return ChangeLogRows(db, QLatin1Char('N'), QStringLiteral("TB_DEBT"),
                         {"R1ID", "R2ID", "BILLNO", "BILLNO2", "BILLDATE", "SCRIPT", "RECEIVE", "RESERV"});
}

ChangeLogRows LoanFormLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('L'), QStringLiteral("TB_8500"),
                         {"BDID", "BLNO", "XDATE", "EDATE", "NAME", "PURPOSE", "FORTHAT", "PRICE", "XDAY"});
}

ChangeLogRows CertificateLogRows(TDataUtil &db)
{
    return ChangeLogRows(db, QLatin1Char('T'), QStringLiteral("TB_TAX"), {"BDID", "VEID", "PRICE", "TAX", "XDATE"});
}

// Members are initialised in the order the class declares them, not in the order written here.
// m_db must therefore be declared before the posting and log members that are built from it.
LedgerWrite::LedgerWrite(TDatFrm &dat, const QString &operation)
    : m_dat(dat), m_db(dat.Util()), m_ledger(dat), m_entries(m_db), m_moves(m_db), m_operation(operation),
      m_logEntries(EntryLogRows(m_db)), m_logMoves(MovementLogRows(m_db)), m_logLoans(LoanLogRows(m_db)),
      m_logForms(LoanFormLogRows(m_db)), m_logCertificates(CertificateLogRows(m_db)), m_logSettings(m_db)
{
}

// To be called while the row still holds its old values, so before the UPDATE or DELETE. The log
// is told in any case; the posting side is not told of a row inserted since the last post(), as
// that row has no posted earlier state to take back.
void LedgerWrite::entryBefore(int id)
{
    m_logEntries.before(id);
    if (!m_newEntries.count(id))
        m_entries.before(id);
}

// The same rule for bank movements, with m_newMoves as the set of rows inserted since movements
// were last posted.
void LedgerWrite::movementBefore(int id)
{
    m_logMoves.before(id);
    if (!m_newMoves.count(id))
        m_moves.before(id);
}

// The ID exists only once the INSERT has returned it, so the recorders hear of the row afterwards.
// Balances are not brought in line until post().
int LedgerWrite::insertEntry(const EntryRow &r)
{
    const RowInsert ins = EntryInsert(r);
    const int id = m_db.InsertReturningId(ins.sql, ins.binds);
    m_entries.written(id);
    m_newEntries.insert(id);
    m_logEntries.inserted(id);
    return id;
}

// Writes just the column groups named by the bits of `columns`; the other fields of r are ignored,
// so a caller may leave them unset. ColBill with ColReceive, for example, sets BILLNO, BILLDATE,
// SCRIPT and RECEIVE with four values, and the ID follows as the fifth.
void LedgerWrite::updateEntry(int id, const EntryRow &r, unsigned columns)
{
    if (id <= 0 || columns == 0)
        return;
    entryBefore(id);
    QStringList set;
    QVariantList binds;
    auto column = [&](const char *name, const QVariant &value) {
        set << QLatin1String(name) + QStringLiteral("=?");
        binds << value;
    };
    // Amounts need the kAmount expression in place of the bare placeholder used by `column`.
    auto amount = [&](const char *name, Amount value) {
        set << QLatin1String(name) + QLatin1Char('=') + kAmount;
        binds << AmountParam(value);
    };
    if (columns & ColActivity) {
        column("R1ID", r.r1id);
        column("R2ID", r.r2id);
    }
    if (columns & ColBill) {
        column("BILLNO", r.billNo);
        column("BILLDATE", r.billDate);
        column("SCRIPT", r.script);
    }
    if (columns & ColReceive)
        amount("RECEIVE", r.receive);
    if (columns & ColDebt)
        amount("DEBT", r.debt);
    if (columns & ColMatch)
        amount("MATCH", r.match);
    if (columns & ColCategory) {
        column("MCODE", r.mcode);
        column("MATNAME", r.matName);
    }
    if (columns & ColFunds) {
        amount("CASH", r.cash);
        amount("BANK", r.bank);
        amount("GOVEN", r.goven);
    }
    if (columns & ColReserv1)
        column("RESERV1", r.reserv1);
    if (columns & ColReserv2)
        column("RESERV2", r.reserv2);
    if (columns & ColReserv3)
        column("RESERV3", r.reserv3);
    if (columns & ColReserv4)
        amount("RESERV4", r.reserv4);
    if (columns & ColFlagx)
        column("FLAGX", r.flagx);
    // The ID belongs to the WHERE clause at the end of the statement, so it must be bound after
    // all the columns.
    binds << id;
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET ") + set.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID=?"), binds);
}

void LedgerWrite::deleteEntry(int id)
{
    if (id <= 0)
        return;
    entryBefore(id);
    m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE ID=?"), {id});
}

// Adds delta (negative to take away) to each named amount column inside the database, so the
// caller need not know the stored value. With ColReceive and ColDebt both set, the same delta goes
// to both columns.
void LedgerWrite::addToEntry(int id, unsigned columns, Amount delta)
{
    if (id <= 0 || delta.isZero())
        return;
    entryBefore(id);
    QStringList set;
    QVariantList binds;
    for (const auto &[column, name] : {std::pair<unsigned, const char *>{ColReceive, "RECEIVE"}, {ColDebt, "DEBT"}, {ColMatch, "MATCH"},
                                       {ColReserv4, "RESERV4"}})
        if (columns & column) {
            // arg() replaces both %1 with the name, giving "RECEIVE=RECEIVE+" before the amount
            // expression.
            set << QStringLiteral("%1=%1+").arg(QLatin1String(name)) + kAmount;
            binds << AmountParam(delta);
        }
    if (set.isEmpty())
        return;
    binds << id;
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET ") + set.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID=?"), binds);
}

// Works as insertEntry does, for TB_DEPOSIT. The account's balances are settled later, by post()
// or postMovements().
int LedgerWrite::insertMovement(const MovementRow &r)
{
    const RowInsert ins = MovementInsert(r);
    const int id = m_db.InsertReturningId(ins.sql, ins.binds);
    m_moves.written(id);
    m_newMoves.insert(id);
    m_logMoves.inserted(id);
    return id;
}

// The movement twin of updateEntry. MoveAmounts sets RECEIVE and PAY together, so both must be
// filled in r even if one of them is to stay as it was. Cheque columns are not reachable from
// here; syncMovement writes them.
void LedgerWrite::updateMovement(int id, const MovementRow &r, unsigned columns)
{
    if (id <= 0 || columns == 0)
        return;
    // Must come before BKID can change, while the row still stands in its old account.
    movementBefore(id);
    QStringList set;
    QVariantList binds;
    if (columns & MoveAccount) {
        set << QStringLiteral("BKID=?");
        binds << r.bankId;
    }
    if (columns & MoveBill) {
        set << QStringLiteral("BILLNO=?") << QStringLiteral("BILLDATE=?") << QStringLiteral("SCRIPT=?");
        binds << r.billNo << r.billDate << r.script;
    }
    if (columns & MoveAmounts) {
        set << QStringLiteral("RECEIVE=") + kAmount << QStringLiteral("PAY=") + kAmount;
        binds << AmountParam(r.receive) << AmountParam(r.pay);
    }
    if (columns & MoveEntry) {
        set << QStringLiteral("RESERV=?");
        binds << r.reserv;
    }
    binds << id;
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET ") + set.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID=?"), binds);
}

void LedgerWrite::deleteMovement(int id)
{
    if (id <= 0)
        return;
    // The log is told first and without condition, so the deletion is recorded even when the
    // account no longer exists and the posting side is left out.
    m_logMoves.before(id);
    // a movement left in an account that is gone keeps no balance in line
    if (m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEPOSIT d JOIN TB_BANK b ON b.ID=d.BKID WHERE d.ID=?"), {id}))
        movementBefore(id);
    m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {id});
}

// `receive` picks the column: RECEIVE when true, PAY when false. The sum is made in the database,
// as in addToEntry.
void LedgerWrite::addToMovement(int id, bool receive, Amount delta)
{
    if (id <= 0 || delta.isZero())
        return;
    movementBefore(id);
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET %1=%1+").arg(receive ? QStringLiteral("RECEIVE") : QStringLiteral("PAY")) + kAmount +
                          QStringLiteral(" WHERE ID=?"),
                      {AmountParam(delta), id});
}

// Brings one movement to the wanted state and returns its ID, or 0 when none is left. The four
// cases are: wanted and present, update; wanted and absent, insert; unwanted and present, delete;
// neither, nothing. The caller stores the returned ID if it keeps a link.
int LedgerWrite::syncMovement(int existing, const WantedMovement &want, int r1id, int r2id, int reserv)
{
    // An ID whose row is gone counts as no movement. Otherwise the UPDATE would match no row, and
    // a wanted movement would be missing without any error.
    if (existing > 0 && !m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEPOSIT WHERE ID=?"), {existing}))
        existing = 0;
    movementBefore(existing);
    if (!want.wanted) {
        if (existing > 0)
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {existing});
        return 0;
    }
    // The flag follows the number: a blank cheque number clears it to 0.
    const int useCheck = want.writeCheque && !want.chequeNo.trimmed().isEmpty() ? 1 : 0;
    if (existing > 0) {
        // One arg() fills both amount expressions, so two AmountParams are bound, RECEIVE before
        // PAY.
        QString sql = QStringLiteral("UPDATE TB_DEPOSIT SET BKID=?, R1ID=?, R2ID=?, BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, PAY=%1, RESERV=?")
                          .arg(kAmount);
        QVariantList binds{want.bankId, r1id, r2id, want.billNo, want.billDate, want.script, AmountParam(want.receive),
                           AmountParam(want.pay), reserv};
        // Without writeCheque the number and flag already stored are left as they are.
        if (want.writeCheque) {
            sql += QStringLiteral(", CHECKNO=?, USECHECK=?");
            binds << want.chequeNo << useCheck;
        }
        sql += QStringLiteral(" WHERE ID=?");
        binds << existing;
        m_db.QueryExecSQL(sql, binds);
    } else {
        MovementRow row;
        row.bankId = want.bankId;
        row.r1id = r1id;
        row.r2id = r2id;
        row.billNo = want.billNo;
        row.billDate = want.billDate;
        row.script = want.script;
        row.receive = want.receive;
        row.pay = want.pay;
        row.reserv = reserv;
        if (want.writeCheque)
            row.chequeNo = want.chequeNo;
        const RowInsert ins = MovementInsert(row);
        existing = m_db.InsertReturningId(ins.sql, ins.binds);
        // Marked as new, so that a second change before posting does not report an earlier state
        // the account never had.
        m_newMoves.insert(existing);
        m_logMoves.inserted(existing);
    }
    // Reached by both branches. After an update the row may stand in another account than the one
    // reported at the top, so its new place has to be reported as well.
    m_moves.written(existing);
    return existing;
}

// Finds an entry's movements through RESERV, which holds the entry's ID, and reduces them to the
// one wanted or to none. With movements 40 and 57, number 40 is rewritten and 57 deleted; if none
// is wanted, syncMovement deletes 40 and the loop deletes 57.
int LedgerWrite::syncEntryMovement(int entryId, int r1id, int r2id, const WantedMovement &want)
{
    const std::vector<int> ids = SelectIds(m_db, QStringLiteral("SELECT ID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId});
    // Reported before the first write, since the rows deleted further down are not passed through
    // syncMovement.
    for (int id : ids)
        movementBefore(id);
    const int keep = syncMovement(ids.empty() ? 0 : ids.front(), want, r1id, r2id, entryId);
    // any other movement of the entry goes, with its effect on its account
    for (size_t i = 1; i < ids.size(); ++i)
        m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {ids[i]});
    // RESERV2 is the link back from the entry, 0 when no movement is left. Only the log is told
    // here, because the link carries no amount.
    if (want.linkEntry) {
        m_logEntries.before(entryId);
        m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET RESERV2=? WHERE ID=?"), {keep, entryId});
    }
    return keep;
}

// Goes to the ledger at once and does not wait for post(). No log line comes from it.
void LedgerWrite::chargeCategory(int mcode, Amount amount)
{
    if (!amount.isZero())
        m_ledger.PostCategoryAmount(mcode, amount);
}

// A loan goes to the log but not to the posting recorders. The borrower is stored in SCRIPT and
// the loan number in BILLNO2; CASH and the repayment columns start at 0 or empty.
int LedgerWrite::insertLoan(const LoanRegisterRow &r)
{
    const int id = m_db.InsertReturningId(
        QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, CNUMB, CDATE, DOCU, DNUMB, DDATE, "
                       "RESERV) VALUES (?, ?, ?, ?, ?, ?, %1, 0, '', '', 0, '', '', ?) RETURNING ID")
            .arg(kAmount),
        {r.r1id, r.r2id, r.billNo, r.loanNo, r.billDate, r.borrower, AmountParam(r.amount), r.reserv});
    m_logLoans.inserted(id);
    return id;
}

// R1ID, R2ID and RESERV are not rewritten, so a changed activity or link in r has no effect.
// BILLNO2 stands last in the statement, which is why loanNo is bound after the amount.
void LedgerWrite::updateLoan(int id, const LoanRegisterRow &r)
{
    if (id <= 0)
        return;
    m_logLoans.before(id);
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_DEBT SET BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, BILLNO2=? WHERE ID=?").arg(kAmount),
                      {r.billNo, r.billDate, r.borrower, AmountParam(r.amount), r.loanNo, id});
}

void LedgerWrite::deleteLoan(int id)
{
    if (id <= 0)
        return;
    m_logLoans.before(id);
    m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEBT WHERE ID=?"), {id});
}

// This and the next two methods only record a row's old state for the log. The caller does the
// write itself and must call them first.
void LedgerWrite::formBefore(int id)
{
    m_logForms.before(id);
}

void LedgerWrite::certificateBefore(int id)
{
    m_logCertificates.before(id);
}

void LedgerWrite::settingBefore(const QString &sector, const QString &item)
{
    m_logSettings.before(sector, item);
}

// Turns what the recorders hold into the touched names and log lines, which gather in m_logTouched
// and m_logLines until appendLog writes them.
void LedgerWrite::describeChanges()
{
    m_logEntries.describe(m_logTouched, m_logLines);
    m_logMoves.describe(m_logTouched, m_logLines);
    m_logLoans.describe(m_logTouched, m_logLines);
    m_logForms.describe(m_logTouched, m_logLines);
    m_logCertificates.describe(m_logTouched, m_logLines);
    m_logSettings.describe(m_logTouched, m_logLines);
    // The row recorders start afresh, so that a second posting by the same object does not
    // describe these rows again.
    m_logEntries.clear();
    m_logMoves.clear();
    m_logLoans.clear();
    m_logForms.clear();
    m_logCertificates.clear();
}

void LedgerWrite::appendLog()
{
    // An operation that touched nothing leaves no log row. Otherwise the names are joined by
    // blanks, such as "B12 D40", and the lines by line breaks.
    if (!m_logTouched.isEmpty())
        AppendChangeLog(m_dat, m_operation, m_logTouched.join(QLatin1Char(' ')), m_logLines.join(QLatin1Char('\n')));
    m_logTouched.clear();
    m_logLines.clear();
}

// For operations that change no balance. Entries or movements already reported to the posting side
// stay unposted after this call.
void LedgerWrite::logChanges()
{
    describeChanges();
    appendLog();
}

// The rows are described before posting (the log shows what was written, not the balances
// posting moves) and the log row appended after it: the last row of the log is locked
// only from then to the commit, when this operation waits for nothing more.
void LedgerWrite::postMovements()
{
    describeChanges();
    m_moves.post(m_ledger);
    m_moves.clear();
    // These rows now carry posted balances. A later change must report their earlier state like
    // that of an old row, hence the set is emptied. Entries written so far keep waiting for
    // post().
    m_newMoves.clear();
    appendLog();
}

// Posts entries as well as movements, the movements first. selectId is handed on to the posting of
// the entries.
void LedgerWrite::post(int selectId)
{
    describeChanges();
    m_moves.post(m_ledger);
    m_moves.clear();
    m_newMoves.clear();
    m_entries.post(m_ledger, selectId);
    m_entries.clear();
    m_newEntries.clear();
    appendLog();
}

// Saves a new or edited entry with its bank movement as one operation. ctx supplies the activity
// and, for an edit, the ID; updateColumns matters only for an edit, because a new entry is
// inserted whole.
SaveResult SaveEntry(TDatFrm &dat, EntryContext &ctx, const EntryRow &row, unsigned updateColumns, const WantedMovement &want)
{
    TDataUtil &db = dat.Util();
    const SaveResult r = RunOperation(db, [&] {
        // waits here, before anything is read, for a desk posting into the same activity or account
        db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Activity, ctx.r1id),
                      want.wanted ? TDataUtil::Turn(TDataUtil::TurnOn::BankAccount, want.bankId) : 0});
        // A working copy: ctx stays untouched until the operation has succeeded.
        int id = ctx.entryId;
        // the account, the entry edited and the main activity, asked in one query
        QSqlQuery found = db.OpenQuery(QStringLiteral("SELECT IIF(EXISTS(SELECT 1 FROM TB_BANK WHERE ID=?), 1, 0), "
                                                      "IIF(EXISTS(SELECT 1 FROM TB_BUDGET WHERE ID=?), 1, 0), "
                                                      "IIF(EXISTS(SELECT 1 FROM TB_REGIS1 WHERE ID=?), 1, 0) FROM RDB$DATABASE"),
                                       {want.wanted && want.bankId > 0 ? want.bankId : 0, ctx.isNew() ? 0 : id, ctx.r1id});
        if (!found.next())
            throw DbError(QStringLiteral("<SaveEntry>: ไม่ได้ผลการตรวจรายการ"));
        // The answers are used only where they apply: bankFound when a movement is wanted,
        // entryFound when an existing entry is edited. In the other cases 0 was asked for.
        const bool bankFound = found.value(0).toInt() == 1, entryFound = found.value(1).toInt() == 1,
                   activityFound = found.value(2).toInt() == 1;
        found.finish();
        // Refused names the bank input, so the officer can choose another account. The two checks
        // after it throw DbError, as a missing entry or activity cannot be put right in an input.
        if (want.wanted && !(want.bankId > 0 && bankFound))
            throw Refused(QStringLiteral("ไม่พบบัญชีธนาคารที่เลือก อาจถูกลบไปแล้ว เลือกบัญชีใหม่"), Field::Bank);
        if (!ctx.isNew() && !entryFound)
            throw DbError(QStringLiteral("ไม่พบรายการที่แก้ไข (รหัส %1) อาจถูกลบไปแล้ว").arg(id));
        if (!activityFound)
            throw DbError(QStringLiteral("ไม่พบกิจกรรมหลัก รหัส %1 (อาจถูกลบไปแล้ว)").arg(ctx.r1id));
        LedgerWrite write(dat, SaveLogName(ctx, row.kind));
        if (ctx.isNew()) {
            // The activity comes from ctx even if the row names another, so that the entry and its
            // movement, which is given the same pair, agree.
            EntryRow fresh = row;
            fresh.r1id = ctx.r1id;
            fresh.r2id = ctx.r2id;
            id = write.insertEntry(fresh);
        } else {
            write.updateEntry(id, row, updateColumns);
        }
        // Needs the entry's final ID, since the movement stores it in RESERV; for a new entry that
        // is known only after the insert.
        write.syncEntryMovement(id, ctx.r1id, ctx.r2id, want);
        write.post(id);
        return id;
    });
    // After a refusal or failure a new entry stays new in ctx, and the next attempt inserts
    // instead of editing an ID that was not kept.
    if (r.ok)
        ctx.entryId = r.id;
    return r;
}

// Makes the account's holding equal `balance` by fitting the opening amount to the movements
// already there. For a holding of 1,000 with 300 received and then 500 paid, moved is -200 and the
// opening 1,200; the balances then run 1,200, 1,500, 1,000.
void SetAccountHolding(TDataUtil &db, int id, Amount balance, const QString &openingDateKey)
{
    const QString a = kAmount;
    TDataUtil::Transaction tx(db);
    Amount moved;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT RECEIVE, PAY FROM TB_DEPOSIT WHERE BKID=? AND RESERV<>-1"), {id});
        while (q.next())
            moved += amountAt(q, 0) - amountAt(q, 1);
    }
    const Amount opening = balance - moved;
    const QVariant openingRow =
        db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_DEPOSIT WHERE BKID=? AND RESERV=-1 ORDER BY ID"), {id});
    // There is an opening row only for an opening amount other than zero: an existing row is
    // updated or deleted, a missing one inserted.
    if (openingRow.isValid()) {
        if (!opening.isZero())
            db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=%1 WHERE ID=?").arg(a), {AmountParam(opening), openingRow});
        else
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {openingRow});
    } else if (!opening.isZero()) {
        // The opening amount stands in BALANCE alone, with RECEIVE and PAY at 0. RESERV -1 marks
        // the row as the opening one.
        db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, "
                                         "RESERV, CHECKNO, USECHECK, PAYCHECK) VALUES (?, 0, 0, ' ', ?, ?, 0, 0, %1, -1, ' ', 0, 0)")
                              .arg(a),
                          {id, openingDateKey, QStringLiteral("ยอดยกมา"), AmountParam(opening)});
    }
    if (!moved.isZero()) {
        // running balances after each movement, from the opening amount
        struct Move { int id; int reserv; Amount receive, pay, balance; };
        // The rows are read in full before any is updated, so no query is still open on the table
        // while it changes. The order matches LeastBankBalanceFrom: opening row first whatever its
        // date, then by date and ID.
        std::vector<Move> moves;
        {
            QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RESERV, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT WHERE BKID=? "
                                                        "ORDER BY CASE WHEN RESERV<0 THEN 0 ELSE 1 END, BILLDATE ASC, ID ASC"),
                                         {id});
            while (q.next())
                moves.push_back({q.value(0).toInt(), q.value(1).toInt(), amountAt(q, 2), amountAt(q, 3), amountAt(q, 4)});
        }
        Amount running;
        for (const Move &m : moves) {
            running += m.reserv == -1 ? opening : m.receive - m.pay;
            // Rows whose stored balance is already right are not written again.
            if (m.balance != running)
                db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=%1 WHERE ID=?").arg(a), {AmountParam(running), m.id});
        }
    }
    tx.commit();
}

// Sets the PAYCHECK mark alone; amounts and balances do not depend on it here, so nothing is
// posted.
void MarkChequeCleared(TDataUtil &db, int movementId, bool cleared)
{
    db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET PAYCHECK=? WHERE ID=?"), {cleared ? 1 : 0, movementId});
}
