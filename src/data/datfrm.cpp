#include "datfrm.h"

#include "format.h"
#include "yearmove.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QFileInfo>
#include <QtEndian>

namespace {
TDatFrm::ActivityRetotal g_activityRetotal = nullptr;
}

void TDatFrm::SetActivityRetotal(ActivityRetotal retotal)
{
    g_activityRetotal = retotal;
}

TDatFrm::TDatFrm(const QString &appDir, const QString &resourceDir, QObject *parent)
    : QObject(parent), m_util(std::make_unique<TDataUtil>(appDir, resourceDir))
{
    m_util->LoadConnectSettings(m_util->AppDir() + QStringLiteral("CONNECT.conf"));
    m_util->OnConnected = [this] { onConnected(); };
    m_util->OnTransactionEnd = [this](bool committed) { transactionEnded(committed); };
    m_config = std::make_unique<TConfig>(*m_util);
}

TDatFrm::~TDatFrm()
{
    m_config.reset();
    if (m_util->Connected())
        m_util->Disconnect();
}

void TDatFrm::NoteChange(int selectId)
{
    if (!m_changePending || selectId >= 0)
        m_pending.selectId = selectId;
    m_changePending = true;
    if (!m_util->InTransaction())
        transactionEnded(true);
}

void TDatFrm::NoteChangeLogTip(const ChangeLogTip &tip)
{
    m_logTip = tip;
}

void TDatFrm::transactionEnded(bool committed)
{
    if (m_logTip.valid() && !m_util->InTransaction()) {
        if (committed)
            RememberChangeLogTip(*m_util, m_logTip);
        m_logTip = ChangeLogTip();
    }
    if (m_announcing)
        return;
    if (m_changePending) {
        const ChangeNotice notice = m_pending;
        m_changePending = false;
        m_pending = ChangeNotice();
        if (committed && onServer())
            announceChange();
        if (committed && Changed)
            Changed(notice);
    }
    if (m_eventWaiting && !m_util->InTransaction()) {
        // looked at once the operation that ended here has finished its own work
        m_eventWaiting = false;
        QMetaObject::invokeMethod(this, [this] { changeEvent(QLatin1String(ChangeEvent())); }, Qt::QueuedConnection);
    }
}

// Other desks on a server hear of every committed change through a database event and
// tell it from their own by the change counter. Both come after the change's commit, in
// a transaction of their own: a count a desk reads then stands only for committed
// changes, so the refresh it makes sees all of them (counted before the commit, a count
// could stand for a change still on its way, whose event would later find that count
// already known). A desk that stops between the two leaves the others to hear of its
// change with the next one.
void TDatFrm::announceChange()
{
    qint64 own = 0;
    m_announcing = true;
    try {
        own = m_util->CommittedNumber(QStringLiteral("EXECUTE BLOCK RETURNS (N BIGINT) AS BEGIN N = GEN_ID(%1, 1); POST_EVENT '%2'; SUSPEND; END")
                                          .arg(QLatin1String(ChangeCounter()), QLatin1String(ChangeEvent())));
    } catch (const DbError &) {
        own = 0;   // the change is committed; a lost connection shows at the next operation
    }
    m_announcing = false;
    // Our own change is not news when its event comes back, unless another desk counted
    // in between: then the next look at the counter shows that desk's change.
    if (own == m_knownCount + 1)
        m_knownCount = own;
}

bool TDatFrm::onServer() const
{
    return m_util->ConnectKind() == ConnectRecord::FirebirdServer;
}

qint64 TDatFrm::changeCount()
{
    return m_util->Scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(ChangeCounter()))).toLongLong();
}

void TDatFrm::changeEvent(const QString &name)
{
    if (name != QLatin1String(ChangeEvent()) || !m_util->Connected())
        return;
    if (m_util->InTransaction()) {
        m_eventWaiting = true;   // looked at once our own operation has ended
        return;
    }
    checkOtherDesks();
}

void TDatFrm::checkOtherDesks()
{
    qint64 count = 0;
    try {
        count = changeCount();
    } catch (const DbError &) {
        return;   // a lost connection shows at the next operation, with its message
    }
    if (count == m_knownCount)
        return;
    m_knownCount = count;
    if (OtherDeskChanged)
        OtherDeskChanged();
}

void TDatFrm::OpenYear(int year, OpenMode mode)
{
    if (year == 0)
        return;
    if (year < 1 || year > 9999)
        throw DbError(QStringLiteral("ปีงบประมาณ %1 ไม่ถูกต้อง").arg(year));
    const QString name = YearDatabaseName(year);
    LastOpen = OpenReport();
    SettingsRead = false;
    LastOpen.created = !m_util->DatabaseExists(name);
    FiscalYear = year;
    m_seed = mode == OpenMode::Made;
    m_util->OpenDatabase(name, QStringLiteral("QUILLO.inc"), m_seed);
}

