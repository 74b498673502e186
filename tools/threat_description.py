"""Reads and checks a threat description, the TOML file from which
tools/profile-compiler.py builds the tool's ThreatProfile.

Every check stands for a way the tool would run the profile wrongly. A refusal
names the file, the field (rows counted from 1) and the reason in a sentence.

Reading is table-driven: each table of the description is a list of Field rows
(key, kind, required, default). A new ThreatProfile field is one row here and
one row in the compiler's MEMBERS table.
"""
import difflib
import pathlib
import re
import tomllib

# Limits of the tool that a description must keep within.
PATTERN_ROOM = 105  # bytes of pattern in a signature entry (kPatternRoom)
PROCESS_WINDOW_ROOM = 4096  # bytes the sweep reads from a process at a time (kProcessWindowRoom)
COUNT_8BIT = 255  # groups and entries per group are counted in 8 bits
REPAIR_ROWS = 256  # repair records are addressed by an 8-bit index
LINE_ROOM = 2045  # characters of a log or report line: 2048 bytes less the line end and zero
PATH_ROOM = 259  # characters of a path the tool opens or deletes (MAX_PATH with its zero)
FOLDER_ROOM = 516  # characters of a folder path the walk enters
REGISTRY_NAME_ROOM = 1023  # characters of the fix engine's 1024-byte key and value buffers
HIVE_NAME_ROOM = 256  # a user hive's name (a key name, at most 255) and its backslash
SERVICE_NAME_ROOM = 256  # characters of a service's key or display name
U32 = 0xFFFFFFFF

# The longest report line around the threat name, with the longest count.
LONGEST_REPORT_LINE = "The system will delete 4294967295  files from your PC on next reboot."
THREAT_NAME_ROOM = LINE_ROOM - len(LONGEST_REPORT_LINE)

DEFAULT_OFFSET = 0x3C
DEFAULT_WILDCARD = 0xEE

# Folder references that dropped-file and vulnerable-file paths may begin with,
# and the longest folder each stands for in a default installation of a
# supported Windows: the system folder is C:\WINDOWS\SYSTEM on 95/98/ME,
# C:\WINNT\system32 on NT 4.0 and 2000 and C:\WINDOWS\SYSTEM32 on XP; the
# Windows folder C:\WINDOWS or C:\WINNT. A Windows installed in a longer folder
# gets the tool's "could not be checked" log line instead.
LONGEST_DEFAULT_FOLDERS = {
    "%system%\\": "C:\\WINDOWS\\SYSTEM32\\",
    "%windir%\\": "C:\\WINDOWS\\",
    "%windows%\\": "C:\\WINDOWS\\",
}
FOLDER_REFERENCES = tuple(LONGEST_DEFAULT_FOLDERS)

# Said with every refusal that a backslash in double quotes can cause.
SINGLE_QUOTES_HINT = ("write Windows paths in single quotes ('%Windir%\\o.reg'), where a "
                      "backslash is just a backslash")

# The switches, in the order ThreatProfile declares them.
SWITCHES = ("handleServices", "fixRegistryDefault", "fixSharesDefault", "scanMappedDrivesDefault",
            "allowDeleteAdminShares", "verifyAdminRights", "fixGuestAccount", "checkSystemRestore",
            "useScanningEngine", "sweepThreads", "showNoteAtStart")

ROOT_KEYS = ("HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_USERS")
DEFAULT_ROOTS = [
    {"root": "HKEY_LOCAL_MACHINE", "prefix": "HKLM\\"},
    {"root": "HKEY_LOCAL_MACHINE", "prefix": "HKEY_LOCAL_MACHINE\\"},
    {"root": "HKEY_CLASSES_ROOT", "prefix": "HKCR\\"},
    {"root": "HKEY_CLASSES_ROOT", "prefix": "HKEY_CLASSES_ROOT\\"},
    {"root": "HKEY_CURRENT_USER", "prefix": "HKCU\\"},
    {"root": "HKEY_CURRENT_USER", "prefix": "HKEY_CURRENT_USER\\"},
    {"root": "HKEY_USERS", "prefix": "HKU\\"},
    {"root": "HKEY_USERS", "prefix": "HKEY_USERS\\"},
]

