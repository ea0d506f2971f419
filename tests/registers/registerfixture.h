#pragma once
// A year with bank accounts and two revenue types, and the checks both registers share:
// the activity's funds equal what the register says it holds, and the year checks clean.
#include "entryfixture.h"
#include "guaranteeregister.h"
#include "revenueregister.h"

struct RegisterBooks : EntryBooks {
    int typeA = 0, typeB = 0;
    RegisterBooks()
    {
        typeA = db.InsertReturningId("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('ค่าขายของ', 0, 0) RETURNING ID");
        typeB = db.InsertReturningId("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('ค่าเช่า', 0, 0) RETURNING ID");
    }
    int insure() { return dat.Settings.Insure; }
    int reward() { return dat.Settings.Reward; }

    GuaranteeInput guarantee(const QString &amount, int action = GuaranteeHeld, const QString &no = "ส.1")
    {
        GuaranteeInput in;
        in.billNo = no;
        in.date = QDate(2024, 11, 1);
        in.since = QDate(2024, 11, 1);
        in.end = QDate(2025, 11, 1);
        in.script = QStringLiteral("หจก.ก่อสร้างดี");
        in.amountText = amount;
        in.kind = 3;
        in.action = action;
        return in;
    }
    int receiveGuarantee(const QString &amount, int action = GuaranteeHeld)
    {
        const SaveResult r = GuaranteeRegister(dat).Save(-1, guarantee(amount, action));
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }
    RevenueReceiptInput revenue(int type, const QString &amount, int bankId = 0)
    {
        RevenueReceiptInput in;
        in.billNo = "ร.1";
        in.date = QDate(2024, 12, 1);
        in.typeId = type;
        in.amountText = amount;
        in.bank = bankId > 0;
        in.bankId = bankId;
        in.script = RevenueRegister::ReceiptScript("x", in.bank, in.billNo, in.date);
        return in;
    }
    int receiveRevenue(int type, const QString &amount, int bankId = 0)
    {
        const SaveResult r = RevenueRegister(dat).Receive(-1, revenue(type, amount, bankId));
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }
    RevenueHeld held(int type)
    {
        for (const RevenueHeld &h : RevenueRegister(dat).Held())
            if (h.rid == type)
                return h;
        ADD_FAILURE() << "no type " << type;
        return {};
    }
    // The guarantee activity holds in cash and with the parent agency exactly what the
    // open guarantees add up to.
    void expectGuaranteesInLine()
    {
        const GuaranteeRegister::Held sums = GuaranteeRegister(dat).OpenSums();
        const Funds f = activity(insure());
        EXPECT_EQ(f.cash, sums.cash);
        EXPECT_EQ(f.goven, sums.goven);
        EXPECT_EQ(f.bank, Amount());
    }
    // The revenue activity holds in cash and in banks what the types hold, and every
    // type's balance is its rows' sum.
    void expectRevenueInLine()
    {
        Amount cash, bank;
        for (const RevenueHeld &h : RevenueRegister(dat).Held()) {
            EXPECT_FALSE(h.cash.isNegative()) << h.name.toStdString();
            EXPECT_FALSE(h.bank.isNegative()) << h.name.toStdString();
            cash += h.cash;
            bank += h.bank;
            EXPECT_EQ(RevenueRegister(dat).Balance(h.rid), h.cash + h.bank) << h.name.toStdString();
        }
        const Funds f = activity(reward());
        EXPECT_EQ(f.cash, cash);
        EXPECT_EQ(f.bank, bank);
    }
    void expectYearClean()
    {
        const YearCheck c = CheckYear(dat);
        for (const Drift &d : c.drifts)
            ADD_FAILURE() << d.describe().toStdString();
        for (const QString &f : c.faults)
            ADD_FAILURE() << f.toStdString();
    }
};
