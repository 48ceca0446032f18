#include "form1.h"

#include "controls.h"
#include "layout.h"
#include "spoken.h"

#include <emscripten/bind.h>

#include <string>

using emscripten::val;

namespace {

// The page's one window, which its events reach through the functions bound below.
Form1* pageWindow = nullptr;

val Text(std::u16string_view text)
{
    return val(std::u16string(text));
}

// The desktop's pixels, in the page's text size (see zorivek.css): a pixel each
// at the browser's default size, more where the text is larger.
std::string Scaled(int pixels)
{
    return "calc(" + std::to_string(pixels) + "rem / 16)";
}

// A handler for a page's event, bound to the window's own arguments: `name` is one
// of the functions bound below, and the event comes after `arguments`.
template <typename... Arguments>
val Handler(const char* name, Arguments... arguments)
{
    return val::module_property(name).call<val>("bind", val::null(), arguments...);
}

void Listen(const val& target, const char* event, const val& handler)
{
    target.call<void>("addEventListener", val(event), handler);
}

val Element(const val& document, const char* tag, const char* id)
{
    val element = document.call<val>("createElement", val(tag));
    if (id)
        element.set("id", val(id));
    return element;
}

// The page's live region, where a solved word is said.
val Notice(const val& document)
{
    val notice = Element(document, "div", "notice");
    notice.set("className", val("notice"));
    notice.call<void>("setAttribute", val("role"), val("status"));
    return notice;
}

void Place(const val& control, const puzzle::Rect& place)
{
    val style = control["style"];
    style.set("left", Scaled(place.left));
    style.set("top", Scaled(place.top));
}

void OnClick(int entry, val)
{
    pageWindow->OnClueButtonClick(entry);
}

void OnReply(bool confirmed, val)
{
    pageWindow->OnInputBoxClosed(confirmed);
}

// Return is OK, as on the desktop; not while an input method is still composing.
void OnFieldKey(val event)
{
    if (event["key"].as<std::string>() == "Enter" && !event["isComposing"].as<bool>()) {
        event.call<void>("preventDefault");
        pageWindow->OnInputBoxClosed(true);
    }
}

// Escape, which a dialog shown without showModal() takes no cancel event for:
// Cancel, whatever the field holds; and Tab in the moment before the page behind
// is inert, which would take the focus out to it.
void OnDialogKey(val event)
{
    const std::string key = event["key"].as<std::string>();
    if (key == "Escape" && !event["isComposing"].as<bool>()) {
        event.call<void>("preventDefault");
        pageWindow->OnInputBoxClosed(false);
    } else if (key == "Tab" && !val::global("document").call<val>("getElementById", val("Form1"))["inert"].as<bool>())
        event.call<void>("preventDefault");
}

void OnInputBoxShown(int entry)
{
    pageWindow->OnInputBoxShown(entry);
}

// Once the browser has drawn the frame that shows the dialog, and has told
// screen readers of its focus.
void OnFrameShown(int entry, val)
{
    val::global("setTimeout").call<void>("call", val::global(), Handler("OnInputBoxShown", entry), 0);
}

// While the dialog is open every press lands on it: one on the page behind on
// its cover, which would take the focus from the field, as would a press on the
// dialog beside its controls: the keys stay where they were.
void OnPressOutside(val event)
{
    if (!event["target"].call<bool>("matches", val("input, button")))
        event.call<void>("preventDefault");
}

void OnInputBoxGone()
{
    pageWindow->OnInputBoxGone();
}

// The next frame after a solved word was given, before the browser draws it: the
// word is shown once that frame is out, and with it what the page did before.
void OnNoticeFrame(val text, val)
{
    val::global("setTimeout").call<void>("call", val::global(), Handler("OnNoticeDue", text), 0);
}

void OnNoticeDue(val text)
{
    pageWindow->ShowNotice(text.as<std::u16string>());
}

void OnNoOfflineCopy(val why)
{
    val::global("console").call<void>("warn", val("no offline copy:"), why);
}

}  // namespace