DATA_FIX_MODES = {"contains": 1, "equals": 2, "lacks": 3, "differs": 4}
IGNORE_CASE = 0x100
VALUE_TYPES = {"REG_NONE": 0, "REG_SZ": 1, "REG_EXPAND_SZ": 2, "REG_BINARY": 3, "REG_DWORD": 4,
               "REG_MULTI_SZ": 7}


class DescriptionError(Exception):
    """The description was refused; `messages` holds one line per problem."""

    def __init__(self, messages):
        super().__init__("\n".join(messages))
        self.messages = messages


class Problems:
    def __init__(self, filename):
        self.filename = filename
        self.messages = []

    def add(self, where, sentence):
        self.messages.append("%s: %s: %s" % (self.filename, where, sentence))


INVALID = object()  # a value that was refused; its problem is already recorded


def _suggestion(word, choices):
    close = difflib.get_close_matches(word, list(choices), n=1)
    return ' (did you mean "%s"?)' % close[0] if close else ""


# ---- kinds of value -------------------------------------------------------

class Text:
    """ASCII text without zero characters, at most `room` characters long."""

    def __init__(self, room=None, limit="", empty_ok=True, resource=False, path=False):
        self.room, self.limit, self.empty_ok, self.resource = room, limit, empty_ok, resource
        self.path = path

    def read(self, value, where, problems):
        if not isinstance(value, str):
            problems.add(where, "must be a text in quotes")
            return INVALID
        if "\0" in value:
            problems.add(where, "holds a zero character, which would cut the text short")
            return INVALID
        wide = [c for c in value if ord(c) > 0x7F]
        if wide:
            problems.add(where, 'holds "%s", which is not ASCII; the tool writes ANSI text'
                         % wide[0])
            return INVALID
        if self.resource and any(c in '"\\' or c < " " for c in value):
            problems.add(where, "holds a double quote, a backslash or a control character, which "
                                "the version resource cannot hold")
            return INVALID
        if self.path and any(c < " " for c in value):
            problems.add(where, "holds a line break or another control character (in double "
                                "quotes a backslash starts an escape such as \\n); "
                         + SINGLE_QUOTES_HINT)
            return INVALID
        if not value and not self.empty_ok:
            problems.add(where, "is empty")
            return INVALID
        if self.room is not None and self.length(value) > self.room:
            problems.add(where, self.too_long(value))
            return INVALID
        return value

    def length(self, value):
        return len(value)

    def too_long(self, value):
        return "is %d characters long, but %s" % (len(value), self.limit % self.room)


class ExpandedPath(Text):
    """A path that may begin with a folder reference, measured as it expands
    in the longest default folder of the reference."""

    def __init__(self, room, limit, **options):
        super().__init__(room, limit, path=True, **options)

    @staticmethod
    def folder(value):
        for reference, folder in LONGEST_DEFAULT_FOLDERS.items():
            if value.lower().startswith(reference):
                return reference, folder
        return None, None

    def length(self, value):
        reference, folder = self.folder(value)
        return len(value) if reference is None else len(value) - len(reference) + len(folder)

    def too_long(self, value):
        reference, folder = self.folder(value)
        if reference is None:
            return super().too_long(value)
        return "expands to %d characters in %s, the longest default folder %s stands for, but " \
               "%s" % (self.length(value), folder, reference, self.limit % self.room)


class Flag:
    def read(self, value, where, problems):
        if not isinstance(value, bool):
            problems.add(where, "must be true or false")
            return INVALID
        return value


class Number:
    def __init__(self, low=0, high=U32):
        self.low, self.high = low, high

    def read(self, value, where, problems):
        if isinstance(value, bool) or not isinstance(value, int) or not (
                self.low <= value <= self.high):
            problems.add(where, "must be a whole number from %d to %d" % (self.low, self.high))
            return INVALID
        return value


class Choice:
    def __init__(self, names):
        self.names = names

    def read(self, value, where, problems):
        if not isinstance(value, str) or value not in self.names:
            problems.add(where, "must be one of %s" % ", ".join(self.names))
            return INVALID
        return value


