// PluginInstanceRef: it holds one reference of what the registry found, gives back the
// previous one when it looks again (also when the new look-up finds nothing), and releases
// at most once.
#include "client/plugin_instance_ref.h"

#include <gtest/gtest.h>

namespace {

// Both test plugins share this family, so Create and UnregisterPlugin choose between them by name
// alone.
constexpr Kiv::UId kFamily = *Kiv::UId::Parse("5E1F0000-0000-4000-8000-0000000000A1");

// Counts its live instances through a counter it is given, so a test sees when the last reference
// has really deleted it.
class CountedPlugin final : public Kiv::PluginBase {
  public:
    CountedPlugin(const char* name, int& live)
        : PluginBase(kFamily, Kiv::PString(name)), live_(live) {
        ++live_;
    }
    ~CountedPlugin() override { --live_; }

  private:
    // Refers to the fixture's live_, which must outlive every instance; TearDown checks it is back
    // at 0.
    int& live_;
};

class PluginInstanceRefTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The registry takes the new plugins; the raw pointers serve only to compare with Get and
        // to read reference counts.
        ASSERT_TRUE(Kiv::PluginBase::RegisterPlugin(first_ = new CountedPlugin("first", live_)));
        ASSERT_TRUE(Kiv::PluginBase::RegisterPlugin(second_ = new CountedPlugin("second", live_)));
    }
    void TearDown() override {
        Kiv::PluginBase::UnregisterPlugin(kFamily, Kiv::PString("first"));
        Kiv::PluginBase::UnregisterPlugin(kFamily, Kiv::PString("second"));
        EXPECT_EQ(live_, 0);
    }

    int live_ = 0;
    Kiv::PluginBase* first_ = nullptr;
    Kiv::PluginBase* second_ = nullptr;
};

TEST_F(PluginInstanceRefTest, HoldsOneReferenceAndGivesTheOldOneBack) {
    PluginInstanceRef reference;
    EXPECT_EQ(reference.Get(), nullptr);
    reference.Release(); // nothing held: nothing happens

    EXPECT_TRUE(reference.Create(kFamily, Kiv::PString("first")));
    EXPECT_EQ(reference.Get(), first_);
    // Two references: the registry's and the one Create took.
    EXPECT_EQ(first_->GetReferenceCount(), 2);

    EXPECT_TRUE(reference.Create(kFamily, Kiv::PString("second")));
    EXPECT_EQ(reference.Get(), second_);
    // Looking again released first's reference, leaving only the registry's.
    EXPECT_EQ(first_->GetReferenceCount(), 1);
    EXPECT_EQ(second_->GetReferenceCount(), 2);

    // A failed look-up still gives back the held reference and leaves the object empty.
    EXPECT_FALSE(reference.Create(kFamily, Kiv::PString("third")));
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_EQ(second_->GetReferenceCount(), 1);

    EXPECT_TRUE(reference.Create(kFamily, Kiv::PString("first")));
    // The second Release does nothing, so first_ keeps its registry reference.
    reference.Release();
    reference.Release();
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_EQ(first_->GetReferenceCount(), 1);
}

TEST_F(PluginInstanceRefTest, ItsEndReleasesAndKeepsAnUnregisteredPluginAliveUntilThen) {
    {
        PluginInstanceRef reference;
        ASSERT_TRUE(reference.Create(kFamily, Kiv::PString("first")));
        Kiv::PluginBase::UnregisterPlugin(kFamily, Kiv::PString("first"));
        // Unregistering did not delete first, since the reference still holds it, so both plugins
        // count.
        EXPECT_EQ(live_, 2);
    }
    // Leaving the scope released the last reference to first, which deleted it.
    EXPECT_EQ(live_, 1);
}

} // namespace
