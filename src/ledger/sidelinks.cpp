/*
 * Compares the year's entries in TB_BUDGET with the registers that refer to them and writes a line
 * for each mismatch. CheckSideRegisters reads the entries once into a map keyed by ID and hands
 * that map, read-only, to one check after another; the last one compares inside SQL and needs no
 * map. Several checks go both ways, from entry to register row and from row back to entry, so a
 * broken link shows whichever side lost it. The checks share nothing but the map and the fault
 * list, so their order decides just the order of the lines.
 */
#include "sidelinks.h"

#include "datautil.h"
#include "loanrows.h"
#include "posting.h"

#include <QSqlQuery>
#include <map>

namespace {

// One TB_BUDGET row, filled by position in CheckSideRegisters, so the fields must keep the order
// of that initialiser. What a reserve field means depends on flags: for kind 4, reserv3 is a
// TB_GOVEN ID and a nonzero reserv1 marks a withdrawal, while for a loan repayment a reserv1 of 1
// marks settlement by documents. reserv4 is the amount in the checks that compare one.
struct Entry {
    int r1 = 0, r2 = 0, flags = 0, reserv1 = 0, reserv2 = 0, reserv3 = 0;
    Amount reserv4, debt;
};

// An amount in a fault line, with its satang: zero as "0.00", never blank.
QString money(Amount a) { return a.toFixed2(); }

// A deposit is one entry and is compared with its row at once. Withdrawals can be several per
// deposit, so the first pass sums them and the second compares the total.
void checkGoven(TDataUtil &db, const std::map<int, Entry> &entries, QStringList &faults)
{
    struct Row { int reserv = 0; int flags2 = 0; Amount receive, withdrawal; };
    std::map<int, Row> rows;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RESERV, FLAGS2, RECEIVE, WITHDRAWAL FROM TB_GOVEN"));
    while (q.next())
        rows[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), AmountFromDb(q.value(3)), AmountFromDb(q.value(4))};
    // Withdrawn money by TB_GOVEN ID. Looking up an ID without withdrawals creates a zero, which
    // is the right figure for an untouched row.
    std::map<int, Amount> drawn;
    for (const auto &[id, e] : entries) {
        if (e.flags != int(EntryKind::AgencyTransfer))
            continue;
        const auto row = rows.find(e.reserv3);
        if (row == rows.end()) {
            faults << QStringLiteral("รายการ ID %1 (ประเภท 4) ชี้ไปที่ทะเบียนส่งฝากต้นสังกัด ID %2 ที่ไม่มีอยู่").arg(id).arg(e.reserv3);
            continue;
        }
        // With a deposit of 5000 and withdrawals of 1000 and 1500, drawn reaches 2500, which
        // WITHDRAWAL must equal below. The deposit itself must be named back by the row and have
        // the same amount.
        if (e.reserv1 != 0) {
            drawn[e.reserv3] += e.reserv4;
        } else if (row->second.reserv != id || row->second.receive != e.reserv4) {
            faults << QStringLiteral("รายการส่งฝากต้นสังกัด ID %1 (%2 บาท) ไม่ตรงกับทะเบียนส่งฝาก ID %3 (รายการ %4, %5 บาท)")
                          .arg(id).arg(money(e.reserv4)).arg(e.reserv3).arg(row->second.reserv).arg(money(row->second.receive));
        }
    }
    for (const auto &[id, row] : rows) {
        if (row.flags2 == 7)
            continue;   // carried from last year: its deposit and earlier withdrawals are not in this year
        if (!entries.count(row.reserv))
            faults << QStringLiteral("ทะเบียนส่งฝากต้นสังกัด ID %1 อ้างถึงรายการ ID %2 ที่ไม่มีอยู่").arg(id).arg(row.reserv);
        if (row.withdrawal > row.receive)
            faults << QStringLiteral("ทะเบียนส่งฝากต้นสังกัด ID %1 ถอนคืนแล้ว %2 มากกว่าที่ฝากไว้ %3")
                          .arg(id).arg(money(row.withdrawal), money(row.receive));
        if (row.withdrawal != drawn[id])
            faults << QStringLiteral("ทะเบียนส่งฝากต้นสังกัด ID %1 ถอนคืนแล้ว %2 แต่รายการถอนคืนรวม %3")
                          .arg(id).arg(money(row.withdrawal), money(drawn[id]));
    }
}

