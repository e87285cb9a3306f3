#!/usr/bin/env python3
"""A generated collection of issues for the library benchmark.

    python3 bench/library_gen.py TOOL OUT [ISSUES] [JOBS]

Each issue is made as an editor makes one: `kelvarondis-tool new` gives the source folder
(pictures, music, three texts), its issue.toml gets 37 more articles in three submenus
(40 in all), each a generated Hungarian-like text of some 500 to 800 words, and
`kelvarondis-tool build` makes the issue directory. OUT gets src/NNNN/, issues/NNNN/,
list.txt (the issue directories in order, for `library --list`) and queries.txt (two-word
queries: two frequent words, two rarer ones). The texts are the same on every run.
"""
import bisect
import itertools
import multiprocessing
import os
import random
import subprocess
import sys

ONSETS = ["b", "c", "cs", "d", "f", "g", "gy", "h", "j", "k", "l", "ly", "m", "n", "ny", "p", "r", "s", "sz",
          "t", "ty", "v", "z", "zs", "", "", "k", "t", "m", "sz", "l", "v"]
VOWELS = ["a", "a", "a", "e", "e", "e", "i", "o", "o", "u", "á", "á", "é", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű"]
CODAS = ["", "", "", "n", "l", "r", "t", "s", "k", "sz", "g", "m", "ny", "z", "rt", "lt", "nd"]
SUFFIXES = ["", "", "", "", "ok", "ek", "ban", "ben", "nak", "nek", "ról", "ről", "hoz", "hez", "val", "vel",
            "ból", "ből", "t", "at", "et", "ja", "je", "i", "ás", "és", "ig", "ért", "on", "en", "ra", "re"]
FUNCTION_WORDS = ["a", "az", "és", "hogy", "nem", "is", "egy", "de", "meg", "már", "csak", "még", "ha", "mint",
                  "el", "fel", "ki", "be", "vagy", "sem", "mert", "aki", "ami", "itt", "ott", "most", "majd"]
STEMS = 20000
MENUS = [(3, 5, range(20, 33)), (4, 6, range(40, 52)), (5, 7, range(60, 72))]  # menu, root index, entries


def vocabulary():
    rng = random.Random(1)
    stems, seen = [], set()
    while len(stems) < STEMS:
        word = "".join(rng.choice(ONSETS) + rng.choice(VOWELS) + rng.choice(CODAS)
                       for _ in range(rng.choice([1, 2, 2, 2, 3, 3])))
        if len(word) >= 2 and word not in seen:
            seen.add(word)
            stems.append(word)
    weights = list(itertools.accumulate(1.0 / (rank + 1) ** 1.05 for rank in range(STEMS)))
    return stems, weights


def capital(word):
    return word[:1].upper() + word[1:]


def text(rng, stems, weights, words):
    out, line, sentence_left, paragraph_left = [], "", 0, rng.randint(3, 6)
    for n in range(words):
        if rng.random() < 0.3:
            word = rng.choice(FUNCTION_WORDS)
        else:
            word = stems[bisect.bisect_left(weights, rng.random() * weights[-1])] + rng.choice(SUFFIXES)
        if sentence_left == 0:
            word, sentence_left = capital(word), rng.randint(6, 16)
        sentence_left -= 1
        if sentence_left == 0 or n == words - 1:
            word += rng.choice([".", ".", ".", "!", "?"])
            paragraph_left -= 1
        elif rng.random() < 0.08:
            word += ","
        if len(line) + 1 + len(word) > 76:
            out.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
        if paragraph_left == 0:
            out.extend([line, ""])
            line, paragraph_left = "", rng.randint(3, 6)
    if line:
        out.append(line)
    return "\n".join(out).rstrip() + "\n"


def title(rng, stems, weights):
    picked = [stems[bisect.bisect_left(weights, rng.random() * weights[-1])] for _ in range(rng.randint(2, 4))]
    return capital(" ".join(picked))[:40]


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(" ".join(command) + ": " + done.stdout + done.stderr)


def make_issue(job):
    tool, out, number, stems, weights = job
    name = "%04d" % number
    src, issue = os.path.join(out, "src", name), os.path.join(out, "issues", name)
    if os.path.exists(os.path.join(issue, "TARTALOM.TOC")):
        return name
    rng = random.Random(1000 + number)
    run(tool, "new", src)
    with open(os.path.join(src, "issue.toml"), encoding="utf-8") as f:
        toml = f.read()
    toml = toml.replace('title_line = "Kelvarondis X."', 'title_line = "Kelvarondis %d. szám"' % number, 1)
    extra = []
    for menu, root_index, entries in MENUS:
        extra.append('[[entry]]\nindex = %d\nmenu = 1\nkind = "submenu"\ntitle = "%s"\ntarget = "%d"\n'
                     % (root_index, title(rng, stems, weights), menu))
        for index in entries:
            stem = "A%03d" % index
            with open(os.path.join(src, "texts", stem.lower() + ".txt"), "w", encoding="utf-8") as f:
                f.write(text(rng, stems, weights, rng.randint(500, 800)))
            extra.append('[[entry]]\nindex = %d\nmenu = %d\nkind = "article"\ntitle = "%s"\n'
                         "target = 'DAT\\%s.DAT'\nsource = \"texts/%s.txt\"\n"
                         % (index, menu, title(rng, stems, weights), stem, stem.lower()))
        extra.append('[[entry]]\nindex = %d\nmenu = %d\nkind = "submenu"\ntitle = "Vissza"\ntarget = "1"\n'
                     % (entries[-1] + 7, menu))
    # The new entries go before the intro's table, after the example's own entries.
    at = toml.find("\n[intro]")
    toml = (toml[:at] + "\n" + "\n".join(extra) + toml[at:]) if at >= 0 else toml + "\n" + "\n".join(extra)
    with open(os.path.join(src, "issue.toml"), "w", encoding="utf-8") as f:
        f.write(toml)
    run(tool, "build", src, issue)
    return name


def main():
    tool, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    issues = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    os.makedirs(os.path.join(out, "issues"), exist_ok=True)
    stems, weights = vocabulary()
    with multiprocessing.Pool(jobs) as pool:
        names = pool.map(make_issue, [(tool, out, n, stems, weights) for n in range(1, issues + 1)], chunksize=4)
    with open(os.path.join(out, "list.txt"), "w", encoding="utf-8") as f:
        f.write("# the generated collection, in order\n" + "".join("issues/%s\n" % n for n in names))
    # Two of the most frequent words (each found in nearly every article), and the two
    # longest words of one article in the middle of the collection (found in a few).
    middle = os.path.join(out, "src", names[len(names) // 2], "texts", "a020.txt")
    with open(middle, encoding="utf-8") as f:
        words = sorted(set(w.strip(".,!?") for w in f.read().split()), key=lambda w: (-len(w), w))
    with open(os.path.join(out, "queries.txt"), "w", encoding="utf-8") as f:
        f.write("%s %s\n%s %s\n" % (stems[0], stems[1], words[0], words[1]))


if __name__ == "__main__":
    main()
