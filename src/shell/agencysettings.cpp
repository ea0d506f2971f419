/*
 * Moves the agency settings and the three signers between the open year's settings and plain value
 * structs. LoadAgency copies what is already in memory, while LoadSigners reads the stored
 * configuration. Both saves write the configuration inside a transaction and update the settings
 * in memory only afterwards, so an exception that leaves the write also skips the memory update.
 */
#include "agencysettings.h"

#include "datfrm.h"
#include "operation.h"
#include "operationlog.h"

AgencyValues LoadAgency(const TDatFrm &dat)
{
    const YearSettings &s = dat.Settings;
    AgencyValues v;
    v.owner = s.Owner;
    v.company = s.Company;
    v.address = s.Address;
    v.bossName = s.BossName;
    v.position = s.Position;
    v.number = s.Number;
    v.taxRate = s.TaxRate.toSqlText();
    v.reward = s.Reward;
    v.insure = s.Insure;
    v.taxId = s.TaxID;
    v.font = s.Font;
    return v;
}

void SaveAgency(TDatFrm &dat, const AgencyValues &v)
{
    // Parsed once, before the write, so the stored rate and the one put in memory below are the
    // same value.
    const Amount taxRate = TextToAmount(v.taxRate);
    TConfig &c = dat.Config();
    const QString sys = QStringLiteral("System");
    // Each run of this body begins its own transaction and its own set of log rows, so a repeated
    // attempt carries nothing over from the one before.
    RunRetried(dat.Util(), [&] {
        TDataUtil::Transaction tx(dat.Util());
        // every setting the save writes, as it was: the log shows those that changed
        SettingLogRows logged(dat.Util());
        // Keep this list in step with the writes below: a setting written there but not named here
        // has no earlier value to compare, and its change would go unlogged.
        for (const char *item : {"Company", "Address", "Insure", "Reward", "TaxID", "BossName", "Position", "Number", "Owner", "TaxRate"})
            logged.before(sys, QLatin1String(item));
        logged.before(QStringLiteral("Print"), QStringLiteral("Font"));
        c.WriteString(sys, QStringLiteral("Company"), v.company);
        c.WriteString(sys, QStringLiteral("Address"), v.address);
        c.WriteInteger(sys, QStringLiteral("Insure"), v.insure);
        c.WriteInteger(sys, QStringLiteral("Reward"), v.reward);
        c.WriteInteger(sys, QStringLiteral("TaxID"), v.taxId);
        c.WriteString(sys, QStringLiteral("BossName"), v.bossName);
        c.WriteString(sys, QStringLiteral("Position"), v.position);
        c.WriteString(sys, QStringLiteral("Number"), v.number);
        c.WriteString(sys, QStringLiteral("Owner"), v.owner);
        c.WriteString(QStringLiteral("Print"), QStringLiteral("Font"), v.font);
        c.WriteFloat(sys, QStringLiteral("TaxRate"), taxRate);
        // Must come after the writes, which supply the new values; when nothing changed, touched
        // is empty and no log entry is added.
        QStringList touched, lines;
        logged.describe(touched, lines);
        if (!touched.isEmpty())
            AppendChangeLog(dat, QStringLiteral("แก้ไขค่าตั้งหน่วยงาน"), touched.join(QLatin1Char(' ')), lines.join(QLatin1Char('\n')));
        tx.commit();
    });

    YearSettings &s = dat.Settings;
    s.Company = v.company;
    s.Address = v.address;
    s.Insure = v.insure;
    s.Reward = v.reward;
    s.TaxID = v.taxId;
    s.BossName = v.bossName;
    s.Position = v.position;
    s.Number = v.number;
    s.Owner = v.owner;
    s.Font = v.font;
    s.TaxRate = taxRate;
}

Signers LoadSigners(TDatFrm &dat)
{
    Signers s;
    // Keys count from 1 and the array from 0: people[0] is PEOPLE1, people[2] is PEOPLE3.
    for (int i = 0; i < 3; ++i)
        s.people[i] = dat.Config().ReadString(QStringLiteral("SYSTEM"), QStringLiteral("PEOPLE%1").arg(i + 1), QString());
    return s;
}

void SaveSigners(TDatFrm &dat, const Signers &signers)
{
    TDataUtil::Transaction tx(dat.Util());
    for (int i = 0; i < 3; ++i)
        dat.Config().WriteString(QStringLiteral("SYSTEM"), QStringLiteral("PEOPLE%1").arg(i + 1), signers.people[i]);
    tx.commit();
    for (int i = 0; i < 3; ++i)
        dat.Settings.People[i] = signers.people[i];
}