class HexBytes:
    """Plain bytes written as hex digits; blanks between them are ignored."""

    def read(self, value, where, problems):
        parsed = parse_hex(value, where, problems, wildcards=False)
        return INVALID if parsed is None else bytes(parsed)


class Pattern:
    """A byte pattern in hex, "??" marking a byte that matches any byte."""

    def read(self, value, where, problems):
        parsed = parse_hex(value, where, problems, wildcards=True)
        if parsed is None:
            return INVALID
        if not parsed:
            problems.add(where, "is empty")
            return INVALID
        if all(b is None for b in parsed):
            problems.add(where, "has no byte but ??, so it would match anything")
            return INVALID
        return parsed


def parse_hex(value, where, problems, wildcards):
    """The bytes of hex text, None for a "??" byte; None (with the problem
    recorded) when the text is not that. Blanks separate groups of digits; a
    problem names the byte, counted from 1, where it starts."""
    if not isinstance(value, str):
        problems.add(where, "must be hex digits in quotes")
        return None
    parsed = []
    for group in value.split():
        problem = _hex_group_problem(group, len(parsed), wildcards)
        if problem:
            problems.add(where, problem)
            return None
        for at in range(0, len(group), 2):
            pair = group[at:at + 2]
            parsed.append(None if pair == "??" else int(pair, 16))
    return parsed


