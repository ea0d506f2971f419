// Every window of the program fits an old 1024×768 screen: the main window on a busy
// sample year and each dialog open no larger than the screen less a panel and a title
// bar, and none of them asks for more room than that.
#include "clofrm.h"
#include "changelog.h"
#include "changelogread.h"
#include "chefrm.h"
#include "datfrm.h"
#include "dbtfrm.h"
#include "depfrm.h"
#include "dewfrm.h"
#include "f85frm.h"
#include "generate.h"
#include "generatepayments.h"
#include "historyfrm.h"
#include "guiapp.h"
#include "insfrm.h"
#include "logfrm.h"
#include "mainfrm.h"
#include "masterfrm.h"
#include "opefrm.h"
#include "ownfrm.h"
#include "pasfrm.h"
#include "passwordstore.h"
#include "payfrm.h"
#include "perioddialog.h"
#include "preview.h"
#include "printcontrol.h"
#include "profrm.h"
#include "rdefrm.h"
#include "recfrm.h"
#include "rewfrm.h"
#include "rpyfrm.h"
#include "selfrm.h"
#include "shwfrm.h"
#include "tempyear.h"
#include "venfrm.h"
#include "widfrm.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QScreen>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>

namespace {

const QSize kScreen(1024, 768);
// What a window may take: the screen less a panel (32) and a title bar (32) in height,
// and a frame in width.
const QSize kRoom(kScreen.width() - 16, kScreen.height() - 64);

// This test program's offscreen screen is 1024×768 (set before the application starts).
const bool g_smallScreen = [] {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"old\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(kScreen.width())
                    .arg(kScreen.height())
                    .toUtf8());
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    return true;
}();

// The program's look: the Fusion style and a Thai font of 11 points.
void UseProgramLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font{QStringLiteral("Loma")};
    font.setPointSize(11);
    QApplication::setFont(font);
}

void ExpectFits(QWidget *w, const std::string &what)
{
    w->show();
    QApplication::processEvents();
    // a maximised window takes the free area the desktop gives it; any other stays inside
    const QSize size = w->frameGeometry().size();
    if (!w->isMaximized()) {
        EXPECT_LE(size.width(), kRoom.width()) << what;
        EXPECT_LE(size.height(), kRoom.height()) << what;
    }
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(least.width(), kRoom.width()) << what << " asks for at least " << least.width();
    EXPECT_LE(least.height(), kRoom.height()) << what << " asks for at least " << least.height();
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry())) << what << " lies partly off the screen";
}

// The right edge of a child, in its window's coordinates.
int RightEdge(QWidget *child)
{
    return child->mapTo(child->window(), QPoint(child->width(), 0)).x();
}

}  // namespace

