#!/usr/bin/env python3
"""Writes the LALR(1) tables of a .grammar file as a C++ source.

Grammar file:
  # comment to the end of the line
  %token NAME "text" 'c' ...   terminals; named ones take codes 258 up in order,
                               'c' is its own character code
  %left / %right / %nonassoc   precedence levels, lowest first
  %start Symbol
  %expect N                    number of conflicts the grammar is known to have
  %%
  Lhs : sym sym | %empty | sym %prec TERMINAL ;

Construction: LR(0) item sets, then LALR(1) lookaheads by spontaneous generation and
propagation over the kernel items. A shift/reduce conflict between symbols that both have a
precedence is resolved by it. The conflicts left are kept for the generalised parser: when
their number is the one %expect names, one line gives it (--conflicts lists each with its
state, lookahead and rules); when it is not, the run lists them and fails, so a new
conflict is noticed.

Usage: LalrGen.py GRAMMAR OUTPUT.cpp TABLE_NAME [--conflicts] [--report FILE] [--bison FILE]
"""
import re
import sys

END, ERROR, UNDEFINED = 0, 1, 2
FIRST_NAMED_CODE = 258
ACCEPT = -32768


class GrammarError(Exception):
    pass


def tokenize(text):
    pattern = re.compile(r"""\s+|\#[^\n]*|("(?:[^"\\\n]|\\.)*")|('(?:[^'\\\n]|\\.)')|(%%|%[A-Za-z_-]+)|
                             ([A-Za-z_][A-Za-z_0-9.]*)|(\d+)|([:|;])""", re.X)
    pos, line = 0, 1
    tokens = []
    while pos < len(text):
        match = pattern.match(text, pos)
        if not match:
            raise GrammarError("line %d: unexpected character %r" % (line, text[pos]))
        for group in match.groups():
            if group is not None:
                tokens.append((group, line))
                break
        line += match.group(0).count("\n")
        pos = match.end()
    return tokens


class Grammar:
    def __init__(self, text):
        self.terminals = ["$end", "error", "$undefined"]
        self.codes = [0, 256, 257]
        self.terminal_index = {}
        self.nonterminals = ["$accept"]
        self.nonterminal_index = {}
        self.precedence = {}  # terminal -> (level, associativity)
        self.rules = []  # (lhs nonterminal index, [symbols], precedence terminal or None)
        self.start = None
        self.expect = 0
        self.parse(tokenize(text))

    def symbol_name(self, symbol):
        return self.terminals[symbol] if symbol < len(self.terminals) else \
            self.nonterminals[symbol - len(self.terminals)]

    def declare(self, name, next_code):
        """Adds a terminal; returns the next free code of named tokens."""
        if name.startswith("'"):
            code = ord(name[1:-1])
        else:
            code = next_code
            next_code += 1
        self.terminal_index[name] = len(self.terminals)
        self.terminals.append(name)
        self.codes.append(code)
        return next_code

    def parse(self, tokens):
        i = 0
        next_code = FIRST_NAMED_CODE
        level = 0
        while i < len(tokens) and tokens[i][0] != "%%":
            word, line = tokens[i]
            i += 1
            args = []
            while i < len(tokens) and not tokens[i][0].startswith("%"):
                args.append(tokens[i])
                i += 1
            if word == "%token":
                for name, arg_line in args:
                    if name in self.terminal_index:
                        raise GrammarError("line %d: token %s declared twice" % (arg_line, name))
                    next_code = self.declare(name, next_code)
            elif word in ("%left", "%right", "%nonassoc"):
                # A precedence line declares its tokens too, as in yacc.
                level += 1
                for name, arg_line in args:
                    if name not in self.terminal_index:
                        next_code = self.declare(name, next_code)
                    self.precedence[self.terminal_index[name]] = (level, word[1:])
            elif word == "%start":
                self.start = args[0][0]
            elif word == "%expect":
                self.expect = int(args[0][0])
            else:
                raise GrammarError("line %d: unknown declaration %s" % (line, word))
        i += 1
        raw_rules = []
        while i < len(tokens):
            lhs, line = tokens[i]
            if i + 1 >= len(tokens) or tokens[i + 1][0] != ":":
                raise GrammarError("line %d: expected ':' after %s" % (line, lhs))
            i += 2
            alternative, prec = [], None
            while True:
                if i >= len(tokens):
                    raise GrammarError("line %d: rule of %s not closed by ';'" % (line, lhs))
                word, word_line = tokens[i]
                i += 1
                if word in ("|", ";"):
                    raw_rules.append((lhs, alternative, prec, word_line))
                    alternative, prec = [], None
                    if word == ";":
                        break
                elif word == "%empty":
                    pass
                elif word == "%prec":
                    prec = tokens[i][0]
                    i += 1
                else:
                    alternative.append(word)
        for lhs, _, _, line in raw_rules:
            if lhs in self.terminal_index:
                raise GrammarError("line %d: token %s on the left of a rule" % (line, lhs))
            if lhs not in self.nonterminal_index:
                self.nonterminal_index[lhs] = len(self.nonterminals)
                self.nonterminals.append(lhs)
        self.nonterminal_index["$accept"] = 0
        if self.start is None:
            self.start = raw_rules[0][0]
        base = len(self.terminals)

        def symbol(name, line):
            if name in self.terminal_index:
                return self.terminal_index[name]
            if name in self.nonterminal_index:
                return base + self.nonterminal_index[name]
            raise GrammarError("line %d: undefined symbol %s" % (line, name))

        self.rules.append((0, [symbol(self.start, 0), END], None))
        for lhs, alternative, prec, line in raw_rules:
            symbols = [symbol(name, line) for name in alternative]
            prec_terminal = None
            if prec is not None:
                prec_terminal = symbol(prec, line)
            else:
                for s in reversed(symbols):
                    if s < base:
                        prec_terminal = s
                        break
            self.rules.append((self.nonterminal_index[lhs], symbols, prec_terminal))


