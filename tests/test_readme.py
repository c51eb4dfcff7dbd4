"""Every Python snippet of the README runs as written. A one-line expression whose trailing
comment is a Python literal must evaluate to that literal."""

import ast
import io
import pathlib
import re
import tokenize

import pytest

from tarnwick import _cpu

README = pathlib.Path(__file__).resolve().parent.parent / "README.md"
SNIPPETS = re.findall(r"^```python\n(.*?)^```$", README.read_text(encoding="utf-8"),
                      re.MULTILINE | re.DOTALL)


def literal_comments(source):
    """Line number -> text of each trailing comment that is a Python literal."""
    found = {}
    for token in tokenize.generate_tokens(io.StringIO(source).readline):
        if token.type == tokenize.COMMENT:
            text = token.string[1:].strip()
            try:
                ast.literal_eval(text)
            except (ValueError, SyntaxError):
                continue
            found[token.start[0]] = text
    return found


def with_checks(source):
    """The snippet with each commented one-line expression turned into an assertion."""
    lines = source.splitlines()
    comments = literal_comments(source)
    for statement in ast.parse(source).body:
        line = statement.lineno
        if isinstance(statement, ast.Expr) and statement.end_lineno == line and line in comments:
            code = ast.get_source_segment(source, statement)
            lines[line - 1] = f"assert ({code}) == ({comments[line]}), {code!r}"
    return "\n".join(lines) + "\n"


def test_readme_has_snippets_with_checked_values():
    assert len(SNIPPETS) >= 3
    assert sum(len(literal_comments(s)) for s in SNIPPETS) >= 5


@pytest.mark.parametrize("index", range(len(SNIPPETS)))
def test_readme_snippet_runs(index, capsys):
    if not _cpu.backend_is_available(_cpu.BackendKind.X86_AVX2):
        pytest.skip("the README's snippets use the _avx2 module")
    code = compile(with_checks(SNIPPETS[index]), f"README.md snippet {index}", "exec")
    exec(code, {"__name__": f"readme_snippet_{index}"})
    capsys.readouterr()
