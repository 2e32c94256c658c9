/*
 * Tests the account index and its keys, "number<TAB>name". Charts are added in a given order, then
 * read back either as a walk sorted by the number's value or by look-up of a number. The cases pin
 * down ties, numbers of extreme size, shared numbers, and what a look-up sees after further
 * additions or after a preparation that was cut short by an exception.
 */
#include "jobs/account_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keys "number<TAB>name"; the names tell entries with the same number apart.
TAccountIndex IndexOf(const std::vector<std::string>& texts) {
    TAccountIndex index;
    for (const std::string& text : texts) {
        index.Add(TAccountKey(text));
    }
    return index;
}

std::vector<std::string> Walk(TAccountIndex& index) {
    std::vector<std::string> texts;
    const TAccountWalk walk = index.Ordered();
    for (std::size_t i = 0; i < walk.Count(); ++i) {
        // The texts are stored as strings of their own, so the result stays valid when the index
        // changes or goes away.
        texts.push_back(walk[i].KeyText());
    }
    return texts;
}

// Many keys of the same value among others, enough that an unstable sort would mix them.
std::vector<std::string> ManyAlike() {
    // Gives 120 keys starting "0100\t0", "5\t0", "100\t1", "500\t1": 60 of value 100 in two
    // spellings, 30 of value 5 and 30 of value 500. The name is the round, so a swapped tie shows
    // up.
    std::vector<std::string> texts;
    for (int n = 0; n < 60; ++n) {
        texts.push_back((n % 3 == 0 ? "0100\t" : "100\t") + std::to_string(n));
        texts.push_back(std::to_string(n % 2 == 0 ? 5 : 500) + "\t" + std::to_string(n));
    }
    return texts;
}

std::vector<std::string> ManyAlikeWalked() {
    std::vector<std::string> texts;
    // One pass per value, in rising order, picks the matching keys as they stand in the chart.
    // That gives the expected stable order without sorting, so the test doesn't lean on the kind
    // of code it checks.
    for (int value : {5, 100, 500}) {
        for (const std::string& text : ManyAlike()) {
            if (TAccountKey(text).Value() == value) {
                texts.push_back(text);
            }
        }
    }
    return texts;
}

std::vector<std::string> With(std::vector<std::string> texts, const std::string& text,
                              std::size_t at) {
    // The list is taken by value, so the caller's stays as it was. A place equal to the size
    // appends, as the expected walk does with 120.
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), text);
    return texts;
}

TEST(AccountIndex, WalksInOrderOfTheNumbersValue) {
    struct Case {
        const char* what;
        std::vector<std::string> chart;
        std::vector<std::string> walk;
    };
    // Keys whose values tie must stay in chart order. "ABC", an empty number and "0" tie at 0, and
    // "0100" ties with "100". 9223372036854775806 is one below the largest long long, so a longer
    // number that saturates still lands just behind it, where one that wrapped would not.
    const Case cases[] = {
        {"value, not text", {"100\tc", "9\ta", "10\tb"}, {"9\ta", "10\tb", "100\tc"}},
        {"no 16-bit wrap", {"40000\tb", "1\ta"}, {"1\ta", "40000\tb"}},
        {"65536 after 32767", {"65536\tb", "32767\ta", "0\tz"}, {"0\tz", "32767\ta", "65536\tb"}},
        {"same value keeps chart order",
         {"100\ta", "0100\tb", "5\tx", "100\tc"},
         {"5\tx", "100\ta", "0100\tb", "100\tc"}},
        {"letters and empty read as 0",
         {"ABC\ta", "1\tone", "\tb", "-5\tm", "0\tc"},
         {"-5\tm", "ABC\ta", "\tb", "0\tc", "1\tone"}},
        {"beyond long long saturates",
         {"99999999999999999999\tb", "9223372036854775806\ta"},
         {"9223372036854775806\ta", "99999999999999999999\tb"}},
        {"below 0, small and too large to share a key with the place, each with ties",
         {"-7\ta", "9000000000000000000\tb", "5\tc", "-7\td", "99999999999999999999\te",
          "9000000000000000000\tf", "-9\tg", "5\th"},
         {"-9\tg", "-7\ta", "-7\td", "5\tc", "5\th", "9000000000000000000\tb",
          "9000000000000000000\tf", "99999999999999999999\te"}},
        {"many alike keep chart order", ManyAlike(), ManyAlikeWalked()},
        {"many alike beside a number too large to sort as one key with its place",
         With(ManyAlike(), "9000000000000000000\tz", 60),
         With(ManyAlikeWalked(), "9000000000000000000\tz", 120)},
    };
    for (const Case& c : cases) {
        TAccountIndex index = IndexOf(c.chart);
        EXPECT_EQ(Walk(index), c.walk) << c.what;
    }
}