class Automaton:
    def __init__(self, grammar):
        self.g = grammar
        self.base = len(grammar.terminals)
        self.by_lhs = {}
        for number, (lhs, _, _) in enumerate(grammar.rules):
            self.by_lhs.setdefault(lhs, []).append(number)
        self.compute_first()
        self.build_lr0()
        self.compute_lookaheads()
        self.build_actions()

    def is_nonterminal(self, symbol):
        return symbol >= self.base

    def compute_first(self):
        count = len(self.g.nonterminals)
        self.nullable = [False] * count
        self.first = [set() for _ in range(count)]
        changed = True
        while changed:
            changed = False
            for lhs, symbols, _ in self.g.rules:
                first = set()
                nullable = True
                for s in symbols:
                    if self.is_nonterminal(s):
                        first |= self.first[s - self.base]
                        if not self.nullable[s - self.base]:
                            nullable = False
                            break
                    else:
                        first.add(s)
                        nullable = False
                        break
                if not first <= self.first[lhs]:
                    self.first[lhs] |= first
                    changed = True
                if nullable and not self.nullable[lhs]:
                    self.nullable[lhs] = True
                    changed = True

    def first_of(self, symbols):
        """FIRST of a symbol string and whether it can be empty."""
        result = set()
        for s in symbols:
            if self.is_nonterminal(s):
                result |= self.first[s - self.base]
                if not self.nullable[s - self.base]:
                    return result, False
            else:
                result.add(s)
                return result, False
        return result, True

    def closure0(self, kernel):
        items = list(kernel)
        seen = set(items)
        added = set()
        for rule, dot in items:
            symbols = self.g.rules[rule][1]
            if dot < len(symbols) and self.is_nonterminal(symbols[dot]):
                lhs = symbols[dot] - self.base
                if lhs in added:
                    continue
                added.add(lhs)
                for r in self.by_lhs.get(lhs, []):
                    if (r, 0) not in seen:
                        seen.add((r, 0))
                        items.append((r, 0))
        return items

    def build_lr0(self):
        start = ((0, 0),)
        self.kernels = [start]
        self.state_of = {start: 0}
        self.transitions = []  # per state: symbol -> state
        state = 0
        while state < len(self.kernels):
            moves = {}
            for rule, dot in self.closure0(self.kernels[state]):
                symbols = self.g.rules[rule][1]
                if dot < len(symbols):
                    moves.setdefault(symbols[dot], []).append((rule, dot + 1))
            transitions = {}
            # Terminals before nonterminals, each in symbol order: a stable numbering.
            for symbol in sorted(moves):
                kernel = tuple(sorted(set(moves[symbol])))
                target = self.state_of.get(kernel)
                if target is None:
                    target = len(self.kernels)
                    self.kernels.append(kernel)
                    self.state_of[kernel] = target
                transitions[symbol] = target
            self.transitions.append(transitions)
            state += 1

    def closure1(self, item):
        """LR(1) closure of one kernel item with the marker lookahead -1."""
        lookaheads = {item: {-1}}
        work = [item]
        while work:
            rule, dot = work.pop()
            symbols = self.g.rules[rule][1]
            if dot >= len(symbols) or not self.is_nonterminal(symbols[dot]):
                continue
            first, nullable = self.first_of(symbols[dot + 1:])
            new = set(first)
            if nullable:
                new |= lookaheads[(rule, dot)]
            for r in self.by_lhs.get(symbols[dot] - self.base, []):
                current = lookaheads.setdefault((r, 0), set())
                if not new <= current:
                    current |= new
                    work.append((r, 0))
        return lookaheads

    def compute_lookaheads(self):
        self.lookaheads = [{item: set() for item in kernel} for kernel in self.kernels]
        propagate = {}
        for state, kernel in enumerate(self.kernels):
            for item in kernel:
                for (rule, dot), las in self.closure1(item).items():
                    symbols = self.g.rules[rule][1]
                    if dot >= len(symbols):
                        continue
                    target = self.transitions[state][symbols[dot]]
                    target_item = (rule, dot + 1)
                    for la in las:
                        if la == -1:
                            propagate.setdefault((state, item), []).append((target, target_item))
                        else:
                            self.lookaheads[target][target_item].add(la)
        changed = True
        while changed:
            changed = False
            for (state, item), targets in propagate.items():
                source = self.lookaheads[state][item]
                for target, target_item in targets:
                    dest = self.lookaheads[target][target_item]
                    if not source <= dest:
                        dest |= source
                        changed = True

    def reductions(self, state):
        """(rule, lookahead set) for every completed item of the state."""
        kernel_las = self.lookaheads[state]
        result = []
        for rule, dot in self.closure0(self.kernels[state]):
            if dot != len(self.g.rules[rule][1]):
                continue
            if (rule, dot) in kernel_las:
                las = kernel_las[(rule, dot)]
            else:
                # An empty rule in the closure: its lookaheads follow from the kernel items.
                las = set()
                for item in self.kernels[state]:
                    closure = self.closure1(item)
                    for la in closure.get((rule, dot), ()):
                        las |= kernel_las[item] if la == -1 else {la}
            result.append((rule, las))
        return result

    def build_actions(self):
        g = self.g
        self.actions = []  # per state: terminal -> ('s', state) | ('r', rule) | ('a',)
        self.defaults = []
        self.conflicts = []  # (state, terminal, description, first, second)
        self.unresolved = 0
        for state in range(len(self.kernels)):
            row = {}
            for symbol, target in self.transitions[state].items():
                if not self.is_nonterminal(symbol):
                    row[symbol] = ("a",) if symbol == END else ("s", target)
            for rule, las in self.reductions(state):
                for la in sorted(las):
                    if la not in row:
                        row[la] = ("r", rule)
                        continue
                    existing = row[la]
                    if existing[0] == "r":
                        winner = min(existing[1], rule)
                        self.report(state, la, "reduce/reduce", existing[1], rule)
                        row[la] = ("r", winner)
                        continue
                    resolved = self.resolve(state, la, rule, row)
                    if not resolved:
                        self.report(state, la, "shift/reduce", -1, rule)
            reduce_counts = {}
            for action in row.values():
                if action[0] == "r":
                    reduce_counts[action[1]] = reduce_counts.get(action[1], 0) + 1
            default = -1
            if reduce_counts:
                default = min(reduce_counts, key=lambda r: (-reduce_counts[r], r))
                row = {t: a for t, a in row.items() if a != ("r", default)}
            self.actions.append(row)
            self.defaults.append(default)

    def resolve(self, state, la, rule, row):
        """Applies precedence to a shift/reduce conflict; False when none applies."""
        prec_terminal = self.g.rules[rule][2]
        if la not in self.g.precedence or prec_terminal not in self.g.precedence:
            return False
        token_level, assoc = self.g.precedence[la]
        rule_level = self.g.precedence[prec_terminal][0]
        if rule_level > token_level or (rule_level == token_level and assoc == "left"):
            row[la] = ("r", rule)
        elif rule_level == token_level and assoc == "nonassoc":
            row[la] = ("e",)
        return True

    def report(self, state, la, kind, first, second):
        self.unresolved += 1
        self.conflicts.append((state, la, kind, first, second))

    def conflict_text(self):
        lines = []
        for state, la, kind, first, second in self.conflicts:
            first_text = "shift" if first < 0 else "rule %d" % first
            lines.append("state %d, lookahead %s: %s conflict between %s and rule %d (%s)" % (
                state, self.g.terminals[la], kind, first_text, second, self.rule_text(second)))
        return lines

    def rule_text(self, rule):
        lhs, symbols, _ = self.g.rules[rule]
        body = " ".join(self.g.symbol_name(s) for s in symbols) or "%empty"
        return "%s: %s" % (self.g.nonterminals[lhs], body)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def display_name(name):
    # Messages name tokens without their quotes.
    if len(name) >= 2 and name[0] in "\"'" and name[-1] == name[0]:
        return name[1:-1]
    return name


