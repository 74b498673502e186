"""Finds the row of loglines.LINES that a line of a log matches.

Lines are matched as the bytes the log holds (only what is kept is decoded).
Most lines of a fleet's logs are one of a few dozen fixed texts, looked up
whole; the others are tried only against the rows that begin and end with the
same fixed words, and a row that is a fixed text around one path without an
expression at all."""
import re

from .loglines import LINES

_META = set(".^$*+?{}[]|()\\")
_QUANTIFIERS = set("*+?{")
_PREFIX_KEY = 6
_SUFFIX_KEY = 2


def _alternatives(pattern):
    """The pattern split at its top-level '|'."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(pattern):
        c = pattern[i]
        if c == "\\":
            i += 2
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "|" and depth == 0:
            parts.append(pattern[start:i])
            start = i + 1
        i += 1
    parts.append(pattern[start:])
    return parts


def _fixed_end(alternative):
    """The literal text the alternative must end with (escapes undone)."""
    text, i = [], len(alternative)
    while i > 0:
        c = alternative[i - 1]
        escaped = i >= 2 and alternative[i - 2] == "\\" and not (
            i >= 3 and alternative[i - 3] == "\\")
        if escaped and not c.isalnum():
            text.append(c)
            i -= 2
        elif escaped or c in _META:
            break
        else:
            text.append(c)
            i -= 1
    return "".join(reversed(text))


def _fixed_start(alternative):
    """The literal text the alternative must begin with, and whether it is all of it."""
    text, i = [], 0
    while i < len(alternative):
        c = alternative[i]
        if c == "\\":
            escaped = alternative[i + 1]
            if escaped.isalnum():
                break
            step, literal = 2, escaped
        elif c in _META:
            break
        else:
            step, literal = 1, c
        if alternative[i + step:i + step + 1] in _QUANTIFIERS and i + step < len(alternative):
            break
        text.append(literal)
        i += step
    return "".join(text), i == len(alternative)


def _literal_around_path(alternative):
    """(before, after) when the alternative is a fixed text, "(.*)", a fixed text."""
    at = alternative.find("(.*)")
    if at < 0:
        return None
    before, whole_before = _fixed_start(alternative[:at])
    after, whole_after = _fixed_start(alternative[at + 4:])
    if whole_before and whole_after:
        return before.encode("ascii"), after.encode("ascii")
    return None


class _Group:
    """Alternatives tried together: one expression, each alternative a group.
    A group of one "fixed text, path, fixed text" is matched without one."""

    def __init__(self, items):
        self.simple = _literal_around_path(items[0][1]) if len(items) == 1 else None
        if self.simple:
            self.row = items[0][0]
            self.least = len(self.simple[0]) + len(self.simple[1])
        parts, self.rows = [], {}
        index = 1
        for row, alternative in items:
            # A path is the first text in quotes: the shortest that lets the
            # rest match, found without backtracking over the whole line.
            parts.append("(%s)" % alternative.replace('"(.*)"', '"(.*?)"'))
            self.rows[index] = (row, index, re.compile(alternative).groups)
            index += 1 + re.compile(alternative).groups
        self.regex = re.compile("|".join(parts).encode("ascii"))

    def match(self, line):
        if self.simple:
            before, after = self.simple
            if len(line) >= self.least and line.startswith(before) and line.endswith(after):
                return self.row, (line[len(before):len(line) - len(after)],)
            return None
        m = self.regex.fullmatch(line)
        if m is None:
            return None
        row, index, groups = self.rows[m.lastindex]
        return row, m.groups()[index:index + groups]


class Classifier:
    """Matches lines against rows; rows marked `after` only where expected."""

    def __init__(self, rows=LINES):
        self.fixed = {}  # the whole line -> (row, ())
        # Alternatives by their first and last characters, by their first
        # alone (a fixed end too short), or by neither.
        ends, starts, anywhere, after = {}, {}, [], {}
        for row in rows:
            for alternative in _alternatives(row.pattern):
                prefix, whole = _fixed_start(alternative)
                end = _fixed_end(alternative).encode("ascii")
                if row.after:
                    after.setdefault(row.after, []).append((row, alternative))
                elif whole:
                    self.fixed[prefix.encode("ascii")] = (row, ())
                elif len(prefix) >= _PREFIX_KEY:
                    start = prefix[:_PREFIX_KEY].encode("ascii")
                    item = (end, _Group([(row, alternative)]))
                    if len(end) >= _SUFFIX_KEY:
                        ends.setdefault(start + end[-_SUFFIX_KEY:], []).append(item)
                    else:
                        starts.setdefault(start, []).append(item)
                else:
                    anywhere.append((row, alternative))

        def longest_end_first(items):
            return tuple(sorted(items, key=lambda item: -len(item[0])))

        self.by_ends = {key: longest_end_first(items) for key, items in ends.items()}
        self.by_start = {key: longest_end_first(items) for key, items in starts.items()}
        self.anywhere = _Group(anywhere)
        self.after = {key: _Group(items) for key, items in after.items()}
        self.known = dict(self.fixed)  # the fixed lines and lines matched before

    def match(self, line, expected=None):
        """(row, groups as bytes) of the line (bytes without its line end), or
        None when no row knows it there."""
        if expected is not None:
            found = self.after[expected].match(line)
            if found:
                return found
        hit = self.known.get(line)
        if hit is not None:
            return hit
        found = None
        start = line[:_PREFIX_KEY]
        for end, group in self.by_ends.get(start + line[-_SUFFIX_KEY:], ()):
            if line.endswith(end):
                found = group.match(line)
                if found:
                    break
        if found is None:
            for end, group in self.by_start.get(start, ()):
                if line.endswith(end):
                    found = group.match(line)
                    if found:
                        break
        if found is None:
            found = self.anywhere.match(line)
        # Counts and report lines recur from log to log; paths do not.
        if found and found[0].detail is None and len(line) < 120:
            if len(self.known) > 20000:
                self.known = dict(self.fixed)
            self.known[line] = found
        return found

    def known_anywhere(self, line):
        """Whether some row matches the text, wherever it stands (for tests of the table)."""
        data = line.encode("cp1252")
        return bool(self.match(data) or any(g.match(data) for g in self.after.values()))