def _hex_group_problem(group, before, wildcards):
    """Why a group of digits that follows `before` bytes is no bytes, or None."""
    allowed = "0123456789abcdefABCDEF" + ("?" if wildcards else "")
    either = " or ??" if wildcards else ""
    for at, ch in enumerate(group):
        if ch not in allowed:
            pair_at = at - at % 2
            return '"%s" at byte %d is not two hex digits%s' % (
                group[pair_at:pair_at + 2], before + at // 2 + 1, either)
    if len(group) % 2:
        lone = re.search(r"(?<!\?)\?(?:\?\?)*(?!\?)", group) if wildcards else None
        if lone and len(lone.group()) % 2:
            at = lone.end() - 1
            return '"?" at byte %d stands alone; a byte that matches any byte is written ??' % (
                before + at // 2 + 1)
        return '"%s" at byte %d has an odd number of hex digits (%d); write every byte as two ' \
               "digits" % (group, before + 1, len(group))
    for at in range(0, len(group), 2):
        pair = group[at:at + 2]
        if "?" in pair and pair != "??":
            return '"%s" at byte %d is not two hex digits or ??' % (pair, before + at // 2 + 1)
    return None


class Listing:
    """A list whose items are all of one kind."""

    def __init__(self, item):
        self.item = item

    def read(self, value, where, problems):
        if not isinstance(value, list):
            problems.add(where, "must be a list in brackets")
            return INVALID
        items = [self.item.read(v, "%s[%d]" % (where, i + 1), problems)
                 for i, v in enumerate(value)]
        return INVALID if INVALID in items else items


class Field:
    def __init__(self, key, kind, required=True, default=None):
        self.key, self.kind, self.required, self.default = key, kind, required, default


class Table:
    """A TOML table with known fields; an unknown key is refused, so that a typo
    never drops a setting silently."""

    def __init__(self, fields):
        self.fields = fields

    def read(self, value, where, problems):
        if not isinstance(value, dict):
            problems.add(where, "must be a table")
            return INVALID
        known = {f.key for f in self.fields}
        for key in value:
            if key not in known:
                problems.add(_join(where, key), "unknown field" + _suggestion(key, known))
        result = {}
        for field in self.fields:
            at = _join(where, field.key)
            if field.key in value:
                result[field.key] = field.kind.read(value[field.key], at, problems)
            elif field.required:
                problems.add(at, "is missing")
                result[field.key] = INVALID
            else:
                result[field.key] = field.default() if callable(field.default) else field.default
        return result


class Rows:
    """A list of tables: an array of tables, or a list of inline tables."""

    def __init__(self, table, least=0, most=None, few="", many=""):
        self.table, self.least, self.most, self.few, self.many = table, least, most, few, many

    def read(self, value, where, problems):
        if not isinstance(value, list):
            problems.add(where, "must be a list of tables")
            return INVALID
        if len(value) < self.least:
            problems.add(where, self.few)
            return INVALID
        if self.most is not None and len(value) > self.most:
            problems.add(where, self.many % len(value))
            return INVALID
        return [self.table.read(row, "%s[%d]" % (where, i + 1), problems)
                for i, row in enumerate(value)]


class PatternTable:
    """[patterns]: name = "hex"."""

    def read(self, value, where, problems):
        if not isinstance(value, dict):
            problems.add(where, "must be a table of named patterns")
            return INVALID
        return {name: Pattern().read(text, _join(where, name), problems)
                for name, text in value.items()}


def _join(where, key):
    return "%s.%s" % (where, key) if where else key


# ---- the description ------------------------------------------------------

def _rows(*fields, **limits):
    return Rows(Table(list(fields)), **limits)


def _key_and_value_name():
    return [Field("keyPath", Text(empty_ok=False, path=True)),
            Field("valueName", Text(REGISTRY_NAME_ROOM, "the fix engine's value name buffer "
                                                        "holds at most %d"))]


def _signature(group_fields, entry_fields):
    return Table([Field("groups", _rows(
        *group_fields,
        Field("entries", _rows(
            *entry_fields, Field("pattern", Text(empty_ok=False)), Field("windowLength", Number(1)),
            least=1, few="the group has no entries, so it would never match",
            most=COUNT_8BIT, many="%d entries; a group holds at most 255")),
        most=COUNT_8BIT, many="%d groups; the profile counts at most 255"))])


OPEN_PATH = "a path the tool can open holds at most %d"

DESCRIPTION = Table([
    Field("product", Table([
        Field("name", Text(empty_ok=False, resource=True)),
        Field("description", Text(empty_ok=False, resource=True)),
        Field("knowledgeBase", Text(LINE_ROOM, "a report line holds at most %d", empty_ok=False)),
    ])),
    Field("encoding", Table([Field("offset", Number(0, 255)), Field("wildcard", Number(0, 255))]),
          required=False),
    Field("logFileName", Text(PATH_ROOM, "the log path buffer holds at most %d", empty_ok=False,
                              path=True)),
    Field("threatName", Text(THREAT_NAME_ROOM, "the report lines leave room for at most %d",
                             empty_ok=False)),
    Field("helpText", Text(empty_ok=False)),
    Field("closingNote", Text(empty_ok=False), required=False),
    Field("droppedFiles", Listing(ExpandedPath(PATH_ROOM, "a path the tool can delete holds at "
                                                          "most %d", empty_ok=False)),
          required=False, default=list),
    Field("switches", Table([Field(name, Flag()) for name in SWITCHES])),
    Field("scanOnlyPath", Text(FOLDER_ROOM, "the walk enters folder paths of at most %d",
                               empty_ok=False, path=True), required=False),
    Field("noteDocument", Text(PATH_ROOM, OPEN_PATH, empty_ok=False, path=True), required=False),
    Field("vulnerableFile", ExpandedPath(PATH_ROOM, OPEN_PATH, empty_ok=False), required=False),
    Field("vulnerableBelow", Number(), required=False, default=0),
    Field("patterns", PatternTable(), required=False, default=dict),
    Field("processSignature",
          _signature([Field("processOnly", Flag())], [Field("address", Number())]),
          required=False, default=lambda: {"groups": []}),
    Field("fileSignatures",
          _signature([Field("minFileSize", Number())],
                     [Field("fromStart", Flag()), Field("offset", Number())]),
          required=False, default=lambda: {"groups": []}),
    Field("dnsValueFixes", _rows(*_key_and_value_name()), required=False, default=list),
    Field("proxyValueFixes", _rows(*_key_and_value_name(), Field("value", Number())),
          required=False, default=list),
    Field("searchValueFixes", _rows(*_key_and_value_name(), Field("value", Text())),
          required=False, default=list),
    Field("registryDataFixes", _rows(
        Field("mode", Choice(DATA_FIX_MODES)),
        Field("ignoreCase", Flag(), required=False, default=False),
        *_key_and_value_name(),
        Field("valueType", Choice(VALUE_TYPES)),
        Field("matchData", HexBytes(), required=False),
        Field("matchText", Text(), required=False),
        Field("newData", HexBytes(), required=False),
        Field("newText", Text(), required=False)), required=False, default=list),
    Field("registryRoots", _rows(
        Field("root", Choice(ROOT_KEYS)),
        Field("prefix", Text(empty_ok=False, path=True)),
        least=1, few="the table has no rows, so no key path could be fixed"),
        required=False, default=lambda: [dict(row) for row in DEFAULT_ROOTS]),
    Field("serviceFixes", _rows(
        Field("passMask", Number(1, 3)),
        Field("serviceName", Text(SERVICE_NAME_ROOM, "a service name has at most %d",
                                  empty_ok=False), required=False),
        Field("matchServiceNameExactly", Flag(), required=False),
        Field("displayName", Text(SERVICE_NAME_ROOM, "a service's display name has at most %d",
                                  empty_ok=False), required=False),
        Field("matchDisplayNameExactly", Flag(), required=False)), required=False, default=list),
    Field("processNames", Listing(Text(PATH_ROOM, "a process image name has at most %d",
                                       empty_ok=False)), required=False, default=list),
    Field("fileRepairs", _rows(
        Field("suffix", Text(), required=False),
        Field("startPattern", Text(empty_ok=False)),
        Field("endPattern", Text(empty_ok=False), required=False),
        Field("replacement", HexBytes(), required=False, default=bytes),
        most=REPAIR_ROWS, many="%d records; at most 256 are addressed"),
        required=False, default=list),
])

# Settings that do nothing without another one.
DEPENDENCIES = [
    ("noteDocument", ("closingNote",), "it is offered only with the closing note"),
    ("vulnerableFile", ("vulnerableBelow", "closingNote"),
     "the vulnerability check runs only with vulnerableBelow and closingNote"),
    ("vulnerableBelow", ("vulnerableFile",), "the vulnerability check needs the file"),
    ("switches.showNoteAtStart", ("closingNote",), "there would be no note to show"),
]


class Description:
    """A checked description: `fields` as read (defaults filled in), `patterns`
    by name (None marks a wildcard byte), and the chosen encoding."""

    def __init__(self, fields, offset, wildcard, note):
        self.fields = fields
        self.patterns = fields["patterns"]
        self.offset, self.wildcard, self.note = offset, wildcard, note

    def stored(self, name):
        return [self.wildcard if b is None else (b + self.offset) % 256
                for b in self.patterns[name]]


def load(path, filename=None):
    """The checked description in the file at `path`; raises DescriptionError."""
    filename = filename or path
    try:
        with open(path, "rb") as source:
            data = tomllib.load(source)
    except tomllib.TOMLDecodeError as error:
        message = "%s: %s" % (filename, error)
        # A backslash in double quotes starts an escape: "%Windir%\o.reg".
        if str(error).startswith(("Unescaped '\\'", "Invalid hex value")):
            message += "; " + SINGLE_QUOTES_HINT
        raise DescriptionError([message])
    except OSError as error:
        raise DescriptionError(["%s: %s" % (filename, error.strerror)])
    return check(data, filename)


def check(data, filename):
    """The checked description from parsed TOML data; raises DescriptionError."""
    problems = Problems(filename)
    fields = DESCRIPTION.read(data, "", problems)
    if problems.messages:
        raise DescriptionError(problems.messages)
    uses = _check_signatures(fields, problems)
    _check_registry(fields, problems)
    _data_fix_bytes(fields, problems)
    _check_services(fields, problems)
    _check_dependencies(fields, problems)
    _check_dropped_files(fields, problems)
    if problems.messages:
        raise DescriptionError(problems.messages)
    offset, wildcard, note = _encoding(fields, uses, problems)
    if problems.messages:
        raise DescriptionError(problems.messages)
    return Description(fields, offset, wildcard, note)


class Uses:
    """How each pattern is used, as the signature and repair checks find it:
    for each use, whether findPattern searches for it, so that its first byte is
    read only as the literal anchor of the search."""

    def __init__(self, fields, problems):
        self.patterns, self.problems = fields["patterns"], problems
        self.referenced = set()
        self.by_name = {}

    def resolve(self, name, where):
        if name not in self.patterns:
            self.problems.add(where, "names no pattern of [patterns]" +
                              _suggestion(name, self.patterns))
            return None
        self.referenced.add(name)
        return self.patterns[name]

    def add(self, name, where, searched):
        if searched and self.patterns[name][0] is None:
            self.problems.add(where, 'pattern "%s" starts with ??, but it is searched for here, '
                                     "and the search looks for its first byte literally" % name)
        self.by_name.setdefault(name, []).append(searched)


def _check_entry(uses, entry, where, window):
    name = entry["pattern"]
    where += ".pattern"
    pattern = uses.resolve(name, where)
    if pattern is None:
        return
    if len(pattern) > PATTERN_ROOM:
        uses.problems.add(where, 'pattern "%s" is %d bytes long, but an entry holds at most %d'
                          % (name, len(pattern), PATTERN_ROOM))
    elif len(pattern) > window:
        uses.problems.add(where, 'pattern "%s" is %d bytes long, longer than the %d-byte window '
                                 "it is looked for in" % (name, len(pattern), window))
    else:
        # Only a pattern as long as its window is compared in place.
        uses.add(name, where, len(pattern) < window)


def _check_process_entry(uses, entry, where):
    window = entry["windowLength"]
    if window > PROCESS_WINDOW_ROOM:
        uses.problems.add(where + ".windowLength", "is %d bytes, but the sweep reads at most %d "
                          "bytes of a process at a time" % (window, PROCESS_WINDOW_ROOM))
    else:
        _check_entry(uses, entry, where, window)


def _check_file_entry(uses, entry, where, smallest):
    offset, window = entry["offset"], entry["windowLength"]
    if entry["fromStart"] and offset + window > smallest:
        uses.problems.add(where + ".windowLength", "the window ends at byte %d, beyond the group's "
                          "minFileSize %d, so a file of that size would be tested in fewer bytes"
                          % (offset + window, smallest))
    elif not entry["fromStart"] and offset > smallest:
        uses.problems.add(where + ".offset", "counts %d bytes back from the end, more than the "
                          "group's minFileSize %d, so the window would start outside a file of "
                          "that size" % (offset, smallest))
    elif not entry["fromStart"] and window > offset:
        uses.problems.add(where + ".windowLength", "is %d bytes, but a window counted %d bytes "
                          "back from the end holds at most %d" % (window, offset, offset))
    else:
        _check_entry(uses, entry, where, window)


def _check_signatures(fields, problems):
    uses = Uses(fields, problems)
    for g, group in enumerate(fields["processSignature"]["groups"], 1):
        for e, entry in enumerate(group["entries"], 1):
            _check_process_entry(uses, entry, "processSignature.groups[%d].entries[%d]" % (g, e))
    for g, group in enumerate(fields["fileSignatures"]["groups"], 1):
        for e, entry in enumerate(group["entries"], 1):
            _check_file_entry(uses, entry, "fileSignatures.groups[%d].entries[%d]" % (g, e),
                              group["minFileSize"])
    for r, repair in enumerate(fields["fileRepairs"], 1):
        for key in ("startPattern", "endPattern"):
            where = "fileRepairs[%d].%s" % (r, key)
            if repair[key] is not None and uses.resolve(repair[key], where) is not None:
                uses.add(repair[key], where, True)
    for name in fields["patterns"]:
        if name not in uses.referenced:
            problems.add("patterns." + name, "is defined but used by no signature or repair")
    return uses.by_name


def root_of(fields, key_path):
    """The registryRoots row whose prefix begins the key path, or None."""
    for row in fields["registryRoots"]:
        if key_path.startswith(row["prefix"]):
            return row
    return None


def _check_registry(fields, problems):
    for r, row in enumerate(fields["registryRoots"], 1):
        if not row["prefix"].endswith("\\"):
            problems.add("registryRoots[%d].prefix" % r, "must end with a backslash")
    if problems.messages:
        return
    prefixes = ", ".join(row["prefix"] for row in fields["registryRoots"])
    for table in ("dnsValueFixes", "proxyValueFixes", "searchValueFixes", "registryDataFixes"):
        for r, row in enumerate(fields[table], 1):
            where = "%s[%d].keyPath" % (table, r)
            root = root_of(fields, row["keyPath"])
            if root is None:
                problems.add(where, "begins with no root the fix engine knows (%s; letter case "
                                    "counts)" % prefixes)
                continue
            sub_key = row["keyPath"][len(root["prefix"]):]
            per_user_room = REGISTRY_NAME_ROOM - HIVE_NAME_ROOM
            if root["root"] == "HKEY_CURRENT_USER" and len(sub_key) > per_user_room:
                problems.add(where, "names a sub-key of %d characters, but with a user hive's name "
                                    "in front the fix engine's buffer holds at most %d"
                             % (len(sub_key), per_user_room))


STRING_TYPES = ("REG_SZ", "REG_EXPAND_SZ")


def _data_fix_bytes(fields, problems):
    """Gives every data fix its matchData and newData as bytes, from the hex or
    from the text. A string value is stored with its terminating zero, so a new
    text is written with it, and so is a text to be compared whole (equals,
    differs); a text to be looked for inside the data (contains, lacks) is
    compared without it."""
    for r, fix in enumerate(fields["registryDataFixes"], 1):
        where = "registryDataFixes[%d]" % r
        for part in ("match", "new"):
            data, text = fix.pop(part + "Data"), fix.pop(part + "Text")
            if data is not None and text is not None:
                problems.add(where, "gives both %sData and %sText; give one" % (part, part))
            elif data is None and text is None:
                problems.add(where + "." + part + "Data", "is missing; give the bytes in hex, or "
                             "%sText for a %s value" % (part, " or ".join(STRING_TYPES)))
            elif text is not None and fix["valueType"] not in STRING_TYPES:
                problems.add(where + "." + part + "Text", "is a text, but a %s value is not one; "
                             "give %sData in hex" % (fix["valueType"], part))
            elif text is not None:
                whole = part == "new" or fix["mode"] in ("equals", "differs")
                data = text.encode("ascii") + (b"\0" if whole else b"")
            fix[part + "Data"] = data


def _check_services(fields, problems):
    for r, row in enumerate(fields["serviceFixes"], 1):
        where = "serviceFixes[%d]" % r
        if row["serviceName"] is None and row["displayName"] is None:
            problems.add(where, "gives neither serviceName nor displayName, so it would match "
                                "every service on the machine")
        for name, exactly in (("serviceName", "matchServiceNameExactly"),
                              ("displayName", "matchDisplayNameExactly")):
            if row[name] is not None and row[exactly] is None:
                problems.add("%s.%s" % (where, exactly), "is missing; say whether %s must match "
                                                         "exactly or as a prefix" % name)


def _value(fields, path):
    for key in path.split("."):
        fields = fields[key]
    return fields


def _check_dependencies(fields, problems):
    for setting, needs, reason in DEPENDENCIES:
        if not _value(fields, setting):
            continue
        missing = [need for need in needs if not _value(fields, need)]
        if missing:
            problems.add(setting, "is given without %s, so it would never take effect: %s"
                         % (" and ".join(missing), reason))


# What Windows needs to start, log on and keep running, by folder: the tool's
# own lists (both families), read from its source so that the two never differ.
CRITICAL_NAMES_SOURCE = (pathlib.Path(__file__).resolve().parents[1]
                         / "src" / "platform" / "CriticalNames.h")
# Folders a dropped-file path may name without a reference, as in a default
# installation: the Windows folders and, below them, the system folders.
DEFAULT_WINDOWS_FOLDERS = ("c:\\windows\\", "c:\\winnt\\")
SYSTEM_SUBFOLDERS = ("system32", "system")


def critical_names():
    """{"system": names, "windows": names}, lower case."""
    names = {"system": set(), "windows": set()}
    text = CRITICAL_NAMES_SOURCE.read_text(encoding="ascii")
    for name, folder in re.findall(r'\{"([^"]+)", CriticalFolder::(System|Windows)\}', text):
        names[folder.lower()].add(name.lower())
    return names


def _wildcard(pattern):
    return re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c)
                              for c in pattern), re.IGNORECASE)