EMSCRIPTEN_BINDINGS(zorivek)
{
    emscripten::function("OnClick", &OnClick);
    emscripten::function("OnReply", &OnReply);
    emscripten::function("OnFieldKey", &OnFieldKey);
    emscripten::function("OnDialogKey", &OnDialogKey);
    emscripten::function("OnInputBoxShown", &OnInputBoxShown);
    emscripten::function("OnFrameShown", &OnFrameShown);
    emscripten::function("OnPressOutside", &OnPressOutside);
    emscripten::function("OnInputBoxGone", &OnInputBoxGone);
    emscripten::function("OnNoticeFrame", &OnNoticeFrame);
    emscripten::function("OnNoticeDue", &OnNoticeDue);
    emscripten::function("OnNoOfflineCopy", &OnNoOfflineCopy);
}

Form1::Form1(val page)
    : document(val::global("document")), window(Element(document, "div", "Form1")), inputBox(val::null()),
      inputTitle(val::null()), inputPrompt(val::null()), inputField(val::null()), inputNotice(val::null()),
      notice(val::null())
{
    pageWindow = this;
    window.set("className", val("window"));
    // The order of the page is the order of Tab.
    for (const puzzle::Control& control : puzzle::TabOrder)
        control.isButton ? CreateClueButton(control.number) : CreateCell(control.number);
    StackControls();
    for (const auto& initial : puzzle::InitialLetters)
        SetCellText(initial.cell, std::u16string_view(&initial.letter, 1));

    notice = Notice(document);
    CreateInputBox();

    // Shown whole, at once: the first frame already holds the grid.
    page.call<void>("append", window, notice, Worksheet());
    Command[0].call<void>("focus");
}

void Form1::CreateCell(int cell)
{
    val edit = Element(document, "input", ("Text1_" + std::to_string(cell)).c_str());
    edit.set("type", val("text"));
    edit.set("className", val(cell == 0 ? "cell first" : "cell"));
    // A cell takes what is typed as it stands: no suggestions, no corrections.
    edit.set("autocomplete", val("off"));
    edit.set("spellcheck", false);
    edit.call<void>("setAttribute", val("autocapitalize"), val("off"));
    edit.call<void>("setAttribute", val("autocorrect"), val("off"));
    edit.call<void>("setAttribute", val("aria-label"), Text(puzzle::SpokenCellName(cell, true)));
    Place(edit, puzzle::CellRect(cell));
    window.call<void>("append", edit);
    Text1.push_back(edit);
}

void Form1::CreateClueButton(int entry)
{
    const puzzle::ClueEntry& clue = puzzle::Entry(entry);
    const std::string name(clue.button);
    val button = Element(document, "button", name.c_str());
    button.set("type", val("button"));
    button.set("className", val(entry == 2 ? "clue bold" : "clue"));
    button.set("textContent", std::to_string(entry));
    button.call<void>("setAttribute", val("aria-label"), Text(puzzle::SpokenClueName(entry)));
    // The clue, as the button's description: read on the button, never shown.
    val description = Element(document, "span", (name + "_clue").c_str());
    description.set("hidden", true);
    description.set("textContent", Text(clue.clue));
    button.call<void>("setAttribute", val("aria-describedby"), val(name + "_clue"));
    // It opens a dialog, as screen readers then say; and Orca stays in focus mode
    // on it, as on the cells, so that where Orca moves into the dialog's field
    // without a word (Chromium tells of the field's caret before its focus, and
    // Orca 48 may take the caret first), the letters typed still reach the field,
    // not Orca's browse-mode commands.
    button.call<void>("setAttribute", val("aria-haspopup"), val("dialog"));
    Place(button, puzzle::ClueButtonRect(entry));
    Listen(button, "click", Handler("OnClick", entry));
    window.call<void>("append", button, description);
    Command.push_back(button);
}

// What the page prints for a lesson, under the grid as it stands: the nine clues
// as their dialogs ask them. Shown in print alone (print.css): on screen a screen
// reader hears each clue on its button.
val Form1::Worksheet() const
{
    val clues = Element(document, "div", "Worksheet");
    clues.set("className", val("worksheet"));
    clues.set("hidden", true);
    for (const puzzle::ClueEntry& clue : puzzle::EntryTable) {
        val line = Element(document, "p", nullptr);
        line.set("textContent", Text(clue.clue));
        clues.call<void>("append", line);
    }
    return clues;
}

// Each button above the cell it covers, whatever the page's order.
void Form1::StackControls()
{
    int level = 0;
    for (const puzzle::Control& control : puzzle::StackingOrder)
        ControlElement(control)["style"].set("zIndex", ++level);
}

