// Text, list, map and enumeration helpers and the float range.
#include <gtest/gtest.h>
#include <any>
#include <atomic>
#include <map>
#include <numeric>
#include <random>
#include <thread>
#include "ostrel/custom_properties/MinMax.h"
#include "ostrel/extensions/EnumExtensions.h"
#include "ostrel/extensions/IDictionaryExtensions.h"
#include "ostrel/extensions/IListExtensions.h"
#include "ostrel/extensions/StringExtensions.h"
#include "platform/Random.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// --- Text ---------------------------------------------------------------------------------

struct StackLine {
  // The text is the same whatever the record holds, so it can only appear in the joined result if
  // ToStringFull calls this method.
  std::string ToString() const { return "Ostrel.ToolkitLibrary.ReportErrorStackTraceLineMessage"; }
};

TEST(StringExtensions, ToStringFullJoinsTextFormsAndSaysNullForAbsent) {
  // A typed null pointer stands for an absent list, which reads "null"; an empty list, checked
  // last, gives an empty text instead.
  const std::vector<std::optional<std::string>>* none = nullptr;
  EXPECT_EQ(StringExtensions::ToStringFull(none), "null");
  std::vector<std::optional<std::string>> mixed{"1", std::nullopt, "x"};
  EXPECT_EQ(StringExtensions::ToStringFull(mixed), "1, null, x");
  // A pointer element is followed to its value, so 1 is printed and not an address; a null element
  // reads "null".
  EXPECT_EQ(StringExtensions::ToStringFull(std::vector<std::shared_ptr<int>>{std::make_shared<int>(1), nullptr}),
            "1, null");
  // Records render through their own text: the count of lines is all that shows.
  EXPECT_EQ(StringExtensions::ToStringFull(std::vector<StackLine>(2)),
            "Ostrel.ToolkitLibrary.ReportErrorStackTraceLineMessage, Ostrel.ToolkitLibrary.ReportErrorStackTraceLineMessage");
  EXPECT_EQ(StringExtensions::ToStringFull(std::vector<int>{}), "");
}

TEST(StringExtensions, ContainsFlagTrueMeansExact) {
  EXPECT_FALSE(StringExtensions::Contains("Hello World", "world", true));
  EXPECT_TRUE(StringExtensions::Contains("Hello World", "world", false));
  EXPECT_TRUE(StringExtensions::Contains("Hello World", "World", true));
  // These letters lie outside ASCII, so folding only A to Z would not find the match.
  EXPECT_TRUE(StringExtensions::Contains("ÄRGER", "ärg", false));
  EXPECT_FALSE(StringExtensions::Contains("abc", "abd", false));
}

// Short forms start at 100,000 and apply to positive numbers only. The unit is chosen before
// rounding to two decimals, and trailing zeros are dropped: 123456 / 1000 = 123.456 gives 123.46K,
// and 999999 / 1000 = 999.999 rounds to 1000K without moving up to M. B is the largest unit, hence
// 5000B.
TEST(StringExtensions, FormattedNumberTable) {
  struct Case {
    std::int64_t value;
    const char* small;
    const char* full;
  };
  const Case cases[] = {
      {99999, "99,999", "99,999"},
      {100000, "100K", "100,000"},
      {123456, "123.46K", "123,456"},
      {1500000, "1.5M", "1,500,000"},
      {2000000000, "2B", "2,000,000,000"},
      {5000000000000, "5000B", "5,000,000,000,000"},
      {-250000, "-250,000", "-250,000"},
      {0, "0", "0"},
      {999, "999", "999"},
      {1005000, "1.01M", "1,005,000"},  // 1.005 is stored as 1.00499..., shown as written
      {999999, "1000K", "999,999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringExtensions::FormattedNumber(c.value, true), c.small) << c.value;
    EXPECT_EQ(StringExtensions::FormattedNumber(c.value, false), c.full) << c.value;
    // The 32-bit overload must agree wherever the value fits. Only 5,000,000,000,000 is left out,
    // as the cast would change it.
    if (c.value >= INT32_MIN && c.value <= INT32_MAX)
      EXPECT_EQ(StringExtensions::FormattedNumber(static_cast<std::int32_t>(c.value), true), c.small) << c.value;
  }
}

// The last two digits decide first: 111 and 1013 end in 11 and 13 and take "th", while 21 and 101
// follow their last digit. Zero and negative numbers get no ending.
TEST(StringExtensions, AddOrdinal) {
  const std::pair<int, const char*> cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},
                                               {11, "11th"},   {12, "12th"},   {13, "13th"},   {21, "21st"},
                                               {22, "22nd"},   {101, "101st"}, {111, "111th"}, {112, "112th"},
                                               {0, "0"},       {-3, "-3"},     {1013, "1013th"}};
  for (auto [value, text] : cases) EXPECT_EQ(StringExtensions::AddOrdinal(value), text) << value;
}

