"""What a browser or Orca leaves out whatever the game does, each bound to the
line of Orca's own debug log that shows why: an exemption holds only where its
line is in the step's log, and one that is said (or shown) where its line is, or
ever when it is steady, is stale and fails the test. Each table maps (browser or
None for every one, Orca's major version, the kind of step) to (the part left
out, None for all the step's words; the log's line, as a pattern; steady), or to
a list of such. An exemption holds for speech alone, or, with a fourth member, for
the outputs it names: what Orca says, what it shows on a braille display."""
import re

SPEECH, BRAILLE = "speech", "braille"
# A braille part: the typed word's line has its cursor right after the word.
CURSOR = "cursor"
# Orca's time for a message on a braille display (settings.brailleFlashTime, in
# Orca 43 and 48 alike): a flashed message stays this long, or until a key.
FLASH_TIME = 5.0


def spaced(text):
    """A text as Orca's speech compares: each browser spaces the clue's own blanks
    its own way (WebKit trims them)."""
    return " ".join(text.split())


def echoed(said):
    """The letters that utterances echo as keys (Orca 48: "KEY э")."""
    return {text.split()[-1] for text in said if re.fullmatch(r"(KEY |CHAR )?\w", text)}


def missing_from(said, expected, word=""):
    """The expected parts that no utterance holds; "letters", each letter of the
    word typed, echoed."""
    missing = [part for part in expected if part != "letters" and not any(part in text for text in said)]
    if "letters" in expected and not set(word) <= echoed(said):
        missing.append("letters")
    return missing


def kept(text):
    """A braille part: `text` shown as Orca shows a message, and left on the
    display until the next key or for Orca's flash time, whatever the focus
    does meanwhile."""
    return "kept: " + text


def field(label, text=""):
    """A braille part: a field as Orca shows it, its label (or its prompt), what it
    holds, and Orca's mark for its end."""
    return spaced("%s %s $l" % (label, text))


def missing_from_braille(display, expected, word=""):
    """The expected parts that no line of the step's braille display holds
    (session.braille_by_step); CURSOR, the cursor after the typed word on the
    last line that holds it; kept(text), text shown and then replaced too soon
    (where it never shows, its own part is what is missing)."""
    lines = [line._replace(text=spaced(line.text)) for line in display.lines]
    missing = []
    for part in expected:
        if part == CURSOR:
            typed = [line for line in lines if word in line.text]
            if typed and not typed[-1].visible[:max(typed[-1].cursor - 1, 0)].endswith(word):
                missing.append(part)
        elif part.startswith(kept("")):
            text = spaced(part[len(kept("")):])
            shown = [i for i, line in enumerate(lines) if text in line.text]
            if shown and replaced_too_soon(lines[shown[-1]:]):
                missing.append(part)
        elif not any(spaced(part) in line.text for line in lines):
            missing.append(part)
    return missing


def replaced_too_soon(lines):
    """Whether another line takes the first one's place on the display before
    Orca's flash time is up (a step's lines end where its next key is pressed)."""
    first = lines[0]
    return any(line.text != first.text and line.at - first.at < FLASH_TIME - 0.1 for line in lines[1:])


def lines_shown(display):
    """The texts of a step's braille lines in turn, each once where Orca wrote the
    same line again."""
    texts = []
    for line in display.lines:
        if not texts or texts[-1] != line.text:
            texts.append(line.text)
    return texts


def kept_for(display, text):
    """How long the last line holding `text` stayed on the display, in seconds:
    until another took its place or the step's next key; None where none shows."""
    lines = display.lines
    shown = [i for i, line in enumerate(lines) if text in spaced(line.text)]
    if not shown:
        return None
    first = lines[shown[-1]]
    after = [line.at for line in lines[shown[-1] + 1:] if line.text != first.text]
    end = after[0] if after else display.until
    return None if end is None else end - first.at


def braille_steps(rows):
    """Each step's braille lines against what the step must show, printed as they
    came, and how long each kept part stayed; rows of (step, kind, keys, the
    parts, the step's Display), as judge takes them for BRAILLE."""
    judged = []
    for step, kind, keys, parts, display in rows:
        word = next((text for key, text in keys if key == "type"), "")
        lines = lines_shown(display)
        print("%s, in braille: %s" % (step, " | ".join(lines)))
        for part in parts:
            if part.startswith(kept("")):
                stayed = kept_for(display, part[len(kept("")):])
                print("%s: %r stayed on the braille display for %s s, until the next key"
                      % (step, part[len(kept("")):], "%.1f" % stayed if stayed is not None else "no"))
        judged.append((step, kind, parts, missing_from_braille(display, parts, word), lines))
    return judged


def left_out_in(table, browser_name, orca, kind, output=SPEECH):
    """The exemptions for a step of a kind that hold for an output: (part, line,
    steady)."""
    found = []
    for key in ((browser_name, orca, kind), (None, orca, kind)):
        entry = table.get(key, [])
        for part, line, steady, *outputs in entry if isinstance(entry, list) else [entry]:
            if output in (outputs[0] if outputs else (SPEECH,)):
                found.append((part, line, steady))
    return found


def judge(table, browser_name, orca, steps, pieces, output=SPEECH):
    """Each step's words against what it had to say (or show), and Orca's log (a
    piece a step) for what a browser or Orca left out; a list of failures. A step
    is (name, kind, expected, missing, said)."""
    failures = []
    verb = "said" if output == SPEECH else "showed"
    for (step, kind, expected, missing, said), piece in zip(steps, pieces):
        left = set(missing)
        for part, line, steady in left_out_in(table, browser_name, orca, kind, output):
            parts = {part} if part else set(expected)
            shown = re.search(line, piece)
            if shown and parts <= set(missing):
                print("%s: %s with Orca %d leaves out %r in %s; Orca's log: %s"
                      % (step, browser_name, orca, sorted(parts), output,
                         piece[shown.start():].splitlines()[0].strip()))
                left -= parts
            elif not parts & set(missing) and (steady or shown):
                failures.append("%s: %s with Orca %d now %s %r, once left out (%s): the exemption is stale"
                                % (step, browser_name, orca, verb, sorted(parts), line))
        if left:
            failures.append("%s: Orca %s %r, not %r, and its log tells no known cause"
                            % (step, verb, said, sorted(left)))
    return failures
