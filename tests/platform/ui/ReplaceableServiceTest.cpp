// A replaceable service: the built-in one until another is installed, nested scopes that each put
// back what they found, and services of different kinds that never see each other's.
#include "platform/ui/ReplaceableService.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui;

namespace {

// The service kind that keys the slot; the virtual destructor lets an installed NamedGreeter be
// deleted through the interface.
class Greeter {
public:
    virtual ~Greeter() = default;
    virtual std::string Name() const = 0;
};

class BuiltInGreeter : public Greeter {
public:
    std::string Name() const override { return "built-in"; }
};

class NamedGreeter : public Greeter {
public:
    explicit NamedGreeter(std::string name) : m_name(std::move(name)) {}
    std::string Name() const override { return m_name; }

private:
    std::string m_name;
};

// Another kind of service, with a slot of its own.
class Counter {
public:
    virtual ~Counter() = default;
    virtual int Count() const = 0;
};

class BuiltInCounter : public Counter {
public:
    int Count() const override { return 0; }
};

class FixedCounter : public Counter {
public:
    int Count() const override { return 7; }
};

// Current<BuiltInGreeter> yields the installed greeter, or the built-in one when the slot is
// empty.
std::string CurrentName() {
    return ReplaceableService<Greeter>::Current<BuiltInGreeter>().Name();
}

} // namespace

TEST(ReplaceableService, SetReturnsThePreviousServiceAndNullGoesBackToTheBuiltInOne) {
    EXPECT_EQ(CurrentName(), "built-in");
    // Set hands back what it replaced; with nothing installed yet that is null, not the built-in
    // greeter.
    EXPECT_EQ(ReplaceableService<Greeter>::Set(std::make_unique<NamedGreeter>("first")), nullptr);
    EXPECT_EQ(CurrentName(), "first");
    auto previous = ReplaceableService<Greeter>::Set(std::make_unique<NamedGreeter>("second"));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->Name(), "first");
    EXPECT_EQ(CurrentName(), "second");
    // Installing null returns the replaced "second" and empties the slot, so the built-in greeter
    // answers again.
    EXPECT_NE(ReplaceableService<Greeter>::Set(nullptr), nullptr);
    EXPECT_EQ(CurrentName(), "built-in");
}

TEST(ReplaceableService, NestedScopesEachPutBackWhatTheyFound) {
    {
        ScopedService<Greeter> outer(std::make_unique<NamedGreeter>("outer"));
        {
            ScopedService<Greeter> inner(std::make_unique<NamedGreeter>("inner"));
            EXPECT_EQ(CurrentName(), "inner");
        }
        EXPECT_EQ(CurrentName(), "outer");
        {
            // A null scope hides "outer" only until it ends, because its destructor reinstalls
            // what it found.
            ScopedService<Greeter> none(nullptr); // the built-in one for a while
            EXPECT_EQ(CurrentName(), "built-in");
        }
        EXPECT_EQ(CurrentName(), "outer");
    }
    EXPECT_EQ(CurrentName(), "built-in");
}

TEST(ReplaceableService, EachKindOfServiceHasItsOwnSlot) {
    ScopedService<Greeter> greeter(std::make_unique<NamedGreeter>("greeter"));
    // Installing a Greeter leaves the Counter slot empty, so the built-in counter's 0 comes back.
    EXPECT_EQ((ReplaceableService<Counter>::Current<BuiltInCounter>().Count()), 0);
    {
        ScopedService<Counter> counter(std::make_unique<FixedCounter>());
        EXPECT_EQ((ReplaceableService<Counter>::Current<BuiltInCounter>().Count()), 7);
        // A Counter install does not reach the Greeter slot either.
        EXPECT_EQ(CurrentName(), "greeter");
    }
    // Ending the Counter scope empties that slot again while the greeter scope is still open.
    EXPECT_EQ((ReplaceableService<Counter>::Current<BuiltInCounter>().Count()), 0);
}