def _folder_and_rest(path):
    """("system" or "windows", the rest of the path) for a path in one of them."""
    lower = path.lower()
    folder = rest = None
    if lower.startswith("%system%\\"):
        folder, rest = "system", path[len("%system%\\"):]
    for reference in ("%windir%\\", "%windows%\\") + DEFAULT_WINDOWS_FOLDERS:
        if lower.startswith(reference):
            folder, rest = "windows", path[len(reference):]
    if folder == "windows":
        first, _, after = rest.partition("\\")
        if first.lower() in SYSTEM_SUBFOLDERS:
            folder, rest = "system", after
    return folder, (rest.rstrip("\\") if rest is not None else None)


def critical_target(path, names):
    """Why deleting `path` could stop Windows, or None."""
    folder, rest = _folder_and_rest(path)
    if folder is None:
        return None
    label = "the system folder" if folder == "system" else "the Windows folder"
    if rest in ("", "."):
        return label + " itself"
    if folder == "system" and rest.lower().partition("\\")[0] == "dllcache":
        return "the system's protected copies in " + label
    if "\\" in rest:
        return None
    matcher = _wildcard(rest)
    hits = sorted(name for name in names[folder] if matcher.fullmatch(name))
    return "%s in %s" % (hits[0], label) if hits else None


