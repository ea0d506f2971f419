#pragma once
// Guarantees and state revenue for a sample year, written through the register classes
// themselves so that their rows are exactly what the dialogs write: guarantees in every
// state (held, with the parent agency, partly and wholly paid back) and revenue of every
// type in every movement (received in cash and into a bank, deposited, withdrawn,
// remitted from cash and from a bank). Each operation is its own, as an officer would
// save them. Runs on a year that has its bank accounts; revenue types are added when the
// year has none.

class TDatFrm;

struct RegisterSampleResult {
    int guarantees = 0;
    int revenueRows = 0;
};

RegisterSampleResult GenerateRegisters(TDatFrm &dat, unsigned seed, int count);
