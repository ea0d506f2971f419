#pragma once
// The unit's identity, the three special activities, the withholding-tax rate and the
// print font (agency settings), and the money-keeping committee (signers): read from the
// open year's settings, written back as one operation.

#include <QString>

class TDatFrm;

struct AgencyValues {
    QString owner, company, address, bossName, position, number;
    QString taxRate;   // plain decimal text ("1", "1.5")
    int reward = 0, insure = 0, taxId = 0;
    QString font;
};

AgencyValues LoadAgency(const TDatFrm &dat);
// Writes System/Company, Address, Insure, Reward, TaxID, BossName, Position, Number, Owner,
// Print/Font, System/TaxRate (a rate that is not a number is 0) and updates the settings
// in memory.
void SaveAgency(TDatFrm &dat, const AgencyValues &values);

struct Signers {
    QString people[3];
};
Signers LoadSigners(TDatFrm &dat);
void SaveSigners(TDatFrm &dat, const Signers &signers);
