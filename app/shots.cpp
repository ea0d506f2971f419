// quillo-shots OUTDIR: pictures of the sign-in box, the main window on a sample year,
// a master list and the other dialogs, for looking over the screens. Runs headless.

#include "chefrm.h"
#include "clofrm.h"
#include "opefrm.h"
#include "datfrm.h"
#include "generate.h"
#include "historyfrm.h"
#include "changelogread.h"
#include "ledgerwrite.h"
#include "logfrm.h"
#include "mainfrm.h"
#include "masterfrm.h"
#include "ownfrm.h"
#include "pasfrm.h"
#include "passwordstore.h"
#include "profrm.h"
#include "selfrm.h"
#include "dateedit.h"
#include "recfrm.h"
#include "widfrm.h"
#include "f85frm.h"
#include "payfrm.h"
#include "venfrm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPixmap>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Shows the widget and runs the pending events before grab() renders it, so that layout and
// whatever a form does on being shown come first. The widget stays visible afterwards; name is
// given without its extension.
void save(QWidget *w, const QString &dir, const QString &name)
{
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication is built, since Qt picks its platform plugin there; a
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Two optional arguments follow OUTDIR: the font family and its point size. Without them the
    // pictures use Loma at 11 points.
    const QString family = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Loma");
    QFont font{family};
    font.setPointSize(argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 11);
    app.setFont(font);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    const QString programDir = QApplication::applicationDirPath() + QStringLiteral("/../bin");

    // Declared before the main window, so it is destroyed after it: the folder and the year in it
    // are removed only once the window working on them is gone.
    QTemporaryDir data;
    {
        // The inner block ends this data module before the main window opens the same folder.
        TDatFrm dat(data.path(), programDir);
        // A Buddhist-era year: 2568 - 543 = 2025, so the fiscal year runs from 1 October 2024 to
        // 30 September 2025. Fixed dates further down have to fall in that range.
        dat.OpenYear(2568);
        GenerateOptions o;
        o.entries = 400;
        GenerateSampleYear(dat, o);
    }
    TMainFrm w(data.path(), programDir);
    // Takes the place of a sign-in typed by a user: the box is drawn without running its own loop,
    // and true lets the start go on. It has to be set before Start().
    w.SignInHook = [&](const PasswordStore &store) {
        TLogFrm f(store, &w);
        save(&f, out, QStringLiteral("signin"));
        return true;
    };
    // An unset, non-numeric or non-positive variable falls back to its default, each on its own:
    // SHOT_WIDTH=1600 alone gives 1600 x 800.
    w.resize(qEnvironmentVariableIntValue("SHOT_WIDTH") > 0 ? qEnvironmentVariableIntValue("SHOT_WIDTH") : 1280,
             qEnvironmentVariableIntValue("SHOT_HEIGHT") > 0 ? qEnvironmentVariableIntValue("SHOT_HEIGHT") : 800);
    w.show();
    w.Start(StartOptions{false, QString()});
    save(&w, out, QStringLiteral("main"));
    // The combo box serves only as a condition: without it main-sub.png is left out and the run
    // goes on.
    if (auto *c = w.findChild<QComboBox *>(QStringLiteral("ComboBox1"))) {
        w.SelectMainActivity(11);
        save(&w, out, QStringLiteral("main-sub"));
        (void)c;
    }
    {
        // the entry dialogs: a new receipt, then a stored bank receipt, interest and a transfer
        TRecFrm fresh(w.Dat(), {-1, 11, 4}, &w);
        save(&fresh, out, QStringLiteral("receipt-new"));
        // With no ORDER BY, FIRST 1 takes whichever matching row the engine returns first; the
        // pictures need only some stored receipt, not a particular one.
        const int stored = w.Dat().Util().Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET WHERE FLAGS=1 AND RESERV1=1 AND RESERV3=0")).toInt();
        // The activity and sub-activity are read from the entry's own row, so the dialog below
        // opens it where it is stored. A first value of -1 instead of an ID means a new entry.
        const int r1 = w.Dat().Util().Scalar(QStringLiteral("SELECT R1ID FROM TB_BUDGET WHERE ID=?"), {stored}).toInt();
        const int r2 = w.Dat().Util().Scalar(QStringLiteral("SELECT R2ID FROM TB_BUDGET WHERE ID=?"), {stored}).toInt();
        TRecFrm edit(w.Dat(), {stored, r1, r2}, &w);
        save(&edit, out, QStringLiteral("receipt-edit"));
        TDebFrm interest(w.Dat(), {-1, 1, 0}, &w);
        save(&interest, out, QStringLiteral("interest"));
        TWidFrm transfer(w.Dat(), {-1, 1, 0}, &w);
        save(&transfer, out, QStringLiteral("banktransfer"));
        TPayFrm payment(w.Dat(), {-1, 1, 0}, &w);
        save(&payment, out, QStringLiteral("payment-new"));
        TF85Frm form(w.Dat(), {-1, -1, 1, 0, QStringLiteral("1"), QStringLiteral("ครูสมศรี")}, QStringLiteral("1..กิจกรรม"), QString(), &w);
        save(&form, out, QStringLiteral("loanform"));
        // The sample figures agree with each other: 107 is 1 % of 10,700, and the date lies within
        // the open year.
        TVenFrm certificate(w.Dat(), {-1, -1, 1, 0, Amount::fromBaht(107), Amount::fromBaht(10700), QDate(2024, 11, 5)}, &w);
        save(&certificate, out, QStringLiteral("certificate"));
    }
    {
        // the history of a payment of the sample year
        const int entry = w.Dat().Util().Scalar(QStringLiteral("SELECT MAX(ID) FROM TB_BUDGET WHERE FLAGS=2")).toInt();
        // The history is loaded before the dialog is built on it, and declared first so that it
        // outlives the dialog.
        EntryHistory history(w.Dat().Util(), entry, KindLogNameOf);
        history.Load();
        THistoryFrm f(history, &w);
        f.resize(900, 420);
        save(&f, out, QStringLiteral("history"));
    }
    {
        TRegFrm f(w.Dat(), 11, 0, &w);
        save(&f, out, QStringLiteral("activities"));
    }
    {
        TBanFrm f(w.Dat(), &w);
        save(&f, out, QStringLiteral("banks"));
    }
    {
        // January of the open year, which the sample fills with movements
        TCheFrm f(w.Dat(), &w);
        // Year 2568 with month index 0 means January 2025, the fourth month of the fiscal year.
        // The controls are found by object name, so renaming one in the form means changing it
        // here too.
        f.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::number(w.Dat().FiscalYear));
        f.findChild<QComboBox *>(QStringLiteral("ComboBox2"))->setCurrentIndex(0);
        save(&f, out, QStringLiteral("reconciliation"));
        // Calls the button's handler directly, on the same form, so the plain picture has to be
        // saved before this.
        f.SpeedButton3Click();
        save(&f, out, QStringLiteral("reconciliation-edit"));
    }
    {
        TMatFrm f(w.Dat(), 1, &w);
        save(&f, out, QStringLiteral("categories"));
        // OpenCurrentRow() works on the grid's current row, so the first row is made current
        // beforehand.
        f.findChild<QTableView *>(QStringLiteral("DBGrid1"))->setCurrentIndex(
            f.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->index(0, 0));
        f.OpenCurrentRow();
        save(&f, out, QStringLiteral("category-edit"));
    }
    {
        TOpeFrm f(w.Dat(), &w);
        save(&f, out, QStringLiteral("opening"));
        TCloFrm c(w.Dat(), &w);
        save(&c, out, QStringLiteral("closing"));
    }
    {
        TOwnFrm f(w.Dat(), &w);
        save(&f, out, QStringLiteral("agency"));
    }
    {
        TSigFrm f(w.Dat(), &w);
        save(&f, out, QStringLiteral("signers"));
    }
    {
        PasswordStore store(w.Dat());
        TPasFrm f(store, &w);
        save(&f, out, QStringLiteral("password"));
    }
    {
        TSelFrm f(&w);
        f.Setup(QStringLiteral("ปรับปรุงยอดคงเหลือ"), QStringLiteral("ปรับปรุงเฉพาะกิจกรรมที่เลือกอยู่"), QStringLiteral("ปรับปรุงทุกกิจกรรม กิจกรรมย่อย"));
        save(&f, out, QStringLiteral("option"));
    }
    {
        TProFrm f(&w);
        f.show();
        f.setTitle(QStringLiteral("กำลังคำนวณ - ข้อมูลหลัก"));
        // Six steps against a maximum of 14 show a calculation still under way.
        f.setMax(14);
        for (int i = 0; i < 6; ++i)
            f.step();
        save(&f, out, QStringLiteral("progress"));
    }
    {
        // The date field is a control and not a form, so it gets a small window of its own to be
        // pictured in.
        QWidget holder;
        auto *l = new QVBoxLayout(&holder);
        auto *d = new TDateEdit(&holder);
        d->setDate(QDate(2024, 10, 1));
        l->addWidget(d);
        holder.resize(240, 60);
        save(&holder, out, QStringLiteral("date"));
        d->showPopup();
        QApplication::processEvents();
        // The calendar opens as a separate top-level window, which a grab of holder would not
        // contain. It is therefore looked for among the visible popups, after the events that show
        // it have run.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowType() == Qt::Popup)
                top->grab().save(QDir(out).filePath(QStringLiteral("calendar.png")));
    }
    return 0;
}