def array(ctype, name, values, per_line=16):
    lines = ["constexpr %s %s[] = {" % (ctype, name)]
    values = list(values) or [0]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def write_tables(automaton, table_name, grammar_path):
    g = automaton.g
    a = automaton
    state_count = len(a.kernels)
    max_code = max(g.codes)
    token_to_terminal = [UNDEFINED] * (max_code + 1)
    for index, code in enumerate(g.codes):
        if code <= max_code:
            token_to_terminal[code] = index
    row_start, row_terminal, row_value = [0], [], []
    for row in a.actions:
        for terminal in sorted(row):
            action = row[terminal]
            row_terminal.append(terminal)
            if action[0] == "s":
                row_value.append(action[1])
            elif action[0] == "r":
                row_value.append(-(action[1] + 1))
            elif action[0] == "a":
                row_value.append(ACCEPT)
            else:
                row_value.append(-32767)  # explicit error (non-associative)
        row_start.append(len(row_terminal))
    goto_start, goto_from, goto_to, goto_default = [0], [], [], []
    for nt in range(len(g.nonterminals)):
        pairs = [(state, t[a.base + nt]) for state, t in enumerate(a.transitions) if a.base + nt in t]
        counts = {}
        for _, target in pairs:
            counts[target] = counts.get(target, 0) + 1
        default = min(counts, key=lambda s: (-counts[s], s)) if counts else 0
        goto_default.append(default)
        for state, target in pairs:
            if target != default:
                goto_from.append(state)
                goto_to.append(target)
        goto_start.append(len(goto_from))
    names = [display_name(n) for n in g.terminals] + g.nonterminals
    conflicts = ["    {%d, %d, %d, %d}," % (s, la, first, second) for s, la, _, first, second in a.conflicts]

    out = []
    out.append("// Written by Tools/LalrGen from %s; do not edit." % grammar_path.split("/")[-1])
    out.append('#include "ShaderCompiler/Parser/LalrTables.h"\n')
    out.append("namespace VYK\n{\nnamespace\n{\n")
    out.append(array("uint16_t", "kTokenToTerminal", token_to_terminal))
    out.append(array("uint32_t", "kActionRowStart", row_start))
    out.append(array("uint16_t", "kActionTerminal", row_terminal))
    out.append(array("int16_t", "kActionValue", row_value))
    out.append(array("int16_t", "kDefaultReduction", a.defaults))
    out.append(array("uint32_t", "kGotoRowStart", goto_start))
    out.append(array("uint16_t", "kGotoFromState", goto_from))
    out.append(array("uint16_t", "kGotoToState", goto_to))
    out.append(array("uint16_t", "kGotoDefault", goto_default))
    out.append(array("uint16_t", "kRuleLhs", [r[0] for r in g.rules]))
    out.append(array("uint8_t", "kRuleLength", [len(r[1]) for r in g.rules]))
    rhs_start, rhs = [0], []
    for _, symbols, _ in g.rules:
        rhs += symbols
        rhs_start.append(len(rhs))
    out.append(array("uint32_t", "kRuleRhsStart", rhs_start))
    out.append(array("uint16_t", "kRuleRhs", rhs))
    out.append("constexpr const char* kSymbolNames[] = {\n" +
               "".join("    %s,\n" % c_string(n) for n in names) + "};")
    out.append("constexpr LalrConflict kConflicts[] = {\n" + ("\n".join(conflicts) or "    {0, 0, 0, 0},") +
               "\n};")
    out.append("\n} // namespace\n")
    out.append("extern const LalrTables %s;" % table_name)
    out.append("constinit const LalrTables %s = {" % table_name)
    out.append("    %d, %d, %d, %d, %d," % (len(g.terminals), len(g.nonterminals), len(g.rules), state_count,
                                             max_code))
    out.append("    kTokenToTerminal, kActionRowStart, kActionTerminal, kActionValue, kDefaultReduction,")
    out.append("    kGotoRowStart, kGotoFromState, kGotoToState, kGotoDefault, kRuleLhs, kRuleLength,")
    out.append("    kRuleRhsStart, kRuleRhs,")
    out.append("    kSymbolNames, kConflicts, %d," % len(a.conflicts))
    out.append("};\n\n} // namespace VYK\n")
    return "\n".join(out)


