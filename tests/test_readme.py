"""Every Python snippet of the README runs as written. A one-line statement whose trailing
comment states a value must produce it: a Python literal is the expression's value, `0.5714...`
(optionally followed by ` = ` and an explanation) the leading digits of the number it
evaluates to, and `prints "text"` a line of what the statement writes to stdout."""

import ast
import io
import numbers
import pathlib
import re
import tokenize

import pytest

from tarnwick import _cpu

README = pathlib.Path(__file__).resolve().parent.parent / "README.md"
SNIPPETS = re.findall(r"^```python\n(.*?)^```$", README.read_text(encoding="utf-8"),
                      re.MULTILINE | re.DOTALL)
LEADING_DIGITS = re.compile(r"(-?\d+(?:\.\d+)?)\.\.\.(?: = .*)?")
PRINTS = re.compile(r'prints "(.*)"')


def stated_values(source):
    """Line number -> (kind, text) of each trailing comment that states a value: "literal"
    with the literal, "digits" with the leading digits, "prints" with the printed line."""
    found = {}
    for token in tokenize.generate_tokens(io.StringIO(source).readline):
        if token.type != tokenize.COMMENT:
            continue
        text = token.string[1:].strip()
        if match := LEADING_DIGITS.fullmatch(text):
            found[token.start[0]] = ("digits", match[1])
        elif match := PRINTS.fullmatch(text):
            found[token.start[0]] = ("prints", match[1])
        else:
            try:
                ast.literal_eval(text)
            except (ValueError, SyntaxError):
                continue
            found[token.start[0]] = ("literal", text)
    return found


def checks(source):
    """(line, kind, statement source, stated text) of each one-line statement that states a
    value: an expression for the value forms, any simple statement for printed lines."""
    stated = stated_values(source)
    for statement in ast.parse(source).body:
        line = statement.lineno
        if statement.end_lineno != line or line not in stated:
            continue
        kind, text = stated[line]
        simple = not hasattr(statement, "body")
        if isinstance(statement, ast.Expr) or (kind == "prints" and simple):
            yield line, kind, ast.get_source_segment(source, statement), text


def starts_with_digits(value, digits):
    """Whether the number `value`, written out, begins with `digits`."""
    return isinstance(value, numbers.Real) and str(value).startswith(digits)


def with_checks(source):
    """The snippet with each statement that states a value turned into an assertion on the
    same line, so that line numbers stay those of the README. `_stdout` is a pytest capture."""
    lines = source.splitlines()
    for line, kind, code, text in checks(source):
        if kind == "literal":
            check = f"assert ({code}) == ({text}), {code!r}"
        elif kind == "digits":
            check = f"assert _starts_with_digits(_value := ({code}), {text!r}), ({code!r}, _value)"
        else:
            check = (f"_stdout.readouterr(); {code}; "
                     f"assert {text!r} in (_out := _stdout.readouterr().out).splitlines(), "
                     f"({code!r}, _out)")
        lines[line - 1] = check
    return "\n".join(lines) + "\n"


def run_checked(source, name, capsys):
    code = compile(with_checks(source), name, "exec")
    exec(code, {"__name__": name, "_stdout": capsys, "_starts_with_digits": starts_with_digits})
    capsys.readouterr()


def test_readme_has_snippets_with_checked_values():
    assert len(SNIPPETS) >= 3
    kinds = [kind for s in SNIPPETS for _, kind, _, _ in checks(s)]
    assert len(kinds) >= 5
    assert set(kinds) == {"literal", "digits", "prints"}


# A snippet and whether its stated value holds.
CHECKER_CASES = [
    ("3 + 4  # 7", True),
    ("3 + 4  # 8", False),
    ("[1, 2][::-1]  # [2, 1]", True),
    ("2 / 3  # 0.6666...", True),
    ("1 - 3 / 7  # 0.5714... = 1 - 3/7", True),
    ("2 / 3  # 0.6667...", False),  # rounded, not the leading digits
    ("1 - 3 / 7  # 0.5715... = 1 - 3/7", False),
    ("'0.5714'  # 0.5714...", False),  # a text is not a number
    ('print("a\\nb")  # prints "b"', True),
    ('x = print("b")  # prints "b"', True),
    ('print("a")  # prints "b"', False),
    ('print("ab")  # prints "a"', False),  # a whole line, not a part of one
    ("def f():\n    print('b')\n\n\nf()  # prints \"b\"", True),
    ("def f():\n    pass\n\n\nf()  # prints \"b\"", False),
]


@pytest.mark.parametrize("source, holds", CHECKER_CASES)
def test_stated_values_are_checked(source, holds, capsys):
    if holds:
        run_checked(source, "case", capsys)
    else:
        with pytest.raises(AssertionError):
            run_checked(source, "case", capsys)


@pytest.mark.parametrize("index", range(len(SNIPPETS)))
def test_readme_snippet_runs(index, capsys):
    if not _cpu.backend_is_available(_cpu.BackendKind.X86_AVX2):
        pytest.skip("the README's snippets use the _avx2 module")
    run_checked(SNIPPETS[index], f"README.md snippet {index}", capsys)
