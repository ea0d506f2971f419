// A desk that saves one receipt and is then killed, at the moment the test chooses:
//   killedsave APP_DIR YEAR held    stops just before the save's commit and waits
//   killedsave APP_DIR YEAR saved   stops once the save has committed and waits
// It prints "held" or "saved" when it is there.
#include "datfrm.h"
#include "receiptentry.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const bool held = args[3] == QLatin1String("held");
    TDatFrm dat(args[1], QStringLiteral(QUILLO_PROGRAM_DIR));
    dat.OpenYear(args[2].toInt());
    auto stop = [](const char *where) {
        std::printf("%s\n", where);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    };
    if (held)
        dat.Util().BeforeCommit = [&] { stop("held"); };
    ReceiptInput in;
    in.billNo = QStringLiteral("K-1");
    in.date = QDate(args[2].toInt() - 544, 11, 1);
    in.amountText = QStringLiteral("777");
    in.script = QStringLiteral("รับเงินบริจาค");
    const SaveResult r = ReceiptEntry(dat, {-1, 1, 0}).Save(in);
    if (!r.ok) {
        std::printf("refused: %s\n", qPrintable(r.refusal.message));
        return 1;
    }
    stop("saved");
}