// A transfer record gives its number without leading zeros, so the chart's are compared without
// them too; a number that accounts of different names share could mean any of them.
TEST(AccountIndex, LookUpComparesWithoutLeadingZerosAndTellsSharedNumbers) {
    // Without leading zeros "0100" meets "100", "0007" meets "7", and "0000" becomes empty and
    // meets the accounts with no number. Repeated keys with the same name are there to show that
    // they don't count as different accounts.
    TAccountIndex index = IndexOf({"0100\tleading zero", "100\tfirst", "7\tseven", "0007\tseven",
                                   "\tno number", "0000\tzeros", "42\tonly", "\tno number"});
    // FindPrepared makes no table itself, so this has to come before the look-ups below.
    index.Prepare();
    struct Case {
        const char* number;
        TAccountLookup kind;
        const char* name; // of the one account found
        // The distinct names under the number, in chart order: "no number" is in the chart twice
        // but expected once.
        std::vector<std::string_view> names;
    };
    // Zeros are dropped on both sides, so "00100" finds what "100" does. Nothing else is trimmed:
    // "100 " with its blank is missing.
    const Case cases[] = {
        {"100", TAccountLookup::Ambiguous, "", {"leading zero", "first"}},
        {"00100", TAccountLookup::Ambiguous, "", {"leading zero", "first"}},
        {"7", TAccountLookup::Found, "seven", {"seven"}}, // the same account listed twice
        {"", TAccountLookup::Ambiguous, "", {"no number", "zeros"}},
        {"42", TAccountLookup::Found, "only", {"only"}},
        {"042", TAccountLookup::Found, "only", {"only"}},
        {"8", TAccountLookup::Missing, "", {}},
        {"100 ", TAccountLookup::Missing, "", {}},
    };
    for (const Case& c : cases) {
        const TAccountMatch match = index.FindPrepared(c.number);
        EXPECT_EQ(match.Kind, c.kind) << c.number;
        EXPECT_EQ(match.Name, c.name) << c.number;
        EXPECT_EQ(index.NamesOf(c.number), c.names) << c.number;
        // The two look-ups differ on a shared number: FindPreparedName gives a name only when it
        // is the one candidate, while Find gives an account for an ambiguous number too.
        EXPECT_EQ(index.FindPreparedName(c.number).has_value(), c.kind == TAccountLookup::Found)
            << c.number;
        EXPECT_EQ(index.Find(c.number).has_value(), c.kind != TAccountLookup::Missing) << c.number;
    }
    EXPECT_EQ(index.Find("100")->NamePart(), "leading zero"); // the first in chart order
    // Looking up by a key goes by its number alone; the name "Dummies" plays no part.
    EXPECT_EQ(index.Find(TAccountKey("7\tDummies"))->NamePart(), "seven");
}

TEST(AccountIndex, KeysAddedAfterALookUpAreFound) {
    TAccountIndex index = IndexOf({"2\ttwo"});
    // This look-up comes before the additions, so anything the index made ready for it has to take
    // in the later keys as well.
    ASSERT_TRUE(index.Find("2").has_value());
    // Enough keys to move the stored texts when the index grows.
    for (int n = 3; n < 200; ++n) {
        index.Add(TAccountKey(std::to_string(n) + "\tname of account " + std::to_string(n)));
    }
    index.Add(TAccountKey("1\tone"));
    // One key at the start, 197 from the loop (3 to 199) and the last one make 199.
    EXPECT_EQ(index.Count(), 199u);
    EXPECT_EQ(index.Find("1")->NamePart(), "one");
    EXPECT_EQ(index.Find("2")->NamePart(), "two");
    EXPECT_EQ(index.Find("150")->NamePart(), "name of account 150");
    // No Prepare is called here: the Find calls above, made after the last addition, are enough to
    // leave the index ready.
    EXPECT_EQ(index.FindPreparedName("1"), std::optional<std::string_view>("one"));
    // The key added last walks first, so the order is brought up to date after additions too.
    EXPECT_EQ(index.Ordered()[0].KeyText(), "1\tone");
}

