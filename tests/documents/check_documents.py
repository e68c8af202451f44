#!/usr/bin/env python3
"""Holds the repository's documents against the tree: every `make` target they name is one of the
Makefile's, every pelund-render option one its --help lists, every repository path one that
exists. Reads text in backticks and in indented or fenced code; prints each stale name with its
document and line, and fails if there is any."""
import re
import subprocess
import sys
from pathlib import Path

DOCUMENTS = ["README.md", "fuzz/README.md"]
# Words after `make` that are settings or flags, not targets.
SETTING = re.compile(r"^([A-Z_][A-Z0-9_]*=|-)")
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
# A repository path: no placeholders, globs or spaces.
PATH = re.compile(r"^[A-Za-z0-9_.][A-Za-z0-9_./+-]*$")


def makefile_targets(root):
    # make's own database, so that targets made by pattern and substitution count too.
    database = subprocess.run(["make", "-pRrq", "-f", "Makefile", ":"], cwd=root, capture_output=True,
                              text=True).stdout
    targets = set()
    for line in database.splitlines():
        match = re.match(r"^([A-Za-z0-9][^\s$#=:%]*):(?!=)", line)
        if match:
            targets.add(match.group(1))
    return targets


def tool_options(tool):
    return set(OPTION.findall(subprocess.run([tool, "--help"], capture_output=True, text=True, check=True).stdout))


def code_spans(text):
    """(line number, text) of every backticked span and every line of code."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    "):
            yield number, line.strip()
            continue
        for span in re.findall(r"`([^`]+)`", line):
            yield number, span.strip()


def stale_names(document, root, targets, options):
    stale = []
    for number, span in code_spans(document.read_text()):
        words = span.split()
        if not words:
            continue
        where = f"{document.relative_to(root)}:{number}"
        for i, word in enumerate(words):
            if word == "make":
                for target in words[i + 1:]:
                    if target in ("&&", ";", "|", "||") or target.startswith("#"):
                        break
                    if not SETTING.match(target) and target not in targets:
                        stale.append(f"{where}: `make {target}`: the Makefile has no such target")
        # Options of other programs (ctest, bench/run, the test binaries) are theirs to check.
        if words[0].startswith("--") or Path(words[0]).name == "pelund-render":
            for option in OPTION.findall(span):
                if option not in options:
                    stale.append(f"{where}: `{option}`: pelund-render --help lists no such option")
        for word in words:
            word = word.rstrip(".,;:)")
            if "/" not in word or not PATH.match(word):
                continue
            bases = [document.parent, root]
            first = word.split("/")[0]
            # Only paths into the repository; build/ and dist/ are made by builds.
            if not any((base / first).exists() for base in bases) or first in ("build", "dist"):
                continue
            if not any((base / word).exists() for base in bases):
                stale.append(f"{where}: `{word}`: no such file or folder")
    return stale


def main():
    root, tool = Path(sys.argv[1]).resolve(), sys.argv[2]
    targets, options = makefile_targets(root), tool_options(tool)
    if not targets or not options:
        sys.exit("could not read the Makefile's targets or pelund-render's options")
    stale = [line for name in DOCUMENTS for line in stale_names(root / name, root, targets, options)]
    print("\n".join(stale) if stale else f"{', '.join(DOCUMENTS)}: every target, option and path exists")
    sys.exit(1 if stale else 0)


if __name__ == "__main__":
    main()