const val& Form1::ControlElement(puzzle::Control control) const
{
    return control.isButton ? Command[static_cast<std::size_t>(control.number - 1)]
                            : Text1[static_cast<std::size_t>(control.number)];
}

void Form1::CreateInputBox()
{
    inputBox = Element(document, "dialog", "InputBox");
    inputTitle = Element(document, "h2", "InputBoxTitle");
    inputPrompt = Element(document, "p", "InputBoxPrompt");
    inputField = Element(document, "input", "InputBoxField");
    inputField.set("type", val("text"));
    // Never a list of earlier replies under the field, which would give away the
    // answers found already and take the first Escape; no capital put first by a
    // phone's keyboard, which the exact check would refuse.
    inputField.set("autocomplete", val("off"));
    inputField.set("spellcheck", false);
    inputField.call<void>("setAttribute", val("autocapitalize"), val("none"));
    inputField.call<void>("setAttribute", val("autocorrect"), val("off"));
    inputField.call<void>("setAttribute", val("aria-labelledby"), val("InputBoxPrompt"));
    inputBox.call<void>("setAttribute", val("aria-describedby"), val("InputBoxPrompt"));
    inputBox.call<void>("setAttribute", val("aria-modal"), val("true"));
    val buttons = Element(document, "div", nullptr);
    buttons.set("className", val("buttons"));
    val ok = Element(document, "button", "InputBoxOK");
    ok.set("type", val("button"));
    ok.set("textContent", val("OK"));
    val cancel = Element(document, "button", "InputBoxCancel");
    cancel.set("type", val("button"));
    cancel.set("textContent", Text(u"Отмена"));
    buttons.call<void>("append", ok, cancel);
    // The title joins them only where there is one: SetInputBoxTitle.
    inputNotice = Element(document, "div", "InputBoxNotice");
    inputNotice.set("className", val("notice"));
    inputNotice.call<void>("setAttribute", val("role"), val("status"));
    inputBox.call<void>("append", inputPrompt, inputField, buttons, inputNotice);
    Listen(ok, "click", Handler("OnReply", true));
    Listen(cancel, "click", Handler("OnReply", false));
    Listen(inputField, "keydown", Handler("OnFieldKey"));
    Listen(inputBox, "keydown", Handler("OnDialogKey"));
    Listen(inputBox, "mousedown", Handler("OnPressOutside"));
}

// A heading with nothing in it would still be offered to a screen reader.
void Form1::SetInputBoxTitle(std::u16string_view title)
{
    inputTitle.set("textContent", Text(title));
    if (title.empty())
        inputTitle.call<void>("remove");
    else
        inputBox.call<void>("prepend", inputTitle);
}

void Form1::HideClueButton(int entry)
{
    Command[static_cast<std::size_t>(puzzle::Entry(entry).number - 1)].set("hidden", true);
    const int cell = puzzle::Entry(entry).firstCell;
    Text1[static_cast<std::size_t>(cell)].call<void>("setAttribute", val("aria-label"),
                                                     Text(puzzle::SpokenCellName(cell, false)));
}

void Form1::SetCellText(int cell, std::u16string_view text)
{
    Text1[static_cast<std::size_t>(puzzle::CheckedCell(cell))].set("value", Text(text));
}

bool Form1::ClueButtonShown(int entry) const
{
    return !Command[static_cast<std::size_t>(puzzle::Entry(entry).number - 1)]["hidden"].as<bool>();
}

std::optional<puzzle::Control> Form1::FocusedControl() const
{
    const val focused = document["activeElement"];
    for (const puzzle::Control& control : puzzle::TabOrder)
        if (focused.strictlyEquals(ControlElement(control)))
            return control;
    return std::nullopt;
}

void Form1::FocusControl(puzzle::Control control)
{
    ControlElement(control).call<void>("focus");
}

void Form1::Announce(std::u16string_view text)
{
    // A frame after the focus has moved: a browser hands screen readers each
    // frame's changes together, in an order of its own, and Orca presents a live
    // region's text a tenth of a second after it comes; where the focus came
    // later, it would take the word's place on a braille display at once.
    val::global("requestAnimationFrame").call<void>("call", val::global(), Handler("OnNoticeFrame", Text(text)));
}

