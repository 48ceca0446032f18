"""What a browser or Orca leaves out whatever the game does, each bound to the
line of Orca's own debug log that shows why: an exemption holds only where its
line is in the step's log, and one that is said where its line is, or ever when
it is steady, is stale and fails the test. Each table maps (browser or None for
every one, Orca's major version, the kind of step) to (the part left out, None
for all the step's words; the log's line, as a pattern; steady), or to a list of
such."""
import re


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


def left_out_in(table, browser_name, orca, kind):
    """The exemptions for a step of a kind: (part, line, steady)."""
    found = []
    for key in ((browser_name, orca, kind), (None, orca, kind)):
        entry = table.get(key, [])
        found += entry if isinstance(entry, list) else [entry]
    return found


def judge(table, browser_name, orca, steps, pieces):
    """Each step's words against what it had to say, and Orca's log (a piece a
    step) for what a browser or Orca left out; a list of failures. A step is
    (name, kind, expected, missing, said)."""
    failures = []
    for (step, kind, expected, missing, said), piece in zip(steps, pieces):
        left = set(missing)
        for part, line, steady in left_out_in(table, browser_name, orca, kind):
            parts = {part} if part else set(expected)
            shown = re.search(line, piece)
            if shown and parts <= set(missing):
                print("%s: %s with Orca %d leaves out %r; Orca's log: %s"
                      % (step, browser_name, orca, sorted(parts), piece[shown.start():].splitlines()[0].strip()))
                left -= parts
            elif not parts & set(missing) and (steady or shown):
                failures.append("%s: %s with Orca %d now says %r, once left out (%s): the exemption is stale"
                                % (step, browser_name, orca, sorted(parts), line))
        if left:
            failures.append("%s: Orca said %r, not %r, and its log tells no known cause" % (step, said, sorted(left)))
    return failures
