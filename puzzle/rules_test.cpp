/*
 * Tests the rules without a window, through a ClueView that writes down each call it gets. Replies
 * are checked first on their own, then the calls Reveal makes are compared in full, order
 * included. The last tests cover a view that fails midway, an unknown entry, and TryAnswer, which
 * joins check and reveal and must leave the view alone on a wrong reply.
 */
#include "rules.h"

#include "puzzle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace puzzle;

// Records what the rules ask of the window, in order.
class RecordingView : public ClueView {
public:
    // Compared member by member through the defaulted operator, so two lists of calls are equal
    // only with the same operations, cells and texts in the same order.
    struct Call {
        std::string operation;
        int index;
        std::u16string text;
        friend bool operator==(const Call&, const Call&) = default;
        // googletest picks up PrintTo for its failure messages.
        friend void PrintTo(const Call& call, std::ostream* out)
        {
            *out << call.operation << "(" << call.index << ", " << call.text.size() << " units)";
        }
    };

    void HideClueButton(int entry) override { calls.push_back({"hide", entry, {}}); }
    void SetCellText(int cell, std::u16string_view text) override
    {
        // Throws before recording, so a refused cell does not appear in calls.
        if (cell == failAtCell)
            throw std::runtime_error("cell " + std::to_string(cell) + " refused its text");
        calls.push_back({"set", cell, std::u16string(text)});
    }

    std::vector<Call> calls;
    // No cell has the number -1, so nothing fails unless a test sets this.
    int failAtCell = -1;
};