def write_report(automaton):
    g = automaton.g
    lines = ["%d terminals, %d nonterminals, %d rules, %d states, %d conflicts" % (
        len(g.terminals), len(g.nonterminals), len(g.rules), len(automaton.kernels), len(automaton.conflicts))]
    for state, kernel in enumerate(automaton.kernels):
        lines.append("")
        lines.append("state %d" % state)
        for rule, dot in kernel:
            lhs, symbols, _ = g.rules[rule]
            body = [g.symbol_name(s) for s in symbols]
            body.insert(dot, ".")
            lines.append("  %s: %s" % (g.nonterminals[lhs], " ".join(body)))
    lines += automaton.conflict_text()
    return "\n".join(lines) + "\n"


def write_bison(automaton):
    """The same grammar as a bison file, for checking the construction against bison. bison
    counts kept shift/reduce and reduce/reduce conflicts apart, so each gets its own line."""
    g = automaton.g
    lines = []
    for index, name in enumerate(g.terminals[3:], 3):
        if name.startswith('"'):
            lines.append("%%token T%d %d %s" % (index, g.codes[index], name))
        elif not name.startswith("'"):
            lines.append("%%token %s %d" % (name, g.codes[index]))
    for level in sorted({p[0] for p in g.precedence.values()}):
        members = [t for t, p in g.precedence.items() if p[0] == level]
        assoc = g.precedence[members[0]][1]
        lines.append("%%%s %s" % (assoc, " ".join(g.terminals[t] for t in members)))
    lines.append("%%start %s" % g.start)
    kinds = [conflict[2] for conflict in automaton.conflicts]
    lines.append("%%expect %d" % kinds.count("shift/reduce"))
    if "reduce/reduce" in kinds:
        # bison takes a reduce/reduce count only from a generalised parser.
        lines.append("%glr-parser")
        lines.append("%%expect-rr %d" % kinds.count("reduce/reduce"))
    lines.append("%%")
    for lhs, symbols, prec in g.rules[1:]:
        body = " ".join(g.symbol_name(s) for s in symbols) or "%empty"
        # Only a %prec that differs from the rule's last terminal needs writing.
        last_terminal = next((s for s in reversed(symbols) if s < len(g.terminals)), None)
        if prec is not None and prec != last_terminal and prec in g.precedence:
            body += " %%prec %s" % g.terminals[prec]
        lines.append("%s: %s ;" % (g.nonterminals[lhs], body))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    grammar_path, output_path, table_name = argv[1:4]
    rest = argv[4:]
    list_conflicts = "--conflicts" in rest
    rest = [arg for arg in rest if arg != "--conflicts"]
    options = dict(zip(rest[0::2], rest[1::2]))
    try:
        with open(grammar_path, encoding="utf-8") as source:
            grammar = Grammar(source.read())
    except (OSError, GrammarError, IndexError, ValueError) as error:
        sys.stderr.write("%s: %s\n" % (grammar_path, error))
        return 1
    automaton = Automaton(grammar)
    expected = automaton.unresolved == grammar.expect
    if list_conflicts or not expected:
        for line in automaton.conflict_text():
            sys.stderr.write("%s: %s\n" % (grammar_path, line))
    if "--report" in options:
        with open(options["--report"], "w", encoding="utf-8") as report:
            report.write(write_report(automaton))
    if "--bison" in options:
        with open(options["--bison"], "w", encoding="utf-8") as bison:
            bison.write(write_bison(automaton))
    if not expected:
        sys.stderr.write("%s: %d conflicts, %d expected\n" % (grammar_path, automaton.unresolved, grammar.expect))
        return 1
    if automaton.unresolved and not list_conflicts:
        sys.stderr.write("%s: %d conflicts, as expected (--conflicts lists them)\n" %
                         (grammar_path, automaton.unresolved))
    with open(output_path, "w", encoding="utf-8") as output:
        output.write(write_tables(automaton, table_name, grammar_path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