// A document ties a loan (DID) to its repayment entry (BID). The pass over the documents also sums
// them onto their loans, so it has to come before the last pass, which compares those sums with
// CASH and DOCU.
void checkLoans(TDataUtil &db, const std::map<int, Entry> &entries, QStringList &faults)
{
    struct Doc { int loan; int entry; int flags; Amount receive; };
    std::vector<Doc> docs;
    // Document ID by entry ID. The check below asks just whether an entry has a document, so a
    // second one overwriting the first changes nothing for it.
    std::map<int, int> docOfEntry;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, DID, BID, FLAGS, RECEIVE FROM TB_DOCUMENT"));
        while (q.next()) {
            docs.push_back({q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), AmountFromDb(q.value(4))});
            docOfEntry[q.value(2).toInt()] = q.value(0).toInt();
        }
    }
    struct Loan { int reserv = 0; Amount receive, cash, docu; Amount docCash, docDocs; int r1 = 0, r2 = 0; };
    std::map<int, Loan> loans;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RESERV, RECEIVE, CASH, DOCU, R1ID, R2ID FROM TB_DEBT"));
        while (q.next())
            loans[q.value(0).toInt()] = {q.value(1).toInt(), AmountFromDb(q.value(2)), AmountFromDb(q.value(3)), AmountFromDb(q.value(4)),
                                         {}, {}, q.value(5).toInt(), q.value(6).toInt()};
    }
    for (const Doc &d : docs) {
        const auto e = entries.find(d.entry);
        const auto l = loans.find(d.loan);
        if (l == loans.end())
            faults << QStringLiteral("เอกสารส่งใช้เงินยืมของรายการ ID %1 อ้างถึงเงินยืม ID %2 ที่ไม่มีอยู่").arg(d.entry).arg(d.loan);
        else
            (d.flags == 1 ? l->second.docDocs : l->second.docCash) += d.receive;
        // Kind, amount and manner must agree. The last test compares two truths, not two codes: a
        // cash document may hold any FLAGS other than 1, and its entry any RESERV1 other than 1.
        if (e == entries.end() || e->second.flags != int(EntryKind::LoanRepayment) || e->second.reserv4 != d.receive ||
            (e->second.reserv1 == 1) != (d.flags == 1))
            faults << QStringLiteral("เอกสารส่งใช้เงินยืม (เงินยืม ID %1, %2 บาท) ไม่ตรงกับรายการ ID %3").arg(d.loan).arg(money(d.receive)).arg(d.entry);
    }
    for (const auto &[id, e] : entries) {
        if (e.flags == int(EntryKind::LoanRepayment) && !docOfEntry.count(id))
            faults << QStringLiteral("รายการส่งใช้เงินยืม ID %1 ไม่มีเอกสารส่งใช้").arg(id);
        // A payment counts as a loan when it names a register row and its DEBT is not zero. The
        // count test comes first, so the lookups with [] cannot add an empty loan for a missing
        // ID.
        if (e.flags == int(EntryKind::Payment) && e.reserv3 > 0 && !e.debt.isZero() &&
            (!loans.count(e.reserv3) || loans[e.reserv3].reserv != id || loans[e.reserv3].receive != e.reserv4))
            faults << QStringLiteral("รายการจ่ายเงินยืม ID %1 ไม่ตรงกับเงินยืม ID %2").arg(id).arg(e.reserv3);
    }
    for (const auto &[id, l] : loans) {
        if (l.cash + l.docu > l.receive)
            faults << QStringLiteral("เงินยืม ID %1 ล้างหนี้แล้ว %2 มากกว่าจำนวนที่ยืม %3")
                          .arg(id).arg(money(l.cash + l.docu), money(l.receive));
        // The carried mark lies in the same field as a payment's ID, so a real entry may have that
        // number. A loan holding the mark is still treated as lent this year if the entry of that
        // ID is a payment naming this loan back.
        const bool paid = l.reserv != kCarriedLoanMark
            || (entries.count(l.reserv) && entries.at(l.reserv).flags == int(EntryKind::Payment) && entries.at(l.reserv).reserv3 == id);
        if (!paid)
            continue;   // carried from last year: what it settled then has no documents here
        const auto p = entries.find(l.reserv);
        if (p == entries.end() || p->second.flags != int(EntryKind::Payment) || p->second.reserv3 != id)
            faults << QStringLiteral("เงินยืม ID %1 อ้างถึงรายการจ่าย ID %2 ที่ไม่ใช่รายการที่ให้ยืม").arg(id).arg(l.reserv);
        else if (p->second.r1 != l.r1 || p->second.r2 != l.r2)
            faults << QStringLiteral("เงินยืม ID %1 อยู่ในกิจกรรม %2/%3 แต่รายการจ่าย ID %4 ที่ให้ยืมอยู่ในกิจกรรม %5/%6")
                          .arg(id).arg(l.r1).arg(l.r2).arg(l.reserv).arg(p->second.r1).arg(p->second.r2);
        // Cash and documents are compared apart. A loan settled with 300 in cash and 700 in
        // documents fails if its documents sum to 400 and 600, although the total is right.
        if (l.cash != l.docCash || l.docu != l.docDocs)
            faults << QStringLiteral("เงินยืม ID %1 ล้างหนี้เงินสด %2 เอกสาร %3 แต่เอกสารส่งใช้รวม %4 และ %5")
                          .arg(id).arg(money(l.cash), money(l.docu), money(l.docCash), money(l.docDocs));
    }
}