// The name also becomes part of the test's name, so it must be unique and hold only letters and
// digits.
struct ReplyCase {
    const char* name;
    int entry;
    std::u16string reply;
    bool accepted;
    friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class CheckAnswerCases : public testing::TestWithParam<ReplyCase> {};

TEST_P(CheckAnswerCases, acceptsOnlyTheExactAnswerOfThatEntry)
{
    const ReplyCase& c = GetParam();
    EXPECT_EQ(CheckAnswer(c.entry, c.reply), c.accepted);
}

// The nine right answers come first, then near misses: other case, added blanks, a letter too few
// or too many, ё for е, a Latin c that looks like the Cyrillic с, characters that are hard to see,
// and another entry's answer. The comparison is by code unit, so they must all be refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckAnswerCases,
    testing::Values(
        ReplyCase{"exact1", 1, u"плавление", true},
        ReplyCase{"exact2", 2, u"энергия", true},
        ReplyCase{"exact3", 3, u"отвердевание", true},
        ReplyCase{"exact4", 4, u"конденсация", true},
        ReplyCase{"exact5", 5, u"снег", true},
        ReplyCase{"exact6", 6, u"испарение", true},
        ReplyCase{"exact7", 7, u"кипение", true},
        ReplyCase{"exact8", 8, u"топливо", true},
        ReplyCase{"exact9", 9, u"бензин", true},
        ReplyCase{"capitals", 1, u"ПЛАВЛЕНИЕ", false},
        ReplyCase{"capitalFirst", 1, u"Плавление", false},
        ReplyCase{"blankAfter", 1, u"плавление ", false},
        ReplyCase{"blankBefore", 1, u" плавление", false},
        ReplyCase{"empty", 1, u"", false},
        ReplyCase{"prefix", 1, u"плавлени", false},
        ReplyCase{"longer", 1, u"плавлениее", false},
        ReplyCase{"yoForYe", 6, u"испарёние", false},
        ReplyCase{"latinLookAlikes", 5, u"cнег", false},  // Latin c
        ReplyCase{"combiningAccent", 5, u"сне\u0301г", false},
        ReplyCase{"zeroWidthSpace", 5, u"снег\u200B", false},
        ReplyCase{"otherEntrysAnswer", 1, u"снег", false},
        ReplyCase{"eightToNine", 9, u"топливо", false},
        ReplyCase{"nineToEight", 8, u"бензин", false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// An unknown entry is an error and not a wrong reply, even when the text answers some other entry,
// as бензин does entry 9.
TEST(CheckAnswer, unknownEntryIsAnError)
{
    EXPECT_THROW(CheckAnswer(0, u"плавление"), std::out_of_range);
    EXPECT_THROW(CheckAnswer(10, u"бензин"), std::out_of_range);
}

// First cells and words are written out again here and not read from EntryTable, so a slip in the
// table shows up as a difference.
struct RevealCase {
    int entry;
    int firstCell;
    std::u16string word;
    friend void PrintTo(const RevealCase& c, std::ostream* out) { *out << "entry " << c.entry; }
};

class RevealEachEntry : public testing::TestWithParam<RevealCase> {};

TEST_P(RevealEachEntry, hidesTheButtonOnceThenWritesTheRowLeftToRight)
{
    const RevealCase& c = GetParam();
    RecordingView view;
    Reveal(c.entry, view);

    // For entry 5 this becomes hide 5, then set 39 to 42 with one letter of СНЕГ each.
    std::vector<RecordingView::Call> expected{{"hide", c.entry, {}}};
    for (std::size_t k = 0; k < c.word.size(); ++k)
        expected.push_back({"set", c.firstCell + static_cast<int>(k), c.word.substr(k, 1)});
    EXPECT_EQ(view.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllEntries, RevealEachEntry,
    testing::Values(RevealCase{1, 0, u"ПЛАВЛЕНИЕ"}, RevealCase{2, 9, u"ЭНЕРГИЯ"}, RevealCase{3, 16, u"ОТВЕРДЕВАНИЕ"},
                    RevealCase{4, 28, u"КОНДЕНСАЦИЯ"}, RevealCase{5, 39, u"СНЕГ"}, RevealCase{6, 43, u"ИСПАРЕНИЕ"},
                    RevealCase{7, 61, u"КИПЕНИЕ"}, RevealCase{8, 68, u"ТОПЛИВО"}, RevealCase{9, 75, u"БЕНЗИН"}),
    [](const testing::TestParamInfo<RevealCase>& info) { return "entry" + std::to_string(info.param.entry); });

TEST(Reveal, stopsAtTheFailingViewOperation)
{
    RecordingView view;
    // Entry 5 fills cells 39 to 42, so the third letter fails. Reveal undoes nothing: the button
    // stays hidden and the first two letters stay written.
    view.failAtCell = 41;
    EXPECT_THROW(Reveal(5, view), std::runtime_error);
    const std::vector<RecordingView::Call> expected{
        {"hide", 5, {}}, {"set", 39, u"С"}, {"set", 40, u"Н"}};
    EXPECT_EQ(view.calls, expected);
}

// Holds because Reveal looks the entry up before it hides the button; in the other order a hide
// would be recorded before the exception.
TEST(Reveal, unknownEntryTouchesNothing)
{
    RecordingView view;
    EXPECT_THROW(Reveal(10, view), std::out_of_range);
    EXPECT_TRUE(view.calls.empty());
}

TEST(TryAnswer, revealsOnlyOnAMatch)
{
    // One view serves all three wrong replies, since none of them may leave a call behind. The
    // last is the answer to entry 8, whose clue reads the same as that of entry 9.
    RecordingView wrong;
    EXPECT_FALSE(TryAnswer(5, u"Снег", wrong));
    EXPECT_FALSE(TryAnswer(5, u"", wrong));
    EXPECT_FALSE(TryAnswer(9, u"топливо", wrong));
    EXPECT_TRUE(wrong.calls.empty());

    RecordingView right;
    EXPECT_TRUE(TryAnswer(5, u"снег", right));
    const std::vector<RecordingView::Call> expected{
        {"hide", 5, {}}, {"set", 39, u"С"}, {"set", 40, u"Н"}, {"set", 41, u"Е"}, {"set", 42, u"Г"}};
    EXPECT_EQ(right.calls, expected);
}

}  // namespace