TEST(ScreenFit, MainWindowAndEveryDialogFitAnOldScreen)
{
    ASSERT_EQ(QApplication::primaryScreen()->geometry().size(), kScreen);
    UseProgramLook();
    QTemporaryDir tmp;
    // a data folder deep down: its path in the status bar must not widen the window
    const QString folder = tmp.filePath(QStringLiteral("school-finance-records/fiscal-year-2568/copies-kept-for-the-internal-audit-committee"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TDatFrm dat(folder, TempYear::programDir());
        dat.OpenYear(2568);
        GenerateOptions o;
        o.entries = 400;
        GenerateSampleYear(dat, o);
    }
    TMainFrm w(folder, TempYear::programDir());
    w.SignInHook = [](const PasswordStore &) { return true; };
    w.show();
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    w.SelectMainActivity(11);
    ExpectFits(&w, "main window");
    // the balances, down to the last total, are inside the window
    for (const char *name : {"Label10", "Label14"})
        EXPECT_LE(RightEdge(Child<QLabel>(&w, name)), w.width()) << name;

    TDatFrm &dat = w.Dat();
    PasswordStore store(dat);
    auto composed = [] {
        auto pc = std::make_unique<TPrintControl>(std::make_unique<TVirtualPage>());
        pc->SetShowProgress(false);
        pc->BeginDoc();
        pc->WriteLineCenter(QStringLiteral("บัญชีสรุปยอดเงินคงเหลือ"));
        return pc;
    };
    const auto pc = composed();
    // an entry edited eight times, each change as long as a payment's with its movement
    const int entry = dat.Util().Scalar(QStringLiteral("SELECT MAX(ID) FROM TB_BUDGET")).toInt();
    EntryHistory saved(dat.Util(), entry);
    saved.Load();
    const size_t before = saved.Lines().size();   // the sample year's own row of the entry
    for (int i = 0; i < 8; ++i) {
        QStringList lines{QStringLiteral("B%1 แก้ไข").arg(entry)};
        for (int c = 0; c < 20; ++c)
            lines << QStringLiteral("  SCRIPT: จ่ายค่าวัสดุสำนักงานตามใบสั่งซื้อที่ %1 → จ่ายค่าวัสดุสำนักงานตามใบสั่งซื้อที่ %2").arg(c).arg(c + i);
        AppendChangeLog(dat, QStringLiteral("แก้ไขจ่ายเงิน"), QStringLiteral("B%1 D1").arg(entry), lines.join('\n'));
    }
    EntryHistory history(dat.Util(), entry);
    history.Load();
    ASSERT_EQ(history.Lines().size(), before + 8);
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"sign-in", [&] { return std::make_unique<TLogFrm>(store, &w); }},
        {"password", [&] { return std::make_unique<TPasFrm>(store, &w); }},
        {"receipt", [&] { return std::make_unique<TRecFrm>(dat, EntryContext{-1, 11, 4}, &w); }},
        {"interest", [&] { return std::make_unique<TDebFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"bank transfer", [&] { return std::make_unique<TWidFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"payment", [&] { return std::make_unique<TPayFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"agency deposit", [&] { return std::make_unique<TDepFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"agency withdrawal", [&] { return std::make_unique<TDewFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"refund", [&] { return std::make_unique<TRPyFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"loan repayment", [&] { return std::make_unique<TRDeFrm>(dat, EntryContext{-1, 1, 0}, &w); }},
        {"borrowing", [&] { return std::make_unique<TDbtFrm>(dat, 1, 0, &w); }},
        {"loan contract form", [&] {
             return std::make_unique<TF85Frm>(dat, LoanFormSeed{-1, -1, 1, 0, QStringLiteral("1"), QStringLiteral("ครูสมศรี")},
                                              QStringLiteral("1..กิจกรรม"), QString(), &w);
         }},
        {"certificate", [&] {
             return std::make_unique<TVenFrm>(
                 dat, CertificateSeed{-1, -1, 1, 0, Amount::fromBaht(107), Amount::fromBaht(10700), QDate(2024, 11, 5)}, &w);
         }},
        {"main activities", [&] { return std::make_unique<TRegFrm>(dat, 11, -1, &w); }},
        {"sub-activities", [&] { return std::make_unique<TRegFrm>(dat, 11, 0, &w); }},
        {"opening entries", [&] { return std::make_unique<TOpeFrm>(dat, &w); }},
        {"year-end closing", [&] { return std::make_unique<TCloFrm>(dat, &w); }},
        {"bank accounts", [&] { return std::make_unique<TBanFrm>(dat, &w); }},
        {"bank reconciliation", [&] { return std::make_unique<TCheFrm>(dat, &w); }},
        {"related registers", [&] { return std::make_unique<TShwFrm>(dat, &w); }},
        {"revenue types", [&] { return std::make_unique<TMatFrm>(dat, 0, &w); }},
        {"categories", [&] { return std::make_unique<TMatFrm>(dat, 1, &w); }},
        {"guarantee register", [&] { return std::make_unique<TInsFrm>(dat, &w); }},
        {"state revenue register", [&] { return std::make_unique<TRewFrm>(dat, &w); }},
        {"agency settings", [&] { return std::make_unique<TOwnFrm>(dat, &w); }},
        {"signers", [&] { return std::make_unique<TSigFrm>(dat, &w); }},
        {"option", [&] {
             auto f = std::make_unique<TSelFrm>(&w);
             f->Setup(QStringLiteral("ปรับปรุงยอดคงเหลือ"), QStringLiteral("ปรับปรุงเฉพาะกิจกรรมที่เลือกอยู่"),
                      QStringLiteral("ปรับปรุงทุกกิจกรรม กิจกรรมย่อย"));
             return f;
         }},
        {"period", [&] {
             auto f = std::make_unique<TDteFrm>(&w);
             f->Setup(true, QDate(2024, 10, 1), QDate(2025, 9, 30));
             return f;
         }},
        {"progress", [&] { return std::make_unique<TProFrm>(&w); }},
        {"preview", [&] { return std::make_unique<TPreview>(pc.get(), &w); }},
        {"entry history", [&] { return std::make_unique<THistoryFrm>(history, &w); }},
    };
    for (const auto &[name, make] : dialogs) {
        std::unique_ptr<QWidget> d = make();
        ExpectFits(d.get(), name);
        d->close();
    }
}

// On the same screen the captions of the payment's choices and the loan repayment's list
// show whole: a caption as wide as it asks, the list several loans tall, each of its
// columns as wide as its title and its values, the borrower's name taking the rest.
TEST(ScreenFit, CaptionsAndTheLoanListShowWhole)
{
    UseProgramLook();
    TempYear y(2568);
    TDatFrm &dat = y.dat();
    GenerateOptions o;
    o.entries = 300;
    GenerateSampleYear(dat, o);
    GeneratePayments(dat, 1, 120);
    QSqlQuery q = dat.Util().OpenQuery(
        QStringLiteral("SELECT R1ID, R2ID FROM TB_DEBT GROUP BY R1ID, R2ID HAVING COUNT(*) >= 3 ORDER BY COUNT(*) DESC"));
    ASSERT_TRUE(q.next()) << "no activity with three loans";
    const EntryContext loans{-1, q.value(0).toInt(), q.value(1).toInt()};

    TPayFrm pay(dat, EntryContext{-1, loans.r1id, loans.r2id});
    TRDeFrm repay(dat, loans);
    for (QDialog *d : std::initializer_list<QDialog *>{&pay, &repay}) {
        ExpectFits(d, d->windowTitle().toStdString());
        for (QRadioButton *r : d->findChildren<QRadioButton *>())
            EXPECT_GE(r->visibleRegion().boundingRect().width(), r->sizeHint().width()) << r->text().toStdString();
    }
    auto *grid = Child<QTableWidget>(&repay, "DBGrid1");
    ASSERT_GE(grid->rowCount(), 3);
    EXPECT_GE(grid->viewport()->height(), 3 * grid->rowHeight(0));
    const QFontMetrics fm = grid->fontMetrics();
    int total = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        total += grid->columnWidth(c);
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << c;
        for (int r = 0; r < grid->rowCount() && c != 3; ++r)
            EXPECT_GT(grid->columnWidth(c), fm.horizontalAdvance(grid->item(r, c)->text())) << c << " " << r;
    }
    EXPECT_LE(total, grid->viewport()->width());   // nothing to scroll sideways to
    EXPECT_GE(grid->columnWidth(3), fm.horizontalAdvance(QStringLiteral("นางสาวสมศรี")));

    // the loan contract form shows several of its cost lines, and still fits
    TF85Frm form(dat, LoanFormSeed{-1, -1, loans.r1id, loans.r2id, QStringLiteral("1"), QStringLiteral("ครูสมศรี")},
                 QStringLiteral("1..กิจกรรม"), QString());
    ExpectFits(&form, "loan contract form");
    // a text longer than its input, as the lender's name is, shows from its start
    auto *lender = Child<QLineEdit>(&form, "Edit6");
    ASSERT_GT(lender->fontMetrics().horizontalAdvance(lender->text()), lender->width());
    EXPECT_EQ(lender->cursorPosition(), 0);
    auto *lines = Child<QTableWidget>(&form, "EGrid");
    EXPECT_GE(lines->viewport()->height(), 4 * lines->verticalHeader()->defaultSectionSize());
}
