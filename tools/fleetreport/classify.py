"""Finds the row of loglines.LINES that a line of a log matches.

Most lines of a fleet's logs are one of a few dozen fixed texts, and the rest
begin and end with fixed words; so a row is only tried on a line that begins
with the row's fixed beginning and ends with its fixed end."""
import re

from .loglines import LINES

_META = set(".^$*+?{}[]|()\\")
_QUANTIFIERS = set("*+?{")
_PREFIX_KEY = 6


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


def _tokens(alternative):
    """(literal text or None, source) for each atom of an alternative without '|'."""
    tokens, i = [], 0
    while i < len(alternative):
        c = alternative[i]
        if c == "\\":
            escaped = alternative[i + 1]
            literal = None if escaped.isalnum() else escaped
            tokens.append([literal, alternative[i:i + 2]])
            i += 2
        elif c in _QUANTIFIERS and tokens:
            tokens[-1][0] = None
            i += 1
        elif c in _META:
            tokens.append([None, c])
            i += 1
        else:
            tokens.append([c, c])
            i += 1
    return tokens


def _fixed_ends(alternative):
    tokens = _tokens(alternative)
    prefix = []
    for literal, _ in tokens:
        if literal is None:
            break
        prefix.append(literal)
    suffix = []
    if len(prefix) < len(tokens):
        for literal, _ in reversed(tokens):
            if literal is None:
                break
            suffix.append(literal)
    return "".join(prefix), "".join(reversed(suffix))


class _Candidate:
    __slots__ = ("row", "prefix", "suffix", "least", "regex")

    def __init__(self, row, alternative):
        self.row = row
        self.prefix, self.suffix = _fixed_ends(alternative)
        self.least = len(self.prefix) + len(self.suffix)
        # Compiled alone, so the alternative's first group is group 1.
        self.regex = re.compile(alternative)


class Classifier:
    """Matches lines against rows; rows marked `after` only where expected."""

    def __init__(self, rows=LINES):
        self.fixed = {}  # whole text of a row without pattern -> (row, ())
        self.by_start = {}  # the first characters of the fixed beginning -> candidates
        self.anywhere = []  # candidates whose fixed beginning is too short
        self.after = {}  # expected kind -> candidates
        for row in rows:
            for alternative in _alternatives(row.pattern):
                candidate = _Candidate(row, alternative)
                if row.after:
                    self.after.setdefault(row.after, []).append(candidate)
                elif candidate.regex.groups == 0 and len(candidate.prefix) == len(
                        _tokens(alternative)):
                    self.fixed[candidate.prefix] = (row, ())
                elif len(candidate.prefix) >= _PREFIX_KEY:
                    self.by_start.setdefault(candidate.prefix[:_PREFIX_KEY], []).append(
                        candidate)
                else:
                    self.anywhere.append(candidate)
        self.cache = {}

    def match(self, line, expected=None):
        """(row, groups) of the line, or None when no row knows it there."""
        if expected is not None:
            found = self._first(self.after.get(expected, ()), line)
            if found:
                return found
        hit = self.fixed.get(line)
        if hit is not None:
            return hit
        hit = self.cache.get(line)
        if hit is not None:
            return hit or None
        found = (self._first(self.by_start.get(line[:_PREFIX_KEY], ()), line)
                 or self._first(self.anywhere, line))
        if len(self.cache) > 50000:
            self.cache.clear()
        self.cache[line] = found or False
        return found

    @staticmethod
    def _first(candidates, line):
        for c in candidates:
            if (len(line) >= c.least and line.startswith(c.prefix) and line.endswith(c.suffix)):
                m = c.regex.fullmatch(line)
                if m:
                    return c.row, m.groups()
        return None

    def known_anywhere(self, line):
        """Whether some row matches the line, wherever it stands (for tests of the table)."""
        if self.match(line):
            return True
        return any(self._first(candidates, line) for candidates in self.after.values())