// --- Lists --------------------------------------------------------------------------------

TEST(IListExtensions, AddIfNewAndAddRangeIfNewSkipDuplicates) {
  std::vector<int> list{1, 2};
  // The result tells whether the item was added.
  EXPECT_FALSE(IListExtensions::AddIfNew(list, 2));
  EXPECT_TRUE(IListExtensions::AddIfNew(list, 3));
  // Repeats inside the added range are skipped as well: 3 is present, 4 goes in, the second 4 and
  // the 1 are skipped, 5 goes in.
  IListExtensions::AddRangeIfNew(list, std::vector<int>{3, 4, 4, 1, 5});
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5}));
}

// Four threads offer the same 200 numbers, 800 calls in all, with no lock of their own. The search
// and the insertion must therefore be one locked step in AddIfNew; otherwise two threads could
// both find a number missing and both add it.
TEST(IListExtensions, AddIfNewFromSeveralThreadsAddsEachItemOnce) {
  std::vector<int> list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list] {
      for (int i = 0; i < 200; ++i) IListExtensions::AddIfNew(list, i);
    });
  // The list is read without a lock below, which is sound only once the threads have ended.
  for (auto& t : threads) t.join();
  // Stops here on a wrong size, since the loop below indexes up to 199.
  ASSERT_EQ(list.size(), 200u);
  // The order of arrival depends on how the threads were scheduled, so only the sorted content can
  // be compared.
  std::sort(list.begin(), list.end());
  for (int i = 0; i < 200; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
}

TEST(IListExtensions, MoveToTop) {
  std::vector<char> list{'a', 'b', 'c', 'd', 'e'};
  IListExtensions::MoveToTop(list, 0);
  EXPECT_EQ(list, (std::vector<char>{'a', 'b', 'c', 'd', 'e'}));
  // The item is taken out and put in front, not swapped: 'd' moves to 0, 'a' to 'c' shift down by
  // one and 'e' stays.
  IListExtensions::MoveToTop(list, 3);
  EXPECT_EQ(list, (std::vector<char>{'d', 'a', 'b', 'c', 'e'}));
  // An index equal to the size is already out of range; 0 to 4 are valid for five items.
  EXPECT_THROW(IListExtensions::MoveToTop(list, 5), engine::ArgumentException);
}

// Counts the numbers drawn from it.
struct CountingRng {
  using result_type = std::uint32_t;
  // The fixed seed gives the same numbers on each run, so the check that a shuffle changes the
  // order cannot fail by chance.
  std::mt19937 inner{7};
  int draws = 0;
  // The limits have to be those of the inner generator, because a distribution scales the drawn
  // numbers by them.
  static constexpr result_type min() { return std::mt19937::min(); }
  static constexpr result_type max() { return std::mt19937::max(); }
  result_type operator()() { ++draws; return inner(); }
};

TEST(IListExtensions, ShuffleOfZeroOrOneElementDrawsNothing) {
  CountingRng rng;
  std::vector<int> empty, one{9};
  IListExtensions::Shuffle(empty, rng);
  IListExtensions::Shuffle(one, rng);
  // No draw also means that the caller's random sequence is not moved on by a list with nothing to
  // shuffle.
  EXPECT_EQ(rng.draws, 0);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one, std::vector<int>{9});
}

TEST(IListExtensions, ShuffleKeepsTheElementsAndMovesThem) {
  std::vector<int> original(20);
  std::iota(original.begin(), original.end(), 0);
  CountingRng rng;
  auto list = original;
  IListExtensions::Shuffle(list, rng);
  // At least 19, not exactly: turning a number into an even pick may reject some and draw again.
  EXPECT_GE(rng.draws, 19);  // one pick for every position from the end down to 1
  EXPECT_NE(list, original);
  // Sorting back to the original shows that no element was lost or doubled.
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, original);
}

// --- Maps ---------------------------------------------------------------------------------

enum class Mode { None = 0, MaxScore = 1, CleanScore = 2 };

// Unlike the list version, true does not mean that the value was added: an existing key gives true
// as well and keeps its value.
TEST(IDictionaryExtensions, AddIfNewKeepsTheOldValueAndSaysTrue) {
  std::map<std::string, int> m{{"k", 1}};
  EXPECT_TRUE(IDictionaryExtensions::AddIfNew(m, std::string("k"), 2));
  EXPECT_EQ(m["k"], 1);
  EXPECT_TRUE(IDictionaryExtensions::AddIfNew(m, std::string("n"), 3));
  EXPECT_EQ(m["n"], 3);
}