// A TB_BDDEBT row names up to four entries: two for the lending, then two for the repayment, each
// pair giving side 1 before side 2. After following these, the function counts the entries that
// name each row, which finds a surplus entry that the row does not point to.
void checkBorrowing(TDataUtil &db, const std::map<int, Entry> &entries, QStringList &faults)
{
    std::map<int, int> entriesOfRow;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID_1, R2ID_1, R1ID_2, R2ID_2, CASH, FLAGS, BD1ID, BD2ID, BD3ID, BD4ID FROM TB_BDDEBT"));
    while (q.next()) {
        const int id = q.value(0).toInt();
        const int r1[2] = {q.value(1).toInt(), q.value(3).toInt()}, r2[2] = {q.value(2).toInt(), q.value(4).toInt()};
        const Amount cash = AmountFromDb(q.value(5));
        const bool repaid = q.value(6).toInt() != 0;
        // a borrowing carried from last year has no lending entries in this year
        const bool carried = q.value(7).toInt() == 0 && q.value(8).toInt() == 0;
        // loan: borrower 13, lender 14; repayment: borrower 14, lender 13
        const int kinds[4] = {int(EntryKind::InterActivityIn), int(EntryKind::InterActivityOut), int(EntryKind::InterActivityOut),
                              int(EntryKind::InterActivityIn)};
        // The bounds pick the pairs that should exist. An open row of this year checks 0 and 1, a
        // carried and repaid one checks 2 and 3, and a carried one not yet repaid runs from 2 to 2
        // and checks none. i % 2 picks the activity, so index 2 is side 1 again.
        for (int i = carried ? 2 : 0; i < (repaid ? 4 : 2); ++i) {
            const int entry = q.value(7 + i).toInt();
            const auto e = entries.find(entry);
            if (e == entries.end() || e->second.flags != kinds[i] || e->second.reserv2 != id || e->second.reserv4 != cash ||
                e->second.r1 != r1[i % 2] || e->second.r2 != r2[i % 2])
                faults << QStringLiteral("การยืมระหว่างกิจกรรม ID %1 ชี้ไปที่รายการ ID %2 ที่ไม่ตรงกัน").arg(id).arg(entry);
        }
        entriesOfRow[id] = (carried ? 0 : 2) + (repaid ? 2 : 0);
    }
    std::map<int, int> counted;
    for (const auto &[id, e] : entries)
        if (OwnerOf(e.flags) == KindOwner::Borrowing) {
            if (!entriesOfRow.count(e.reserv2))
                faults << QStringLiteral("รายการ ID %1 (ประเภท %2) อ้างถึงการยืมระหว่างกิจกรรม ID %3 ที่ไม่มีอยู่").arg(id).arg(e.flags).arg(e.reserv2);
            ++counted[e.reserv2];
        }
    // counted gives zero for a row that no entry names, so a lent and repaid row without entries
    // reads 0 against 4.
    for (const auto &[row, n] : entriesOfRow)
        if (counted[row] != n)
            faults << QStringLiteral("การยืมระหว่างกิจกรรม ID %1 มีรายการ %2 รายการ แทนที่จะเป็น %3").arg(row).arg(counted[row]).arg(n);
}

