/*
 * Drives Game through a window that records each request in order and keeps just enough state, the
 * hidden buttons and the focus, to answer Game's questions. A test builds the calls it expects
 * from Asked and Revealed, joins them with the focus moves and announcements, and compares the
 * whole list, so a missing, extra or misplaced call fails. Queuing a reply before the press makes
 * the dialog wait, and one click runs to its end. With none queued, the test itself must call
 * OnInputBoxClosed and then OnInputBoxGone, and may act in between.
 */
#include "game.h"

#include "puzzle.h"
#include "spoken.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace puzzle;

// A window that records, in order, what the game asks of it. Its dialog waits for
// the reply, as the desktop's does, where `replies` holds one; else it answers
// later, as the browser's does.
class RecordingWindow : public GameView {
public:
    // What `number` and `text` hold depends on the operation: an entry for a button, a cell for a
    // letter, and for "ask" the length of the title.
    struct Call {
        std::string operation;
        int number = 0;
        std::u16string text;
        friend bool operator==(const Call&, const Call&) = default;
        // A char stream cannot print UTF-16 text, so a failed comparison shows its length instead.
        friend void PrintTo(const Call& call, std::ostream* out)
        {
            *out << call.operation << "(" << call.number << ", " << call.text.size() << " units)";
        }
    };

    std::optional<std::u16string> ShowInputBox(std::u16string_view prompt, std::u16string_view title,
                                                std::u16string_view spokenName) override
    {
        if (failToAsk)
            throw std::runtime_error("the dialog did not open");
        // The title's length goes in as the number, so the 0 in Asked also checks that the title
        // is empty.
        calls.push_back(Call{"ask", static_cast<int>(title.size()), std::u16string(prompt)});
        calls.push_back(Call{"name", 0, std::u16string(spokenName)});
        // Where the dialog is modal, the focus is in it.
        focused.reset();
        // The focus stays nowhere here, as a dialog that answers later is still open when the
        // click returns.
        if (replies.empty())
            return std::nullopt;
        std::u16string reply = replies.front();
        replies.pop_front();
        // A dialog that waits gives the focus back to its opener as it closes.
        focused = opener;
        return reply;
    }
    void HideClueButton(int entry) override
    {
        calls.push_back({"hide", entry, {}});
        hidden.insert(entry);
        // A focused control that goes leaves the focus nowhere.
        if (focused == ButtonControl(entry))
            focused.reset();
    }
    void SetCellText(int cell, std::u16string_view text) override
    {
        calls.push_back({"set", cell, std::u16string(text)});
    }
    bool ClueButtonShown(int entry) const override { return hidden.count(entry) == 0; }
    std::optional<Control> FocusedControl() const override { return focused; }
    void FocusControl(Control control) override
    {
        calls.push_back({control.isButton ? "focus button" : "focus cell", control.number, {}});
        focused = control;
    }
    void Announce(std::u16string_view text) override { calls.push_back({"say", 0, std::u16string(text)}); }

    // Where the focus is as the player presses button `entry`.
    void Press(Game& game, int entry)
    {
        // Sets the opener too, so that a waiting dialog can hand the focus back to the pressed
        // button.
        focused = opener = ButtonControl(entry);
        game.OnClueButtonClick(entry);
    }

    std::vector<Call> calls;
    std::deque<std::u16string> replies;
    std::set<int> hidden;
    std::optional<Control> focused;
    std::optional<Control> opener;
    bool failToAsk = false;
};

using Call = RecordingWindow::Call;

std::vector<Call> Asked(int entry)
{
    // Adding the entry to u'0' gives its digit, which works because entries have a single digit.
    return {{"ask", 0, std::u16string(Entry(entry).clue)}, {"name", 0, u"Вопрос " + std::u16string(1, char16_t(u'0' + entry))}};
}

std::vector<Call> Revealed(int entry)
{
    const ClueEntry& clue = Entry(entry);
    std::vector<Call> calls{{"hide", entry, {}}};
    // One call for each cell, left to right, after the button is hidden: a word of four letters
    // makes five calls in all.
    for (int k = 0; k < clue.length; ++k)
        calls.push_back({"set", clue.firstCell + k, std::u16string(clue.letters.substr(static_cast<std::size_t>(k), 1))});
    return calls;
}