def _check_dropped_files(fields, problems):
    names = critical_names()
    for number, path in enumerate(fields["droppedFiles"], 1):
        target = critical_target(path, names)
        if target:
            problems.add("droppedFiles[%d]" % number,
                         "names %s, which Windows needs to start, log on or keep running; the "
                         "tool never deletes it, so a description must not list it" % target)


def _plain_bytes(fields, uses):
    """Plain byte values the matchers compare exactly (first use found for each),
    and those read only as the literal anchor of a search."""
    compared, anchors = {}, {}
    for name, pattern in fields["patterns"].items():
        anchor_only = all(uses[name])
        for at, byte in enumerate(pattern):
            if byte is None:
                continue
            if at == 0 and anchor_only:
                anchors.setdefault(byte, (name, at))
            else:
                compared.setdefault(byte, (name, at))
    return compared, anchors


def _encoding(fields, uses, problems):
    compared, anchors = _plain_bytes(fields, uses)
    given = fields["encoding"]
    if given is not None:
        offset, wildcard = given["offset"], given["wildcard"]
        if offset == 0:
            problems.add("encoding.offset", "0 would store the patterns as plain bytes, so the "
                                            "tool would find itself")
        plain = (wildcard - offset) % 256
        if plain in compared:
            name, at = compared[plain]
            free = _free_wildcard(offset, compared, anchors)
            problems.add("patterns." + name, "plain byte 0x%02X at byte %d would be stored as the "
                         "wildcard 0x%02X and match any byte; %sor leave [encoding] out" % (
                             plain, at + 1, wildcard,
                             "use wildcard 0x%02X " % free if free is not None else ""))
        note = "patterns stored with offset 0x%02X and wildcard 0x%02X, as given"
        return offset, wildcard, note % (offset, wildcard)
    offset = DEFAULT_OFFSET
    wildcard = _free_wildcard(offset, compared, anchors)
    if wildcard is None:
        problems.add("patterns", "the patterns compare all 256 byte values, so no stored value is "
                                 "left for the wildcard")
        return offset, None, None
    note = "patterns stored with offset 0x%02X and wildcard 0x%02X" % (offset, wildcard)
    if wildcard != DEFAULT_WILDCARD:
        note += " (0x%02X would stand for the plain byte 0x%02X that the patterns use)" % (
            DEFAULT_WILDCARD, (DEFAULT_WILDCARD - offset) % 256)
    return offset, wildcard, note


def _free_wildcard(offset, compared, anchors):
    """The first stored value, 0xEE and then downward from 0xFF, that stands for
    no plain byte of the patterns; failing that, one that stands only for anchors."""
    candidates = [DEFAULT_WILDCARD] + [w for w in range(255, -1, -1) if w != DEFAULT_WILDCARD]
    for taken in ({**compared, **anchors}, compared):
        for wildcard in candidates:
            if (wildcard - offset) % 256 not in taken:
                return wildcard
    return None