// The third argument sets the result type and is also the fallback. It comes back for a missing or
// absent key, an empty value, text that is no number, and a number that does not fit.
TEST(IDictionaryExtensions, GetIfAvailableConvertsOrFallsBack) {
  using IDictionaryExtensions::GetIfAvailable;
  std::map<std::string, std::any> m{{"digit", std::string("3")}, {"letters", std::string("abc")},
                                    {"int", 2},                 {"double", 2.5},
                                    {"empty", std::any()},      {"flag", std::string(" True ")},
                                    {"big", 5000000000LL}};
  EXPECT_EQ(GetIfAvailable(m, std::string("digit"), 0), 3);
  EXPECT_EQ(GetIfAvailable(m, std::string("letters"), 7), 7);
  EXPECT_EQ(GetIfAvailable(m, std::string("missing"), 7), 7);
  EXPECT_EQ(GetIfAvailable(m, std::nullopt, 7), 7);
  EXPECT_EQ(GetIfAvailable(m, std::string("empty"), 7), 7);
  // The stored number 2 becomes the enumerator with that value.
  EXPECT_EQ(GetIfAvailable(m, std::string("int"), Mode::None), Mode::CleanScore);
  EXPECT_EQ(GetIfAvailable(m, std::string("double"), 0), 2);  // ties go to even
  EXPECT_DOUBLE_EQ(GetIfAvailable(m, std::string("int"), 0.0), 2.0);
  EXPECT_EQ(GetIfAvailable(m, std::string("int"), std::string()), "2");
  // Surrounding spaces and letter case do not matter when text is read as a bool.
  EXPECT_TRUE(GetIfAvailable(m, std::string("flag"), false));
  EXPECT_EQ(GetIfAvailable(m, std::string("big"), -1), -1);  // does not fit an int

  // JSON values follow the same rules: the text "7" converts to 7, while null and an array give
  // the fallback.
  std::map<int, Json> loose{{1, Json("7")}, {2, Json(nullptr)}, {3, Json::array()}};
  EXPECT_EQ(GetIfAvailable(loose, 1, 0), 7);
  EXPECT_EQ(GetIfAvailable(loose, 2, 5), 5);
  EXPECT_EQ(GetIfAvailable(loose, 3, 5), 5);
  // An absent map acts like a missing key and gives the fallback.
  const std::map<int, Json>* none = nullptr;
  EXPECT_EQ(GetIfAvailable(none, 1, 4), 4);
}

// --- Enumerations -------------------------------------------------------------------------

}  // namespace

// A specialisation must be declared in a namespace that encloses the template's own, so the
// unnamed namespace is closed before it and opened again after. It also has to come before the
// first use for Mode.
template <>
struct Ostrel::ToolkitLibrary::EnumDescriptions<Mode> {
  // Enumerators without an entry, such as CleanScore, get an empty description.
  static constexpr std::pair<Mode, const char*> entries[] = {{Mode::MaxScore, "Highest loops"}};
};

namespace {

TEST(EnumExtensions, DescriptionOrEmpty) {
  EXPECT_EQ(EnumExtensions::GetEnumDescription(Mode::MaxScore), "Highest loops");
  EXPECT_EQ(EnumExtensions::GetEnumDescription(Mode::CleanScore), "");
}

// --- Float range --------------------------------------------------------------------------

TEST(MinMax, Clamp) {
  MinMax r(2, 5);
  EXPECT_EQ(r.Clamp(7), 5);
  EXPECT_EQ(r.Clamp(1), 2);
  EXPECT_EQ(r.Clamp(3), 3);
  // With the ends reversed the lower one is tested first and its result stands: 3 and 0 are below
  // 4 and give 4, while 6 passes that test, exceeds 1 and gives 1.
  MinMax inverted(4, 1);
  EXPECT_EQ(inverted.Clamp(3), 4);
  EXPECT_EQ(inverted.Clamp(0), 4);
  EXPECT_EQ(inverted.Clamp(6), 1);
}

TEST(MinMax, RandomValueStaysInTheRangeAndRepeatsWithTheSeed) {
  MinMax r(-1.5f, 2.5f);
  platform::Random::Seed(11);
  std::vector<float> first;
  for (int i = 0; i < 200; ++i) {
    float v = r.RandomValue();
    EXPECT_GE(v, -1.5f);
    EXPECT_LE(v, 2.5f);
    first.push_back(v);
  }
  // Seeding again replays the same 200 values, which holds only while RandomValue draws from
  // platform::Random and makes the same number of draws each time.
  platform::Random::Seed(11);
  for (float v : first) EXPECT_EQ(r.RandomValue(), v);
  // A range of no width is allowed and returns its single value.
  EXPECT_EQ(MinMax(3, 3).RandomValue(), 3);
}

TEST(MinMax, StoredAsMinThenMax) {
  // A whole float keeps its decimal, so 2 is written as 2.0.
  EXPECT_EQ(ToolkitJson::ToJson(MinMax(0.5f, 2)), R"({"min":0.5,"max":2.0})");
}

}  // namespace
