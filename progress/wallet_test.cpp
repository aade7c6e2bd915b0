#include "progress/wallet.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"

namespace game {
namespace {

class WalletTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Prefs::SetCurrent(store_.get()); }
    void TearDown() override { engine::Prefs::SetCurrent(nullptr); }

    void StoreCash(int value) { store_->SetInt(Wallet::KEY_CASH, value); }
    int StoredCash() const { return store_->GetInt(Wallet::KEY_CASH, -999); }

    std::unique_ptr<engine::PreferenceStore> store_ = engine::PreferenceStore::InMemory();
};

TEST_F(WalletTest, KeyName) {
    EXPECT_EQ(Wallet::KEY_CASH, "PLAYER_CASH");
}

TEST_F(WalletTest, FirstReadWritesItsDefaultAndSaves) {
    for (int first_default : {5000, 50000, 0}) {
        store_->DeleteAll();
        const int saves = store_->SaveCount();
        EXPECT_EQ(Wallet::GetCash(first_default), first_default);
        EXPECT_EQ(StoredCash(), first_default);
        EXPECT_EQ(store_->SaveCount(), saves + 1);
        // Later readers see the first default, whatever their own.
        EXPECT_EQ(Wallet::GetCash(123), first_default);
        EXPECT_EQ(store_->SaveCount(), saves + 1);
    }
}

TEST_F(WalletTest, DefaultArgumentIs5000) {
    EXPECT_EQ(Wallet::GetCash(), 5000);
    EXPECT_EQ(StoredCash(), 5000);
}

TEST_F(WalletTest, StoredBalanceIsReadWithoutWriting) {
    StoreCash(777);
    EXPECT_EQ(Wallet::GetCash(5000), 777);
    EXPECT_EQ(store_->SaveCount(), 0);
}

TEST_F(WalletTest, SetCashStoresNoLessThanZeroAndSaves) {
    const struct {
        int value;
        int stored;
    } cases[] = {{-1, 0}, {INT_MIN, 0}, {0, 0}, {42, 42}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        StoreCash(99);
        const int saves = store_->SaveCount();
        Wallet::SetCash(c.value);
        EXPECT_EQ(StoredCash(), c.stored) << c.value;
        EXPECT_EQ(store_->SaveCount(), saves + 1) << c.value;
    }
}

TEST_F(WalletTest, AddCashIgnoresNegativeAmountsAndSaturates) {
    const struct {
        int balance;
        int amount;
        int result;
    } cases[] = {
        {100, 50, 150},
        {100, -10, 100},
        {100, 0, 100},
        {100, INT_MIN, 100},
        {INT_MAX - 5, 10, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX - 1, 1, INT_MAX},
        {0, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        StoreCash(c.balance);
        const int saves = store_->SaveCount();
        Wallet::AddCash(c.amount);
        EXPECT_EQ(StoredCash(), c.result) << c.balance << " + " << c.amount;
        // Written back and saved even when nothing was added.
        EXPECT_EQ(store_->SaveCount(), saves + 1) << c.balance << " + " << c.amount;
    }
}

TEST_F(WalletTest, AddCashOnFreshInstallStartsFromZero) {
    Wallet::AddCash(250);
    EXPECT_EQ(StoredCash(), 250);
}

TEST_F(WalletTest, TrySpendNeedsTheWholePrice) {
    const struct {
        int amount;
        bool spent;
        int balance_after;
    } cases[] = {
        {-10, true, 100}, {0, true, 100},    {30, true, 70},
        {100, true, 0},   {101, false, 100}, {INT_MAX, false, 100},
    };
    for (const auto& c : cases) {
        StoreCash(100);
        const int saves = store_->SaveCount();
        EXPECT_EQ(Wallet::TrySpend(c.amount), c.spent) << c.amount;
        EXPECT_EQ(StoredCash(), c.balance_after) << c.amount;
        EXPECT_EQ(store_->SaveCount(), saves + (c.spent ? 1 : 0)) << c.amount;
    }
}

TEST_F(WalletTest, TrySpendOnFreshInstallCreatesAnEmptyBalance) {
    for (int amount : {1, 500, INT_MAX}) {
        store_->DeleteAll();
        EXPECT_FALSE(Wallet::TrySpend(amount)) << amount;
        ASSERT_TRUE(store_->HasKey(Wallet::KEY_CASH)) << amount;
        EXPECT_EQ(StoredCash(), 0) << amount;
    }
}

}  // namespace
}  // namespace game