void TDatFrm::ReadSettings()
{
    SettingsRead = false;
    TConfig &c = *m_config;
    YearSettings s;
    s.Company = c.ReadString("System", "Company", QStringLiteral("สำนักงบประมาณหน่วยงานย่อย"));
    s.Owner = c.ReadString("System", "Owner", QStringLiteral("Tolvenmark"));
    s.Address = c.ReadString("System", "Address", QStringLiteral("99 หมู่ 1 ตำบลในเมือง อำเภอเมือง จังหวัดขอนแก่น 40000"));
    s.Insure = int(c.ReadInteger("System", "Insure", 8));
    s.Reward = int(c.ReadInteger("System", "Reward", 7));
    s.TaxID = int(c.ReadInteger("System", "TaxID", 10));
    s.BossName = c.ReadString("System", "BossName", QString());
    s.Position = c.ReadString("System", "Position", QString());
    s.Number = c.ReadString("System", "Number", QStringLiteral("ศธ 01234.01"));
    s.Font = c.ReadString("Print", "Font", QStringLiteral("AngsanaUPC"));
    s.Password = c.ReadString("System", "Password", QString());
    s.BudNo = c.ReadInteger("System", "BudNo", 0);
    s.TaxRate = c.ReadCurrency("System", "TaxRate", Amount::fromBaht(1));
    s.People[0] = c.ReadString("SYSTEM", "PEOPLE1", QString());
    s.People[1] = c.ReadString("SYSTEM", "PEOPLE2", QString());
    s.People[2] = c.ReadString("SYSTEM", "PEOPLE3", QString());
    Settings = s;
    SettingsRead = true;
}

void TDatFrm::onConnected()
{
    if (onServer() && YearBeingWritten(*m_util)) {
        m_util->Disconnect();
        throw DbError(QStringLiteral("ข้อมูลปี %1 บนเครื่องแม่ข่ายยังเขียนไม่เสร็จ (การปิดบัญชีหยุดไปกลางคัน) จึงยังเปิดไม่ได้: "
                                     "ปิดบัญชีของปีก่อนหน้าอีกครั้ง")
                          .arg(FiscalYear));
    }
    ReadSettings();
    LastOpen.upgradeChanges = UpgradeSchema(*m_util);
    // a generator behind its rows would make every later insert collide, the seed's first
    LastOpen.repairedGenerators = m_util->GeneratorsBehind();
    for (const TDataUtil::GeneratorLag &lag : LastOpen.repairedGenerators)
        m_util->AdvanceGenerator(lag.table, lag.maxId);
    {
        // Firebird does not let rows into a table in the transaction that created it, so
        // the upgrade commits on its own; seeding and repairs are one operation after it.
        TDataUtil::Transaction tx(*m_util);
        if (m_seed)
            LastOpen.seed = SeedDefaults(*m_util, Settings.TaxID);
        repairNulls();
        if (LastOpen.seed.movedTaxEntries > 0) {
            if (g_activityRetotal)
                g_activityRetotal(*this, Settings.TaxID, LastOpen.seed.taxSubActivity);
            if (AfterSeed)
                AfterSeed(LastOpen.seed);
        }
        tx.commit();
    }
    WriteCheckedYear(FiscalYear);
    if (onServer()) {
        QSqlDriver *driver = m_util->Database().driver();
        driver->subscribeToNotification(QLatin1String(ChangeEvent()));
        connect(driver, &QSqlDriver::notification, this, &TDatFrm::changeEvent, Qt::UniqueConnection);
        m_knownCount = changeCount();
        m_eventWaiting = false;
    }
    if (AfterOpen)
        AfterOpen();
}

void TDatFrm::repairNulls()
{
    static const char *const tables[] = {"TB_BUDGET", "TB_INSURE", "TB_DEPOSIT", "TB_DEBT", "TB_GOVEN", "TB_CASH", "TB_ACCOUNT"};
    for (const char *table : tables) {
        if (m_util->ColumnExists(QLatin1String(table), QStringLiteral("R2ID")))
            m_util->QueryExecSQL(QStringLiteral("UPDATE %1 SET R2ID=0 WHERE (R2ID IS NULL)").arg(QLatin1String(table)));
    }
}

int TDatFrm::ReadCheckedYear() const
{
    QFile f(AppDir() + QStringLiteral("checked.dxt"));
    if (!f.exists())
        return 0;
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("อ่านแฟ้ม \"%1\" ไม่ได้: %2").arg(f.fileName(), f.errorString()));
    const QByteArray bytes = f.read(4);
    if (bytes.size() < 2)
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData());
}

void TDatFrm::WriteCheckedYear(int year) const
{
    QFile f(AppDir() + QStringLiteral("checked.dxt"));
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(year, bytes.data());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != 4)
        throw DbError(QStringLiteral("เขียนแฟ้ม \"%1\" ไม่ได้: %2").arg(f.fileName(), f.errorString()));
}

int TDatFrm::StartYear(const QDate &today) const
{
    const int stored = ReadCheckedYear();
    return stored != 0 ? stored : FiscalYearOf(today);
}
