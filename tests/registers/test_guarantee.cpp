// The guarantee register against the real engine: receipts, sending and withdrawing,
// whole and part pay-backs, edits after them, deletion, the opening balance check and
// the refusals.
#include "registerfixture.h"

namespace {

struct GuaranteeTest : RegisterBooks, ::testing::Test {
    // RegisterBooks is a base and so is built before this member, which means dat exists when the
    // register takes it. Each test gets its own year.
    GuaranteeRegister reg{dat};
    // FLAGS=11 is needed beside RESERV3, since entries of other kinds may carry the same number
    // there. Receipts, moves to and from the parent agency and pay-backs are all found this way.
    int entries(int guarantee)
    {
        return int(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=11 AND RESERV3=?", {guarantee}));
    }
};

TEST_F(GuaranteeTest, ReceiptGoesToCashOrToTheParentAgencyByTheAction)
{
    struct Case { int action; Amount cash, goven; int fund; };
    // An unknown action is booked to cash just as a held one is, yet keeps its own status. Only a
    // deposited guarantee goes to the parent agency, with fund 2 in RESERV1 instead of 1.
    const Case cases[] = {{GuaranteeUnknown, Amount::fromBaht(10000), {}, 1},
                          {GuaranteeHeld, Amount::fromBaht(10000), {}, 1},
                          {GuaranteeDeposited, {}, Amount::fromBaht(10000), 2}};
    for (const Case &c : cases) {
        // Separate books for each case, so the activity holds this one receipt and can be compared
        // with exact amounts.
        RegisterBooks b;
        const int id = b.receiveGuarantee("10,000", c.action);
        const std::optional<GuaranteeRow> row = GuaranteeRegister(b.dat).Find(id);
        // Asserted because the optional is dereferenced from here on.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, c.action);
        EXPECT_EQ(row->origin, 1);
        EXPECT_EQ(row->receive, Amount::fromBaht(10000));
        QSqlQuery e = b.db.OpenQuery("SELECT FLAGS, R1ID, R2ID, RESERV1, RESERV2, RESERV3, RESERV4, RECEIVE, SCRIPT FROM TB_BUDGET WHERE ID=?",
                                     {row->bid});
        ASSERT_TRUE(e.next());
        EXPECT_EQ(e.value(0).toInt(), 11);
        EXPECT_EQ(e.value(1).toInt(), b.insure());
        EXPECT_EQ(e.value(2).toInt(), 0);
        EXPECT_EQ(e.value(3).toInt(), c.fund);
        EXPECT_EQ(e.value(4).toInt(), 1);
        // Guarantee and entry name each other: BID leads from the guarantee to this entry, and
        // RESERV3 leads back.
        EXPECT_EQ(e.value(5).toInt(), id);
        EXPECT_EQ(AmountFromDb(e.value(6)), Amount::fromBaht(10000));
        EXPECT_EQ(AmountFromDb(e.value(7)), Amount::fromBaht(10000));
        EXPECT_EQ(e.value(8).toString(), QStringLiteral("รับประกันสัญญา เลขที่ ส.1 ลว.") + ThaiDateText(true, QDate(2024, 11, 1)));
        const Funds f = b.activity(b.insure());
        EXPECT_EQ(f.cash, c.cash);
        EXPECT_EQ(f.goven, c.goven);
        b.expectGuaranteesInLine();
        b.expectYearClean();
    }
}

TEST_F(GuaranteeTest, SendingAndWithdrawingMoveTheMoneyBetweenCashAndTheParentAgency)
{
    const int id = receiveGuarantee("5000");
    // The same call goes both ways, choosing by the current status: held money is sent, deposited
    // money is withdrawn. Funds lists cash, bank and parent agency in that order.
    ASSERT_TRUE(reg.SendOrWithdraw(id).ok);
    EXPECT_EQ(reg.Find(id)->status, GuaranteeDeposited);
    EXPECT_EQ(activity(insure()), (Funds{{}, {}, Amount::fromBaht(5000)}));
    ASSERT_TRUE(reg.SendOrWithdraw(id).ok);
    EXPECT_EQ(reg.Find(id)->status, GuaranteeHeld);
    EXPECT_EQ(activity(insure()), (Funds{Amount::fromBaht(5000), {}, {}}));
    // The receipt and the two moves each leave an entry; a withdrawal does not delete the sending
    // before it.
    EXPECT_EQ(entries(id), 3);
    expectGuaranteesInLine();
    expectYearClean();
}

TEST_F(GuaranteeTest, PartPaidBackSplitsWithTheContractsDetailsAndLowersTheRightFund)
{
    for (const int action : {GuaranteeHeld, GuaranteeDeposited}) {
        RegisterBooks b;
        GuaranteeRegister r(b.dat);
        const int id = b.receiveGuarantee("10000", action);
        const SaveResult paid = r.PayBack(id, {"ถ.1", QDate(2025, 3, 1), "3000"});
        ASSERT_TRUE(paid.ok) << paid.refusal.message.toStdString();
        // A part payment closes a new row and leaves the original open under its old ID, so 10,000
        // becomes 7,000 open and 3,000 paid back.
        ASSERT_NE(paid.id, id);
        const GuaranteeRow rest = *r.Find(id), part = *r.Find(paid.id);
        EXPECT_EQ(rest.receive, Amount::fromBaht(7000));
        EXPECT_EQ(rest.status, action);
        EXPECT_EQ(part.status, GuaranteePaidBack);
        EXPECT_EQ(part.receive, Amount::fromBaht(3000));
        EXPECT_EQ(part.pay, Amount::fromBaht(3000));
        EXPECT_EQ(part.withNo, "ถ.1");
        // Dates are stored with the Buddhist year, 2025+543 = 2568.
        EXPECT_EQ(part.withDate, "25680301");
        EXPECT_EQ(part.splitOf, id);
        // the contract's own details, not an opening-balance text
        EXPECT_EQ(part.billNo, rest.billNo);
        EXPECT_EQ(part.script, rest.script);
        EXPECT_EQ(part.billDate, rest.billDate);
        EXPECT_EQ(part.edate, rest.edate);
        EXPECT_EQ(part.kind, rest.kind);
        const Funds f = b.activity(b.insure());
        // The pay-back comes out of the fund where the guarantee lies, so the other fund must stay
        // at zero and not go negative.
        EXPECT_EQ(action == GuaranteeHeld ? f.cash : f.goven, Amount::fromBaht(7000));
        EXPECT_EQ(action == GuaranteeHeld ? f.goven : f.cash, Amount());
        b.expectGuaranteesInLine();

        // the rest paid back whole: the row itself is closed
        ASSERT_TRUE(r.PayBack(id, {"ถ.2", QDate(2025, 4, 1), "7000"}).ok);
        EXPECT_EQ(r.Find(id)->status, GuaranteePaidBack);
        EXPECT_EQ(b.activity(b.insure()), Funds());
        b.expectGuaranteesInLine();
        b.expectYearClean();
    }
}

TEST_F(GuaranteeTest, AnEditAfterMovementsKeepsTheBalancesRight)
{
    const int id = receiveGuarantee("10000");
    ASSERT_TRUE(reg.SendOrWithdraw(id).ok);
    ASSERT_TRUE(reg.PayBack(id, {"ถ.1", QDate(2025, 3, 1), "3000"}).ok);
    ASSERT_TRUE(reg.SendOrWithdraw(id).ok);   // 7,000 back in cash
    // The amount saved is that of the open row, not of the whole contract: 7,000 is left after the
    // part paid back, and the edit raises it to 8,000 in cash. The earlier moves and the 3,000
    // pay-back must not be counted again or rescaled.
    GuaranteeInput in = guarantee("8000");
    in.billNo = "ส.1/แก้";
    const SaveResult r = reg.Save(id, in);
    ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
    EXPECT_EQ(reg.Find(id)->receive, Amount::fromBaht(8000));
    EXPECT_EQ(activity(insure()), (Funds{Amount::fromBaht(8000), {}, {}}));
    expectGuaranteesInLine();
    expectYearClean();
    // sent again and paid back whole from the parent agency
    ASSERT_TRUE(reg.SendOrWithdraw(id).ok);
    // Ends at zero only if the move after the edit carried the new 8,000 and not the 7,000 moved
    // before it.
    ASSERT_TRUE(reg.PayBack(id, {"ถ.2", QDate(2025, 5, 1), "8000"}).ok);
    EXPECT_EQ(activity(insure()), Funds());
    expectYearClean();
}

TEST_F(GuaranteeTest, DeletingRemovesTheGuaranteeItsPartsAndOnlyTheirEntries)
{
    const int id = receiveGuarantee("10000");
    const int other = receiveGuarantee("2000");
    // Splits the guarantee, so the deletion below has two rows and the entries of both to remove.
    const SaveResult part = reg.PayBack(id, {"ถ.1", QDate(2025, 3, 1), "3000"});
    ASSERT_TRUE(part.ok);
    // an entry of another kind whose RESERV3 carries the same number stays
    TestEntry stranger;
    stranger.r1 = 1;
    stranger.flags = 2;
    stranger.reserv3 = id;
    const int strangerId = InsertEntry(db, stranger);

    ASSERT_TRUE(reg.Delete(id).ok);
    EXPECT_FALSE(reg.Find(id));
    EXPECT_FALSE(reg.Find(part.id));
    // Neither count can be negative, so a sum of zero proves that both are zero.
    EXPECT_EQ(entries(id) + entries(part.id), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE ID=?", {strangerId}), 1);
    EXPECT_EQ(entries(other), 1);
    // Only the second guarantee's 2,000 is left; the 10,000 received and the 3,000 paid back have
    // both gone from the activity.
    EXPECT_EQ(activity(insure()), (Funds{Amount::fromBaht(2000), {}, {}}));
    expectGuaranteesInLine();
}

TEST_F(GuaranteeTest, DeletingAPartPaidBackGivesItsMoneyBackToTheOpenGuarantee)
{
    const int id = receiveGuarantee("10000");
    const SaveResult part = reg.PayBack(id, {"ถ.1", QDate(2025, 3, 1), "3000"});
    // Undoes the split: the 3,000 returns to the 7,000 still open, in the guarantee row and in the
    // activity's cash alike.
    ASSERT_TRUE(reg.Delete(part.id).ok);
    EXPECT_EQ(reg.Find(id)->receive, Amount::fromBaht(10000));
    EXPECT_EQ(activity(insure()).cash, Amount::fromBaht(10000));
    expectGuaranteesInLine();

    // once the rest is paid back too, the part can only go with the whole contract
    const SaveResult again = reg.PayBack(id, {"ถ.1", QDate(2025, 3, 1), "3000"});
    // Closes the original row, so there is no open guarantee left for a deleted part to return its
    // money to, and the deletion is refused.
    ASSERT_TRUE(reg.PayBack(id, {"ถ.2", QDate(2025, 3, 2), "7000"}).ok);
    const SaveResult refused = reg.Delete(again.id);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal.message, GuaranteeText::SplitOfPaid);
    expectYearClean();
}

TEST_F(GuaranteeTest, OpeningTheRegisterBalancesOnceAndNeverInflatesTheActivity)
{
    // 12,000 came in with the opening entry; the open guarantees add up to 10,000
    TestEntry opening;
    opening.r1 = insure();
    opening.flags = 7;
    opening.cash = Amount::fromBaht(12000);
    InsertEntry(db, opening);
    // The opening entry was inserted straight into the table, so the activity is recalculated
    // before the register adds its receipt to it.
    Ledger(dat).RecalcActivity(insure(), 0, -1);
    receiveGuarantee("10000");
    EXPECT_EQ(activity(insure()).cash, Amount::fromBaht(22000));
    db.QueryExecSQL("UPDATE TB_INSURE SET RECEIVE=20000");   // the sum 20,000 against 22,000 held

    // Returns the ID of the balancing row it adds, or 0 when nothing needs adding. Here it covers
    // 22,000 held less 20,000 in guarantees, which is 2,000.
    const int balancing = reg.Settle();
    ASSERT_GT(balancing, 0);
    const GuaranteeRow row = *reg.Find(balancing);
    EXPECT_EQ(row.receive, Amount::fromBaht(2000));
    EXPECT_EQ(row.status, GuaranteeHeld);
    // Origin 0 marks the carried amount, where a receipt entered in the year has 1. The row is
    // dated on the first day of the year, though its text names the year before.
    EXPECT_EQ(row.origin, 0);
    EXPECT_EQ(row.billDate, "25671001");
    EXPECT_EQ(row.script, "ยอดยกมาจากปีงบประมาณ 2567");
    // The balancing row explains money already held, so it must not bring in cash of its own; the
    // calls repeated below must not add another row either.
    EXPECT_EQ(activity(insure()).cash, Amount::fromBaht(22000));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(reg.Settle(), 0);
    EXPECT_EQ(count("TB_INSURE"), 2);
    EXPECT_EQ(activity(insure()).cash, Amount::fromBaht(22000));
    expectGuaranteesInLine();

    // a carried amount is not changed here; its other details are
    GuaranteeInput in = guarantee("2500");
    EXPECT_EQ(reg.Save(balancing, in).refusal.message, GuaranteeText::CarriedAmount);
    // With the carried 2,000 kept, the new number, dates and owner from the input are accepted.
    in.amountText = "2000";
    EXPECT_TRUE(reg.Save(balancing, in).ok);
    EXPECT_EQ(activity(insure()).cash, Amount::fromBaht(22000));
}

TEST_F(GuaranteeTest, BadInputIsRefusedAndWritesNothing)
{
    const int id = receiveGuarantee("1000");
    ASSERT_TRUE(reg.PayBack(id, {"ถ.1", QDate(2025, 3, 1), "1000"}).ok);
    const int open = receiveGuarantee("5000");
    // Counted after the closed and the open guarantee are set up, so a row added by any refused
    // call below would show.
    const int budget = count("TB_BUDGET"), insured = count("TB_INSURE");

    struct SaveCase { QString amount, no, owner; QString message; Field field; };
    // Each case spoils one input and leaves the others good, so the field named in the refusal is
    // unambiguous. The last two go over the length limits with 21 and 201 characters; their empty
    // message means that only the field is compared.
    const SaveCase saves[] = {
        {"0", "ส.2", "ก", GuaranteeText::NoAmount, Field::Amount},
        {"abc", "ส.2", "ก", GuaranteeText::NoAmount, Field::Amount},
        {"-5", "ส.2", "ก", GuaranteeText::NegativeAmount, Field::Amount},
        {"100", " ", "ก", GuaranteeText::NoNumber, Field::BillNo},
        {"100", "ส.2", "", GuaranteeText::NoOwner, Field::Name},
        {"100", QString(21, QChar('9')), "ก", QString(), Field::BillNo},
        {"100", "ส.2", QString(201, QChar(0x0E01)), QString(), Field::Name},
    };
    for (const SaveCase &c : saves) {
        GuaranteeInput in = guarantee(c.amount);
        in.billNo = c.no;
        in.script = c.owner;
        const SaveResult r = reg.Save(-1, in);
        EXPECT_FALSE(r.ok) << c.amount.toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(r.refusal.message, c.message);
        EXPECT_EQ(r.refusal.field, c.field);
    }
    struct PayCase { int id; QString amount; QString message; };
    // Empty text counts as zero, and a single satang over the open 5,000 is already too much. The
    // last case offers an amount within the original 1,000, so it is refused for the closed status
    // and not for its size.
    const PayCase pays[] = {{open, "0", GuaranteeText::PayBackZero},
                            {open, "", GuaranteeText::PayBackZero},
                            {open, "-1", GuaranteeText::PayBackZero},
                            {open, "5000.01", GuaranteeText::PayBackOver},
                            {id, "10", GuaranteeText::AlreadyPaid}};
    for (const PayCase &c : pays)
        EXPECT_EQ(reg.PayBack(c.id, {"ถ", QDate(2025, 3, 1), c.amount}).refusal.message, c.message) << c.amount.toStdString();
    EXPECT_EQ(reg.SendOrWithdraw(id).refusal.message, GuaranteeText::AlreadyPaid);
    EXPECT_EQ(reg.Save(id, guarantee("1000")).refusal.message, GuaranteeText::AlreadyPaid);
    EXPECT_EQ(count("TB_BUDGET"), budget);
    EXPECT_EQ(count("TB_INSURE"), insured);
    // Row counts would miss an amount changed in place, so the open guarantees are also compared
    // with what the activity holds.
    expectGuaranteesInLine();
}

}  // namespace
