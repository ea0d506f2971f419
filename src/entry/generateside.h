#pragma once
// Parent-agency deposits and withdrawals, refunds, loan settlements by cash and by
// documents and borrowing between activities for a sample year, written through their
// entry classes so that their rows are exactly what the dialogs write. Runs after the
// payments, on a year whose activities hold money and have expenses and loans; an event
// an activity cannot pay for is left out.

class TDatFrm;

struct SideSampleResult {
    int deposits = 0;
    int withdrawals = 0;
    int refunds = 0;
    int cashSettlements = 0;
    int documentSettlements = 0;
    int borrowings = 0;
    int borrowingsRepaid = 0;
};

SideSampleResult GenerateSideEntries(TDatFrm &dat, unsigned seed, int count);