// The chart export writes GLCOAT.DAT in account order while the table for the transfer's
// look-ups is made beside it (for a chart large enough that a helper pays): the walk is there
// for the writing, the look-ups once it returns, and a writing that throws leaves no half-made
// table behind.
TEST(AccountIndex, MakesTheTableBesideAWalk) {
    for (const int accounts : {4, 40000}) {
        SCOPED_TRACE(std::to_string(accounts) + " accounts");
        TAccountIndex index;
        // Counts down, so each number gets "name 1" before "name 0". With 4 accounts the chart is
        // "1\tname 1", "1\tname 0", "0\tname 1", "0\tname 0", and the walk starts with "0\tname 1"
        // and ends with "1\tname 0".
        for (int n = accounts; n-- > 0;) {
            index.Add(TAccountKey(std::to_string(n / 2) + "\tname " + std::to_string(n % 2)));
        }
        std::vector<std::string> walked;
        // The callback reads the same index while the table is being made, and its own result, 7,
        // is handed back to the caller.
        EXPECT_EQ(index.PrepareBeside([&] {
            walked = Walk(index);
            return 7;
        }),
                  7);
        ASSERT_EQ(walked.size(), static_cast<std::size_t>(accounts));
        EXPECT_EQ(walked.front(), "0\tname 1");
        EXPECT_EQ(walked.back(), std::to_string(accounts / 2 - 1) + "\tname 0");
        // Both names share the number 1. No Prepare came before, so this also shows that the table
        // is complete once PrepareBeside returns.
        EXPECT_EQ(index.FindPrepared("1").Kind, TAccountLookup::Ambiguous);

        // A new key leaves the finished table out of date, so the next call has work to do when
        // its callback throws.
        index.Add(TAccountKey("-5\tfive"));
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void. The exception must reach the caller unchanged in type.
        EXPECT_THROW(index.PrepareBeside([]() -> int { throw std::runtime_error("no room"); }),
                     std::runtime_error);
        EXPECT_EQ(index.FindPrepared("-5").Kind, TAccountLookup::Missing); // not prepared yet
        // After the failed attempt a plain Prepare must still succeed and take in the new key.
        index.Prepare();
        EXPECT_EQ(index.FindPreparedName("-5"), std::optional<std::string_view>("five"));
    }
}

TEST(AccountKey, PartsSplitAtTheFirstTab) {
    const TAccountKey sales("4000\tSales");
    EXPECT_EQ(sales.NumberPart(), "4000");
    EXPECT_EQ(sales.NamePart(), "Sales");
    // Later tabs belong to the name, so a name may hold tabs but a number can't.
    const TAccountKey tabbed("4000\tSales\tEast");
    EXPECT_EQ(tabbed.NumberPart(), "4000");
    EXPECT_EQ(tabbed.NamePart(), "Sales\tEast");
    const TAccountKey empty("\t");
    EXPECT_EQ(empty.NumberPart(), "");
    EXPECT_EQ(empty.NamePart(), "");
}

TEST(AccountKey, EqualityIsExactBytesOfTheNumber) {
    EXPECT_TRUE(TAccountKey("100\tA").IsEqual(TAccountKey("100\tB")));
    EXPECT_FALSE(TAccountKey("100\tA").IsEqual(TAccountKey("0100\tA")));
    // Both spellings have the value 100, so neither is less, though IsEqual tells them apart. Two
    // keys that tie in the order therefore can't be taken as equal.
    EXPECT_FALSE(TAccountKey("100\tA").IsLessThan(TAccountKey("0100\tA")));
    EXPECT_FALSE(TAccountKey("0100\tA").IsLessThan(TAccountKey("100\tA")));
    // Letters have the value 0 in either case, but equality looks at the bytes and so keeps upper
    // and lower case apart.
    EXPECT_FALSE(TAccountKey("abc\tA").IsEqual(TAccountKey("ABC\tA")));
}

} // namespace
