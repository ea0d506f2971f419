#pragma once
// Payments for a sample year, written through the payment entry itself so that their rows
// are exactly what the dialog writes: every variant (cash or cheque, expense or loan, tax
// none, held or paid by cheque at once), with payees, certificates and loan contract
// forms. Runs on a year that already has money in its activities and accounts; a payment
// the activity or account cannot pay for is left out.

#include <vector>

class TDatFrm;

// The activities a sample entry may use: not the withholding-tax, guarantee or state
// revenue ones, and no main activity that has sub-activities (its sub-activities instead).
struct SampleActivity {
    int r1, r2;
};
std::vector<SampleActivity> SampleActivities(TDatFrm &dat);

struct PaymentSampleResult {
    int payments = 0;
    int loans = 0;
    int withTax = 0;
    int certificates = 0;
    int forms = 0;
};

PaymentSampleResult GeneratePayments(TDatFrm &dat, unsigned seed, int count);