void Form1::ShowNotice(std::u16string_view text)
{
    // Behind a dialog opened since, which screen readers no longer see past, the
    // word is said in the dialog.
    (game.AskedEntry() == 0 ? notice : inputNotice).set("textContent", Text(text));
}

void Form1::OnClueButtonClick(int entry)
{
    game.OnClueButtonClick(entry);
}

std::optional<std::u16string> Form1::ShowInputBox(std::u16string_view prompt, std::u16string_view title,
                                                   std::u16string_view spokenName)
{
    SetInputBoxTitle(title);
    inputPrompt.set("textContent", Text(prompt));
    inputBox.call<void>("setAttribute", val("aria-label"), Text(spokenName));
    inputField.set("value", val(""));
    // Said once: Chromium rebuilds the page behind a closing dialog and would
    // read out again whatever the live region still held. A new one in its
    // place, not the old one emptied: Chromium tells first of what leaves the
    // page, then of the field's caret, and of its focus last, and Orca 48, idle
    // as the caret came, took the caret first and moved into the field without
    // a word (one opening in twelve on two cores). Busy with the region gone,
    // it mostly has the focus in its queue by then, and takes that first (one
    // in fifty): rarer, not never.
    val fresh = Notice(document);
    notice.call<void>("replaceWith", fresh);
    notice = fresh;
    inputNotice.set("textContent", val(""));
    // Nothing for the dialog to give the focus back to as it closes: the focus
    // comes back only once the dialog is gone (OnInputBoxGone).
    const val opener = document["activeElement"];
    if (!opener.isNull())
        opener.call<void>("blur");
    // In the page only while open, see OnInputBoxClosed. Shown, and its field
    // focused, within the player's press or tap, so that a phone opens its
    // keyboard.
    document["body"].call<void>("append", inputBox);
    inputBox.call<void>("show");
    inputField.call<void>("focus");
    // Not showModal(), and the page behind inert only after the next frame
    // (OnInputBoxShown): Firefox takes the page behind a modal or inert dialog
    // out of what screen readers see, and where that reaches Orca before the
    // focus does, Orca, whose place was there, moves into the field silently and
    // stays in browse mode, where the letters typed are its commands; and
    // showModal() a moment later rebuilds the dialog's own accessibles, whose
    // focus Orca then hears for an object already gone. Until the page behind is
    // inert, the dialog's cover (zorivek.css) takes every press on it, and
    // OnDialogKey keeps Tab in the dialog.
    val::global("requestAnimationFrame").call<void>("call", val::global(),
                                                    Handler("OnFrameShown", game.AskedEntry()));
    return std::nullopt;
}

void Form1::OnInputBoxShown(int entry)
{
    if (game.AskedEntry() == entry)
        window.set("inert", true);
}

void Form1::OnInputBoxClosed(bool confirmed)
{
    if (game.AskedEntry() == 0)
        return;
    const std::u16string reply = confirmed ? inputField["value"].as<std::u16string>() : std::u16string();
    inputField.set("value", val(""));
    inputBox.call<void>("close");
    // Out of the page, not only hidden, so that Orca in Chromium learns that the
    // field it was in is gone, and speaks the control that takes the focus next.
    inputBox.call<void>("remove");
    window.set("inert", false);
    // The live region put in anew: Orca 43 in Chromium, whose place was the field
    // just gone, takes it for its place, and then speaks the focus coming back;
    // with no new place there, it moves to the focus without a word.
    window["parentNode"].call<void>("append", notice);
    game.OnInputBoxClosed(reply);
    // The focus and the word said a moment later, in a task of their own, one for
    // each close: a browser puts the page behind a closing dialog back into what
    // screen readers see first (Firefox would miss the live region's text
    // otherwise), and the word's letters are written while no cell has the focus,
    // never read as keys. A third of a second: Orca 48 passes over a status's
    // text that comes within 0.1 s of other text changes (the page coming back,
    // the letters written), and Orca 43 in Chromium, still busy with the page,
    // would miss the focus coming back to the same button.
    val::global("setTimeout").call<void>("call", val::global(), Handler("OnInputBoxGone"), 300);
}

void Form1::OnInputBoxGone()
{
    game.OnInputBoxGone();
}
