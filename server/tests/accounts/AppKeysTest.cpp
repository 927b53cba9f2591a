// The app keys a login gives, through the account service on each storage backend.
#include "AccountService.h"
#include "BackendTest.h"
#include "Clock.h"
#include "HashingGate.h"
#include "MailSender.h"
#include "OperatorLog.h"
#include "RateLimiter.h"
#include "Secrets.h"
#include "ServerConfig.h"
#include "StoredRateLimiter.h"
#include "VerificationCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdlib.h>

namespace {
// Time stands still for the service: each reading gives the same second, so no outcome here
// depends on how long the hashing takes.
class FixedClock : public Clock {
public:
    std::int64_t nowSeconds() const override { return 1'700'000'000; }
};
} // namespace

// Builds the account service by hand, without a server process, on storage opened in a fresh
// folder for each test.
class AppKeys : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base class only ends the base's SetUp, so without this return the code
        // below would go on to open the storage.
        if (IsSkipped()) return;
        // mkdtemp writes the folder's real name over the six X's, so it needs a writable string;
        // dir_ is set only once that has worked.
        std::string pattern = (std::filesystem::temp_directory_path() / "vidora-keys-test-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
        storage_ = openStorage(dir_);
        failures_ = std::make_unique<StoredRateLimiter>(*storage_, 10, 15 * 60);
        accounts_ = std::make_unique<AccountService>(*storage_, secrets_, clock_, log_, mail_, *failures_,
                                                     addressFailures_, cache_, hashing_, config_);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, since the service was built on the limiter and
        // the storage, and the limiter on the storage. The folder goes last.
        accounts_.reset();
        failures_.reset();
        storage_.reset();
        // With an error code, remove_all reports a failure instead of throwing out of the
        // teardown. After a skip dir_ is still empty and nothing is removed.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        BackendTest::TearDown();
    }
    // Takes a password or an app key alike, as both go through the same argument of authenticate.
    bool accepted(const std::string& password) {
        return accounts_->authenticate("Anna", password, "10.0.0.1").ok;
    }

    std::string dir_;
    // Declared before log_, which is built on it, as log_ comes before mail_: members are
    // initialised in the order they stand here.
    std::ostringstream logText_;
    OperatorLog log_{logText_};
    MailSender mail_{"", log_};
    FixedClock clock_;
    Secrets secrets_;
    ServerConfig config_;
    RateLimiter addressFailures_{120, 60};
    VerificationCache cache_{15 * 60, 3 * 3600};
    HashingGate hashing_{1, 4};
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<StoredRateLimiter> failures_;
    std::unique_ptr<AccountService> accounts_;
};
VIDORA_ON_EACH_BACKEND(AppKeys);

TEST_P(AppKeys, OneDeviceOrEveryDeviceIsCutOffAndThePasswordStillWorks) {
    AccountOutcome created = accounts_->create("Anna", "annas kode", "anna@skole.dk");
    ASSERT_TRUE(created.ok) << created.error;
    const std::int64_t id = created.user.id;
    // Creating the account gives a key as well, so two logins make three keys.
    std::vector<std::string> keys = {created.appKey};
    for (int i = 0; i < 2; ++i)
        keys.push_back(accounts_->login("anna", "annas kode", "10.0.0.1").appKey);
    for (const std::string& key : keys)
        EXPECT_TRUE(accepted(key)) << key;

    EXPECT_TRUE(accounts_->revokeAppKey(id, keys[0]));
    EXPECT_FALSE(accounts_->revokeAppKey(id, keys[0])) << "already revoked";
    EXPECT_FALSE(accepted(keys[0]));
    EXPECT_TRUE(accepted(keys[1]));
    // Three keys less the one revoked above leaves two to count.
    EXPECT_EQ(accounts_->revokeAppKeys(id), 2);
    EXPECT_FALSE(accepted(keys[1]));
    EXPECT_FALSE(accepted(keys[2]));
    EXPECT_TRUE(accepted("annas kode"));
}

TEST_P(AppKeys, AnAccountKeepsItsNewestKeys) {
    std::vector<std::string> keys = {accounts_->create("Anna", "annas kode", "anna@skole.dk").appKey};
    // With the key from create this makes kKeptAppKeys + 1 keys, one too many, so just the first
    // must go and keys[1] is the oldest one left.
    for (std::size_t i = 0; i < AccountService::kKeptAppKeys; ++i)
        keys.push_back(accounts_->login("Anna", "annas kode", "10.0.0.1").appKey);
    EXPECT_FALSE(accepted(keys.front())) << "the oldest made room";
    EXPECT_TRUE(accepted(keys[1]));
    EXPECT_TRUE(accepted(keys.back()));
}

TEST_P(AppKeys, ALoginWithTheDevicesKeyKeepsThatKey) {
    const std::string key = accounts_->create("Anna", "annas kode", "anna@skole.dk").appKey;
    const std::string otherDevice = accounts_->login("Anna", "annas kode", "10.0.0.2").appKey;
    // Runs kKeptAppKeys + 1 times: if each of these logins made a new key, that would be enough to
    // push out the other device's.
    for (std::size_t i = 0; i <= AccountService::kKeptAppKeys; ++i) {
        AccountOutcome again = accounts_->login("Anna", key, "10.0.0.1");
        ASSERT_TRUE(again.ok) << again.error;
        ASSERT_EQ(again.appKey, key) << "login " << i;
    }
    EXPECT_TRUE(accepted(otherDevice)) << "no new keys pushed the other device's out";
    EXPECT_NE(accounts_->login("Anna", "annas kode", "10.0.0.1").appKey, key)
        << "the password still gives a new key";
}