std::vector<Call> Joined(std::initializer_list<std::vector<Call>> parts)
{
    std::vector<Call> joined;
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

struct ReplyCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int entry;
    std::u16string reply;
    std::vector<Call> expected;
    friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class OneReply : public testing::TestWithParam<ReplyCase> {};

// A dialog that waits: the whole click, from the press to what is said.
TEST_P(OneReply, asksChecksRevealsMovesTheFocusAndSaysInThatOrder)
{
    const ReplyCase& c = GetParam();
    RecordingWindow window;
    Game game(window);
    // Queued before the press; otherwise the dialog would answer later and the click would end
    // with the entry still asked.
    window.replies.push_back(c.reply);
    window.Press(game, c.entry);
    EXPECT_EQ(window.calls, c.expected);
    EXPECT_EQ(game.LatestAnswer(), c.reply);
    EXPECT_EQ(game.AskedEntry(), 0);
}

// For "right", the dialog returns the focus to button 5, hiding that button loses it, and Game
// then finds no focus and moves it to button 6. After entry 9 the tab order wraps, so button 1 is
// next. "wrong" differs from the answer only in its capital letter, so the comparison must respect
// case.
INSTANTIATE_TEST_SUITE_P(
    Replies, OneReply,
    testing::Values(
        ReplyCase{"right", 5, u"снег",
                  Joined({Asked(5), Revealed(5), {{"focus button", 6, {}}, {"say", 0, u"Слово 5 разгадано: СНЕГ"}}})},
        ReplyCase{"rightToTheLastButton", 9, u"бензин",
                  Joined({Asked(9), Revealed(9), {{"focus button", 1, {}}, {"say", 0, u"Слово 9 разгадано: БЕНЗИН"}}})},
        // The focus is back on the button by itself: nothing to move.
        ReplyCase{"wrong", 5, u"Снег", Asked(5)},
        ReplyCase{"cancelled", 2, u"", Asked(2)},
        ReplyCase{"anotherEntrysAnswer", 9, u"топливо", Asked(9)}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(Game, eachClickReplacesTheAnswerWholeAndAsksAfresh)
{
    RecordingWindow window;
    Game game(window);
    // The second reply is a cancel: its empty text must replace the first answer rather than leave
    // it standing.
    window.replies = {u"вода", u""};
    window.Press(game, 5);
    EXPECT_EQ(game.LatestAnswer(), u"вода");
    window.Press(game, 1);
    EXPECT_EQ(game.LatestAnswer(), u"");
    EXPECT_EQ(window.calls, Joined({Asked(5), Asked(1)}));
}

TEST(Game, everyClueSolvedLeavesTheFocusOutsideTheLastWord)
{
    RecordingWindow window;
    Game game(window);
    for (const ClueEntry& clue : EntryTable) {
        window.replies.push_back(std::u16string(clue.answer));
        window.Press(game, clue.number);
        // Stops the test before end()[-2] could reach outside the list.
        ASSERT_GE(window.calls.size(), 2u);
        // After entries 1 to 8 the next button is still shown. After 9 none is, so the search
        // wraps past the hidden button 1 to cell 0, the first control outside the last word.
        const Call expected = clue.number < EntryCount ? Call{"focus button", clue.number + 1, {}}
                                                       : Call{"focus cell", 0, {}};
        EXPECT_EQ(window.calls.end()[-2], expected);
        EXPECT_EQ(window.calls.back(), (Call{"say", 0, SolvedMessage(clue.number)}));
    }
    EXPECT_EQ(window.hidden.size(), static_cast<std::size_t>(EntryCount));
}

// A dialog that answers later, as the browser's does.
class LaterReply : public testing::Test {
protected:
    // Must stand before `game`, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    RecordingWindow window;
    Game game{window};
};

TEST_F(LaterReply, revealsAtTheReplyAndSaysTheWordOnceTheDialogHasGone)
{
    window.Press(game, 5);
    EXPECT_EQ(game.AskedEntry(), 5);
    game.OnInputBoxClosed(u"снег");
    // The letters are already written, but the focus move and the announcement wait for
    // OnInputBoxGone.
    EXPECT_EQ(window.calls, Joined({Asked(5), Revealed(5)}));
    game.OnInputBoxGone();
    EXPECT_EQ(window.calls,
              Joined({Asked(5), Revealed(5), {{"focus button", 6, {}}, {"say", 0, u"Слово 5 разгадано: СНЕГ"}}}));
    // Said once: a second notice of the dialog's going says nothing more.
    game.OnInputBoxGone();
    EXPECT_EQ(window.calls.size(), Asked(5).size() + Revealed(5).size() + 2);
}

TEST_F(LaterReply, aWrongReplyGivesTheFocusBackToTheButton)
{
    window.Press(game, 3);
    game.OnInputBoxClosed(u"твердение");
    game.OnInputBoxGone();
    // Unlike the waiting dialog, this one does not give the focus back, so Game finds none and has
    // to focus button 3 itself.
    EXPECT_EQ(window.calls, Joined({Asked(3), {{"focus button", 3, {}}}}));
}

TEST_F(LaterReply, aPressWhileTheDialogIsOpenAsksNothing)
{
    window.Press(game, 3);
    // Called directly, not through Press, which would move the window's recorded focus out of the
    // open dialog.
    game.OnClueButtonClick(4);
    game.OnClueButtonClick(3);
    EXPECT_EQ(window.calls, Asked(3));
    EXPECT_EQ(game.AskedEntry(), 3);
}

TEST_F(LaterReply, aReplyWithNoDialogOpenChangesNothing)
{
    // With no entry asked, the reply is dropped before it is stored or queued, so the notice that
    // follows has nothing to finish.
    game.OnInputBoxClosed(u"снег");
    game.OnInputBoxGone();
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(game.LatestAnswer(), u"");
}

TEST_F(LaterReply, theFocusStaysWhereThePlayerMovedItMeanwhile)
{
    window.Press(game, 5);
    game.OnInputBoxClosed(u"снег");
    // Cell 30 is neither the button that asked nor the next control, so Game takes it as the
    // player's choice. The word is still said.
    window.focused = CellControl(30);
    game.OnInputBoxGone();
    EXPECT_EQ(window.calls, Joined({Asked(5), Revealed(5), {{"say", 0, u"Слово 5 разгадано: СНЕГ"}}}));
    EXPECT_EQ(window.focused, CellControl(30));
}

TEST_F(LaterReply, aDialogOpenedBeforeTheWordIsSaidNeitherDropsItNorLosesItsFocus)
{
    window.Press(game, 5);
    game.OnInputBoxClosed(u"снег");
    window.Press(game, 6);
    // This ends the dialog of entry 5 while that of entry 6 is open: the focus move is skipped,
    // the announcement is not.
    game.OnInputBoxGone();
    EXPECT_EQ(window.calls, Joined({Asked(5), Revealed(5), Asked(6), {{"say", 0, u"Слово 5 разгадано: СНЕГ"}}}));
    EXPECT_EQ(game.AskedEntry(), 6);
}

TEST_F(LaterReply, twoClosesBeforeEitherIsGoneEachSayTheirWordInTurnAndTheLastMovesTheFocusFirst)
{
    window.Press(game, 5);
    game.OnInputBoxClosed(u"снег");
    window.Press(game, 6);
    game.OnInputBoxClosed(u"испарение");
    // Closes are taken oldest first. At this one entry 6 is still queued, so word 5 is said
    // without a focus move; the next call empties the queue and moves the focus to button 7 before
    // saying word 6.
    game.OnInputBoxGone();
    game.OnInputBoxGone();
    EXPECT_EQ(window.calls,
              Joined({Asked(5), Revealed(5), Asked(6), Revealed(6), {{"say", 0, u"Слово 5 разгадано: СНЕГ"}},
                      {{"focus button", 7, {}}, {"say", 0, u"Слово 6 разгадано: ИСПАРЕНИЕ"}}}));
}

TEST_F(LaterReply, aWrongReplyAfterASolveLeavesTheWordSaidAndTheFocusOnItsOwnButton)
{
    window.Press(game, 5);
    game.OnInputBoxClosed(u"снег");
    window.Press(game, 6);
    game.OnInputBoxClosed(u"вода");
    game.OnInputBoxGone();
    game.OnInputBoxGone();
    // Only the last close moves the focus, and as its reply was wrong, the target is its own
    // button 6, not the next clue.
    EXPECT_EQ(window.calls, Joined({Asked(5), Revealed(5), Asked(6), {{"say", 0, u"Слово 5 разгадано: СНЕГ"}},
                                    {{"focus button", 6, {}}}}));
}

TEST(Game, aDialogThatFailsToOpenLeavesTheButtonsWorking)
{
    RecordingWindow window;
    Game game(window);
    window.failToAsk = true;
    EXPECT_THROW(window.Press(game, 5), std::runtime_error);
    // The entry must be cleared when the dialog throws; left at 5, it would make Game ignore the
    // later presses as if a dialog were open.
    EXPECT_EQ(game.AskedEntry(), 0);
    window.failToAsk = false;
    window.replies.push_back(u"снег");
    window.Press(game, 5);
    EXPECT_EQ(window.hidden, std::set<int>{5});
}

TEST(Game, unknownEntryIsAnErrorAndAsksNothing)
{
    RecordingWindow window;
    Game game(window);
    // The entry is looked up before anything is asked, so the exception leaves no call behind.
    EXPECT_THROW(game.OnClueButtonClick(10), std::out_of_range);
    EXPECT_TRUE(window.calls.empty());
}

}  // namespace
