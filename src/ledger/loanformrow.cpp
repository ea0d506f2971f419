/*
 * Reads loan contract forms from TB_8500 and turns their cost lines into and out of the single
 * DETAIL text that stores them. Both public readers go through readRow, which converts the columns
 * and hands DETAIL to DecodeLoanFormLines. Encoding and decoding must agree on the separators and
 * the backslash, or stored forms would come back with their lines split differently.
 */
#include "loanformrow.h"

#include "datautil.h"
#include "format.h"

#include <QSqlQuery>

namespace {

// Puts a backslash before each character that has a meaning in DETAIL: "pen;ink" is stored as
// "pen\;ink" and so stays one description.
QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char('|'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// `where` holds one placeholder, bound to `key`. *row is assigned only after the whole row has
// been converted, so on false it is as the caller left it.
bool readRow(TDataUtil &db, const QString &where, int key, LoanFormRow *row)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT FIRST 1 ID, BDID, R1ID, R2ID, BLNO, XDATE, EDATE, NAME, POSIT, UNITS, PROVINCE, "
                                              "PURPOSE, FORTHAT, XDAY, PRICE, DETAIL FROM TB_8500 WHERE %1 ORDER BY ID ASC")
                                   .arg(where),
                               {key});
    if (!q.next())
        return false;
    LoanFormRow r;
    r.id = q.value(0).toInt();
    r.bdid = q.value(1).toInt();
    r.r1id = q.value(2).toInt();
    r.r2id = q.value(3).toInt();
    r.loanNo = QString::number(q.value(4).toInt());
    // An empty or unreadable date key gives a null QDate, so one bad date does not keep the rest
    // of the form from loading.
    auto date = [&](int col) {
        const QString key = q.value(col).toString().trimmed();
        if (key.isEmpty())
            return QDate();
        try {
            return KeyToDate(key);
        } catch (const std::exception &) {
            return QDate();
        }
    };
    r.date = date(5);
    r.dueDate = date(6);
    r.name = q.value(7).toString().trimmed();
    r.position = q.value(8).toString().trimmed();
    r.unit = q.value(9).toString().trimmed();
    r.province = q.value(10).toString().trimmed();
    r.lender = q.value(11).toString().trimmed();
    r.purpose = q.value(12).toString().trimmed();
    r.days = QString::number(q.value(13).toInt());
    r.total = AmountFromDb(q.value(14));
    r.lines = DecodeLoanFormLines(q.value(15).toString());
    *row = r;
    return true;
}

}  // namespace

QString EncodeLoanFormLines(const std::vector<LoanFormLine> &lines)
{
    QStringList parts;
    for (const LoanFormLine &l : lines) {
        const QString d = l.description.trimmed();
        if (d.isEmpty())
            continue;
        // an amount left empty stays empty: the form prints only lines with an amount
        const QString amount = l.amountText.trimmed().isEmpty() ? QString() : TextToAmount(l.amountText).toSqlText();
        parts << escaped(d) + QLatin1Char(';') + amount;
    }
    return parts.join(QLatin1Char('|'));
}

std::vector<LoanFormLine> DecodeLoanFormLines(const QString &detail)
{
    std::vector<LoanFormLine> lines;
    LoanFormLine line;
    QString field;
    bool inAmount = false;
    auto endLine = [&] {
        (inAmount ? line.amountText : line.description) = field;
        if (!line.description.isEmpty() || !line.amountText.isEmpty())
            lines.push_back(line);
        line = LoanFormLine();
        field.clear();
        inAmount = false;
    };
    for (int i = 0; i < detail.size(); ++i) {
        const QChar c = detail.at(i);
        // The character after a backslash is taken as text, whatever it means on its own; a
        // backslash at the very end has nothing to escape and is kept. A second ';' in the same
        // line falls through to the amount text.
        if (c == QLatin1Char('\\') && i + 1 < detail.size()) {
            field += detail.at(++i);
        } else if (c == QLatin1Char(';') && !inAmount) {
            line.description = field;
            field.clear();
            inAmount = true;
        } else if (c == QLatin1Char('|')) {
            endLine();
        } else {
            field += c;
        }
    }
    // The last line has no '|' behind it, so it is closed here. With an empty DETAIL nothing is
    // pending and the list stays empty.
    if (!field.isEmpty() || inAmount || !line.description.isEmpty())
        endLine();
    return lines;
}

Amount LoanFormTotal(const std::vector<LoanFormLine> &lines)
{
    Amount total;
    for (const LoanFormLine &l : lines)
        total += TextToAmount(l.amountText);
    return total;
}

bool ReadLoanForm(TDataUtil &db, int id, LoanFormRow *row)
{
    return readRow(db, QStringLiteral("ID=?"), id, row);
}

bool ReadLoanFormOfPayment(TDataUtil &db, int bdid, LoanFormRow *row)
{
    return bdid > 0 && readRow(db, QStringLiteral("BDID=?"), bdid, row);
}
