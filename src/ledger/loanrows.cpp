/*
 * Works out what a loan had settled before this year's documents, and replays those documents to
 * rewrite their balances and the loan's own totals. CarriedSettlement derives its answer from the
 * stored CASH and DOCU, so it has to run while those totals still agree with the documents. Its
 * result is then passed to RecomputeLoan once the documents have changed.
 */
#include "loanrows.h"

#include "datautil.h"
#include "posting.h"

#include <QSqlQuery>

LoanCarried CarriedSettlement(TDataUtil &db, int loanId)
{
    LoanCarried c;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT RESERV, CASH, DOCU FROM TB_DEBT WHERE ID=?"), {loanId});
    if (!q.next() || q.value(0).toInt() != kCarriedLoanMark)
        return c;
    const Amount cash = AmountFromDb(q.value(1)), docu = AmountFromDb(q.value(2));
    q.finish();
    // The mark is also a possible entry ID, so a loan that a payment of this year really made is
    // told apart here and carries nothing.
    if (LoanPaymentOf(db, loanId) != 0)
        return c;
    c.cash = cash;
    c.docu = docu;
    QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT FLAGS, RECEIVE FROM TB_DOCUMENT WHERE DID=?"), {loanId});
    // What is left after this year's documents is the carried part: a stored CASH of 500 with one
    // cash document of 200 gives 300 carried.
    while (d.next())
        (d.value(0).toInt() == 1 ? c.docu : c.cash) -= AmountFromDb(d.value(1));
    return c;
}

void RecomputeLoan(TDataUtil &db, int loanId, const LoanCarried &carried)
{
    QSqlQuery l = db.OpenQuery(QStringLiteral("SELECT RECEIVE FROM TB_DEBT WHERE ID=?"), {loanId});
    if (!l.next())
        return;
    // The balance starts below the loan's amount by what was carried: a loan of 1000 with 300
    // carried starts at 700, and a document of 200 leaves 500.
    Amount running = AmountFromDb(l.value(0)) - carried.cash - carried.docu;
    l.finish();
    struct Doc { int id; Amount receive; bool docs; QString no, date; Amount stored; };
    std::vector<Doc> docs;
    QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT ID, RECEIVE, FLAGS, BILLNO, BILLDATE, BALANCE FROM TB_DOCUMENT WHERE DID=? "
                                              "ORDER BY BILLDATE ASC, ID ASC"), {loanId});
    while (d.next())
        docs.push_back({d.value(0).toInt(), AmountFromDb(d.value(1)), d.value(2).toInt() == 1, d.value(3).toString().trimmed(),
                        d.value(4).toString().trimmed(), AmountFromDb(d.value(5))});
    d.finish();
    Amount cash = carried.cash, docu = carried.docu;
    // The documents are read in date order, so after the loop each pointer holds the latest of its
    // kind, or null when there is none. They point into `docs`, which must not grow from here on.
    const Doc *lastCash = nullptr, *lastDocs = nullptr;
    for (const Doc &doc : docs) {
        running -= doc.receive;
        if (running != doc.stored)
            db.QueryExecSQL(QStringLiteral("UPDATE TB_DOCUMENT SET BALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                            {AmountParam(running), doc.id});
        (doc.docs ? docu : cash) += doc.receive;
        (doc.docs ? lastDocs : lastCash) = &doc;
    }
    QString sql = QStringLiteral("UPDATE TB_DEBT SET CASH=%1, DOCU=%1").arg(QLatin1String(kAmountSql));
    QVariantList binds{AmountParam(cash), AmountParam(docu)};
    const QString none = QStringLiteral("");
    // a kind with documents names its latest; one with nothing settled names none; one
    // settled only last year keeps what it named then
    if (lastCash || carried.cash.isZero()) {
        sql += QStringLiteral(", CNUMB=?, CDATE=?");
        binds << (lastCash ? lastCash->no : none) << (lastCash ? lastCash->date : none);
    }
    if (lastDocs || carried.docu.isZero()) {
        sql += QStringLiteral(", DNUMB=?, DDATE=?");
        binds << (lastDocs ? lastDocs->no : none) << (lastDocs ? lastDocs->date : none);
    }
    db.QueryExecSQL(sql + QStringLiteral(" WHERE ID=?"), binds << loanId);
}

int LoanPaymentOf(TDataUtil &db, int loanId)
{
    const QVariant id = db.Scalar(QStringLiteral("SELECT b.ID FROM TB_DEBT d JOIN TB_BUDGET b ON b.ID=d.RESERV "
                                                 "WHERE d.ID=? AND b.FLAGS=? AND (b.RESERV3=d.ID OR d.RESERV<>?)"),
                                  {loanId, int(EntryKind::Payment), kCarriedLoanMark});
    return id.isValid() ? id.toInt() : 0;
}