// Guarantees (TB_INSURE) against their movement entries (kind 11, RESERV3 naming the
// guarantee) and the guarantee activity's money against the guarantees it holds.
void checkGuarantees(TDataUtil &db, const std::map<int, Entry> &entries, int activity, QStringList &faults)
{
    // bid is the receiving entry and status the RESERV code, 2 with the agency and 3 paid back.
    // origin is RESERV2: 7 for carried, 1 for a guarantee entered through the register.
    struct Row { int bid = 0, status = 0, origin = 0; Amount receive, pay; };
    std::map<int, Row> rows;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BID, RESERV, RESERV2, RECEIVE, PAY FROM TB_INSURE"));
    while (q.next())
        rows[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), AmountFromDb(q.value(4)),
                                    AmountFromDb(q.value(5))};
    q.finish();
    // what the entries say happened to each guarantee
    struct Moves { bool paidBack = false; bool toAgency = false; Amount paid; };
    std::map<int, Moves> moves;
    for (const auto &[id, e] : entries) {
        if (e.flags != int(EntryKind::GuaranteeMovement))
            continue;
        if (!rows.count(e.reserv3)) {
            faults << QStringLiteral("รายการเงินประกันสัญญา ID %1 อ้างถึงเงินประกันสัญญา ID %2 ที่ไม่มีอยู่").arg(id).arg(e.reserv3);
            continue;
        }
        Moves &m = moves[e.reserv3];
        // RESERV1 2 with RESERV2 3 or 4 is money paid back, while 2 with 1 is a receipt that went
        // straight to the agency and must not count as a repayment.
        if (e.reserv1 == 2 && e.reserv2 != 1) {
            m.paidBack = true;
            m.paid += e.reserv4;
        }
        // Sent later, or received straight into the agency's keeping. A withdrawal does not clear
        // the flag, as the test below asks whether the guarantee went there, not whether it is
        // still there.
        if (e.reserv2 == 2 || (e.reserv2 == 1 && e.reserv1 == 2))
            m.toAgency = true;
    }
    Amount open, withAgency;
    for (const auto &[id, r] : rows) {
        // a guarantee carried from last year (RESERV2 7) hangs on its activity's opening entry
        const bool carried = r.origin == int(EntryKind::OpeningEntry);
        const int receivedBy = carried ? int(EntryKind::OpeningEntry) : int(EntryKind::GuaranteeMovement);
        if (r.bid > 0) {
            const auto e = entries.find(r.bid);
            if (e == entries.end() || e->second.flags != receivedBy)
                faults << QStringLiteral("เงินประกันสัญญา ID %1 อ้างถึงรายการรับ ID %2 ที่ไม่มีอยู่").arg(id).arg(r.bid);
        }
        const Moves &m = moves[id];
        // one carried as already paid back was paid back last year, by no entry of this year
        const bool paidBackLastYear = carried && !m.paidBack && r.pay.isZero();
        // Comparing the totals alone is not enough: a PAY of zero would match a repayment entry
        // that does not exist, so paidBack is asked for as well.
        if (r.status == 3 && !paidBackLastYear && (!m.paidBack || m.paid != r.pay))
            faults << QStringLiteral("เงินประกันสัญญา ID %1 คืนแล้ว %2 แต่รายการคืนเงินประกันรวม %3")
                          .arg(id).arg(money(r.pay), money(m.paid));
        if (r.status != 3 && m.paidBack)
            faults << QStringLiteral("เงินประกันสัญญา ID %1 ยังไม่คืน แต่มีรายการคืนเงินประกัน").arg(id);
        // Limited to origin 1, because a carried guarantee may have been sent in an earlier year
        // and then has no sending entry here.
        if (r.status == 2 && r.origin == 1 && !m.toAgency)
            faults << QStringLiteral("เงินประกันสัญญา ID %1 อยู่ที่ต้นสังกัด แต่ไม่มีรายการส่งฝากต้นสังกัด").arg(id);
        if (r.status != 3) {
            // A part paid back lowers RECEIVE and becomes a row of its own with status 3. For 1000
            // with 250 returned, the open row adds 750 and the paid one is skipped.
            open += r.receive - r.pay;
            if (r.status == 2)
                withAgency += r.receive - r.pay;
        }
    }
    // the activity holds exactly the open guarantees: in cash, and with the parent agency
    QSqlQuery a = db.OpenQuery(QStringLiteral("SELECT CASH, GOVEN FROM TB_REGIS1 WHERE ID=?"), {activity});
    if (!a.next() || (rows.empty() && moves.empty()))
        return;
    const Amount cash = AmountFromDb(a.value(0)), goven = AmountFromDb(a.value(1));
    // Two tests settle three figures: with open at 900 and withAgency at 400, goven must be 400
    // and cash therefore 500.
    if (cash + goven != open || goven != withAgency)
        faults << QStringLiteral("กิจกรรมเงินประกันสัญญา (รหัส %1) มีเงินสด %2 ฝากต้นสังกัด %3 แต่เงินประกันที่ยังไม่คืนรวม %4 "
                                 "(ฝากต้นสังกัด %5)")
                      .arg(activity).arg(money(cash), money(goven), money(open), money(withAgency));
}

