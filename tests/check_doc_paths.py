"""Checks that every relative link and every repo path that README.md and
docs/*.md name exists, so that a renamed or removed file fails a test
instead of misleading a reader.

What counts:
  - markdown links and images, [text](target): the target relative to the
    file that names it; URLs are skipped, and an anchor (#name) must be a
    heading of the target (or of the file itself for a bare #name);
  - words inside backticks, inline or in code blocks, that contain a '/'
    and start with a top-level folder of the repo (build folders aside):
    relative to the repo's root. A '*' or a <placeholder> stands for any
    name, and at least one file must then match. Text in double quotes is
    the system's own (a banner's module names, a message) and is skipped.

Usage: python3 tests/check_doc_paths.py [REPO_ROOT]   (default: this file's repo)
Prints each missing path with the file and line that names it; status 1 if any.
"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
FENCE = re.compile(r"^\s*```")
PLACEHOLDER = re.compile(r"<[^<>/]*>")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
# What separates the words of a command line or a list inside backticks.
WORD_SEPARATORS = re.compile(r"[\s=,;()\[\]{}']+")
QUOTED = re.compile(r'"[^"]*"')


def documents(root):
    paths = [os.path.join(root, "README.md")]
    paths += sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    return paths


def top_level_folders(root):
    return {name for name in os.listdir(root)
            if os.path.isdir(os.path.join(root, name)) and name != ".git" and not name.startswith("build")}


def slug(heading):
    """The anchor a markdown renderer gives a heading."""
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {slug(m.group(1)) for line in f if (m := HEADING.match(line))}


def code_words(line, in_block):
    """The words of the code on `line`: the whole line in a code block,
    the backticked spans elsewhere."""
    spans = [line] if in_block else CODE_SPAN.findall(line)
    for span in spans:
        for word in WORD_SEPARATORS.split(QUOTED.sub(" ", span)):
            word = word.rstrip(".:")
            if word:
                yield word


def repo_path_exists(root, word):
    pattern = PLACEHOLDER.sub("*", word)
    full = os.path.join(root, pattern)
    if "*" in pattern:
        return bool(glob.glob(full))
    return os.path.exists(full)


def check_document(root, doc, folders):
    """Returns (missing, checked): the problems found, and how many names were checked."""
    missing = []
    checked = 0
    shown = os.path.relpath(doc, root)
    in_block = False
    with open(doc, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            in_block = not in_block
            continue
        indented_block = line.startswith("    ") and not line.lstrip().startswith(("-", "*")) and \
            (number == 1 or lines[number - 2].strip() == "" or lines[number - 2].startswith("    "))
        block = in_block or indented_block
        if not block:
            for target in LINK.findall(line):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue  # a URL
                checked += 1
                file_part, _, anchor = target.partition("#")
                target_path = os.path.normpath(os.path.join(os.path.dirname(doc), file_part)) if file_part else doc
                if not os.path.exists(target_path):
                    missing.append("%s:%d: link to %s: no such file" % (shown, number, target))
                elif anchor and target_path.endswith(".md") and anchor not in anchors(target_path):
                    missing.append("%s:%d: link to %s: no such heading" % (shown, number, target))
        for word in code_words(line, block):
            if "/" not in word or word.split("/", 1)[0] not in folders:
                continue
            checked += 1
            if not repo_path_exists(root, word):
                missing.append("%s:%d: %s: no such path in the repo" % (shown, number, word))
    return missing, checked


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folders = top_level_folders(root)
    problems = []
    for doc in documents(root):
        missing, checked = check_document(root, doc, folders)
        print("%s: %d links and paths checked" % (os.path.relpath(doc, root), checked))
        if checked == 0:
            problems.append("%s: no link or path found; the check itself is broken" % os.path.relpath(doc, root))
        problems += missing
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