// A revenue row whose money moves an account names that account (RESERV3) and its bank
// movement (RESERV4), a movement of the row's own entry in that account.
void checkRevenueMovements(TDataUtil &db, const std::map<int, Entry> &entries, QStringList &faults)
{
    struct Move { int bank = 0, entry = 0; };
    std::map<int, Move> moves;
    // The join keeps the movements of kind 12 entries alone, so a movement of another kind is
    // missing from the map and is reported like one that does not exist.
    QSqlQuery m = db.OpenQuery(QStringLiteral("SELECT d.ID, d.BKID, d.RESERV FROM TB_DEPOSIT d JOIN TB_BUDGET b ON b.ID=d.RESERV "
                                              "WHERE b.FLAGS=12"));
    while (m.next())
        moves[m.value(0).toInt()] = {m.value(1).toInt(), m.value(2).toInt()};
    m.finish();
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RESERV1, RESERV3, RESERV4 FROM TB_RDETAIL WHERE FLAGS<>7 AND RESERV1>0"));
    while (q.next()) {
        const int id = q.value(0).toInt(), entry = q.value(1).toInt(), bank = q.value(2).toInt(), movement = q.value(3).toInt();
        const auto e = entries.find(entry);
        if (e == entries.end() || e->second.flags != int(EntryKind::RevenueMovement))
            continue;   // a row naming no revenue entry is listed with the entries' links
        // receipts into a bank and remittances from one (fund 2), deposits and withdrawals
        const bool banked = e->second.reserv2 == 2 || e->second.reserv2 == 3 ||
                            ((e->second.reserv2 == 1 || e->second.reserv2 == 4) && e->second.reserv1 == 2);
        if (!banked)
            continue;
        // The owner is tested before the account, so a row naming the wrong movement gives one
        // line, not two.
        const auto mv = moves.find(movement);
        if (mv == moves.end() || mv->second.entry != entry)
            faults << QStringLiteral("รายการเงินรายได้แผ่นดิน ID %1 ไม่ได้ชี้ไปที่รายการเงินฝากธนาคารของรายการ ID %2 (ชี้ไปที่ ID %3)")
                          .arg(id).arg(entry).arg(movement);
        else if (mv->second.bank != bank)
            faults << QStringLiteral("รายการเงินรายได้แผ่นดิน ID %1 ระบุบัญชีธนาคาร ID %2 แต่รายการเงินฝากธนาคาร ID %3 อยู่ในบัญชี ID %4")
                          .arg(id).arg(bank).arg(movement).arg(mv->second.bank);
    }
}

// A parent-agency entry names the account its money leaves or enters (FLAGX): its bank
// movement stands in that account.
void checkAgencyAccounts(TDataUtil &db, QStringList &faults)
{
    // The database does the whole comparison, because FLAGX is not among the fields of Entry.
    // Where either account is null, <> is unknown and the pair is left out.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT d.ID, d.BKID, b.ID, b.FLAGX FROM TB_DEPOSIT d JOIN TB_BUDGET b ON b.ID=d.RESERV "
                                              "WHERE b.FLAGS=? AND d.BKID<>b.FLAGX ORDER BY d.ID"),
                               {int(EntryKind::AgencyTransfer)});
    while (q.next())
        faults << QStringLiteral("รายการเงินฝากธนาคาร ID %1 อยู่ในบัญชี ID %2 แต่รายการ ID %3 (ประเภท 4) ระบุบัญชี ID %4")
                      .arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(q.value(3).toInt());
}

}  // namespace

void CheckSideRegisters(TDataUtil &db, int guaranteeActivity, QStringList &faults)
{
    std::map<int, Entry> entries;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID, FLAGS, RESERV1, RESERV2, RESERV3, RESERV4, DEBT FROM TB_BUDGET"));
    while (q.next())
        entries[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(),
                                       q.value(6).toInt(), AmountFromDb(q.value(7)), AmountFromDb(q.value(8))};
    // Ends this statement before the checks open their own.
    q.finish();
    checkGoven(db, entries, faults);
    checkLoans(db, entries, faults);
    checkBorrowing(db, entries, faults);
    checkGuarantees(db, entries, guaranteeActivity, faults);
    checkRevenueMovements(db, entries, faults);
    checkAgencyAccounts(db, faults);
}
