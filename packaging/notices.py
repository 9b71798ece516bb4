#!/usr/bin/env python3
"""Writes THIRD_PARTY_NOTICES.txt for the files a package ships.

What each shipped binary contains or needs is read from the build, not from
a hand-kept list: its link map names the objects and archive members that
went into it and the libraries it was linked against, the compiler's
dependency file of each of our objects names every header it included, and
the binary's own dynamic section names the libraries it loads at run time.
Each file outside our source and build trees is traced to the Debian package
that owns it (dpkg -S) or to a third-party source tree the build compiled
from, and each of those to a component of packaging/components.cfg.

Fails, writing nothing, when a file belongs to no component (a new
dependency), when a component's licence text cannot be found, or when an
object cannot be traced to what it included.

  notices.py --manifest BUILD/shipped.txt --components packaging/components.cfg
             --title "Zenti Tintel 1.0" --out THIRD_PARTY_NOTICES.txt

The manifest, written by the build (cmake/Packaging.cmake), has lines
  ship <name in the package> <binary> <link map> <folder the link ran in>
  tree <name> <folder>
  ours <folder>            (our source and build trees)
"""

import argparse
import configparser
import fnmatch
import glob
import os
import re
import shlex
import subprocess
import sys
import textwrap
from collections import defaultdict

COMPILED_IN = "compiled in"
HEADERS = "its headers"
RUN_TIME = "loads it from the system at run time"


class Failure(Exception):
    pass


def read_manifest(path):
    ships, trees, ours = [], {}, []
    with open(path) as f:
        for line in f:
            words = shlex.split(line)
            if not words:
                continue
            if words[0] == "ship" and len(words) == 5:
                ships.append(dict(name=os.path.normpath(words[1]), binary=words[2], map=words[3], link_dir=words[4]))
            elif words[0] == "tree" and len(words) == 3:
                if words[2]:
                    trees[words[1]] = os.path.realpath(words[2])
            elif words[0] == "ours" and len(words) == 2:
                ours.append(os.path.realpath(words[1]))
            else:
                raise Failure(f"{path}: cannot read the line {line.strip()!r}")
    return ships, trees, ours


def read_components(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    if not parser.read(path):
        raise Failure(f"cannot read {path}")
    components = []
    for name in parser.sections():
        section = parser[name]
        if ("notice" in section) == ("none" in section):
            raise Failure(f"{path}: [{name}] needs exactly one of 'notice' and 'none'")
        components.append(dict(
            name=name,
            about=section.get("about", ""),
            packages=section.get("packages", "").split(),
            trees=section.get("trees", "").split(),
            notice=section.get("notice", "").split(),
            none=section.get("none", ""),
        ))
    return components


def parse_map(path):
    """The objects and archive members a link used, and the shared libraries it read."""
    objects, members, shared = [], [], []
    in_members = False
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                in_members = True
                continue
            if in_members and line and not line[0].isspace():
                m = re.match(r"(\S+?\.(?:a|lib))\(([^()\s]+)\)", line)
                if m:
                    members.append((m.group(1), m.group(2)))
                    continue
                if not line.startswith(("/", ".")) and not re.match(r"\S+\.a\(", line):
                    in_members = False
            m = re.match(r"LOAD (.+)$", line)
            if m:
                loaded = m.group(1).strip()
                if re.search(r"\.(o|obj)$", loaded):
                    objects.append(loaded)
                elif re.search(r"\.so(\.\d+)*$", loaded):
                    shared.append(loaded)
    if not objects and not members:
        raise Failure(f"{path}: no objects in the link map (not a map written by GNU ld?)")
    return objects, members, shared


def depfile_paths(path):
    with open(path) as f:
        text = f.read().replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    # Make-style: spaces inside names are escaped.
    return [p.replace("\\ ", " ") for p in re.split(r"(?<!\\)\s+", deps.strip()) if p]


def find_member_depfile(archive, member):
    """The dependency file of an archive member of ours.

    A library libNAME.a keeps its objects in CMakeFiles/NAME.dir/ beside it.
    The MinGW link of a module first packs its objects into
    CMakeFiles/NAME.dir/objects.a from the response files beside it, which
    list the objects relative to the folder the link ran in.
    """
    folder = os.path.dirname(archive)
    if os.path.basename(archive) == "objects.a" and folder.endswith(".dir"):
        link_dir = os.path.dirname(os.path.dirname(folder))
        listed = []
        for entry in sorted(os.listdir(folder)):
            if re.fullmatch(r"objects\d+(\.rsp)?", entry):
                with open(os.path.join(folder, entry)) as f:
                    listed += [os.path.join(link_dir, p) for p in shlex.split(f.read())]
        found = [p + ".d" for p in listed if os.path.basename(p) == member and os.path.exists(p + ".d")]
        where = f"the objects listed beside {archive}"
    else:
        target = re.sub(r"^lib", "", re.sub(r"\.(a|lib)$", "", os.path.basename(archive)))
        objects_dir = os.path.join(folder, "CMakeFiles", target + ".dir")
        found = [os.path.join(f, member + ".d") for f, _, files in os.walk(objects_dir) if member + ".d" in files]
        where = objects_dir
    if len(found) != 1:
        raise Failure(f"cannot tell what {archive}({member}) includes: "
                      f"{'no' if not found else 'more than one'} {member}.d in {where}")
    return os.path.normpath(found[0])


def elf_needed(binary):
    out = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def elf_soname(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    m = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", out)
    return m.group(1) if m else None


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def inventory(ship, trees, ours):
    """{path outside our trees: set of how it is used} for one shipped binary."""
    uses = defaultdict(set)
    link_dir = ship["link_dir"]

    def absolute(p):
        return os.path.normpath(os.path.join(link_dir, p))

    def add_object(obj, depfile=None):
        if any(inside(obj, t) for t in ours):
            depfile = depfile or obj + ".d"
            if not os.path.exists(depfile):
                raise Failure(f"cannot tell what {obj} includes: no {depfile}")
            for dep in depfile_paths(depfile):
                # Where the file lives: a header reached through a link in
                # our build tree (the Windows build's CLI11) is the package's.
                dep = os.path.realpath(absolute(dep))
                if any(inside(dep, t) for t in ours) and not any(inside(dep, t) for t in trees.values()):
                    continue
                uses[dep].add(COMPILED_IN if re.search(r"\.(c|cc|cpp|cxx)$", dep) else HEADERS)
        else:
            uses[obj].add(COMPILED_IN)

    objects, members, shared = parse_map(ship["map"])
    for obj in objects:
        add_object(absolute(obj))
    for archive, member in members:
        archive = absolute(archive)
        if any(inside(archive, t) for t in ours):
            add_object(archive, find_member_depfile(archive, member))
        else:
            uses[archive].add(COMPILED_IN)

    if is_elf(ship["binary"]):
        by_soname = {}
        for lib in shared:
            lib = absolute(lib)
            if is_elf(lib):
                soname = elf_soname(lib)
                if soname:
                    by_soname.setdefault(soname, lib)
        for needed in elf_needed(ship["binary"]):
            if needed not in by_soname:
                raise Failure(f"{ship['name']} needs {needed}, which its link map does not show")
            uses[by_soname[needed]].add(RUN_TIME)
    return uses


def debian_owners(paths):
    """{path: Debian package} for the paths dpkg knows, trying /usr-merged aliases too."""
    def aliases(p):
        out = [p, os.path.realpath(p)]
        for q in list(out):
            for a, b in (("/usr/lib/", "/lib/"), ("/lib/", "/usr/lib/"), ("/usr/lib64/", "/lib64/")):
                if q.startswith(a):
                    out.append(b + q[len(a):])
        return list(dict.fromkeys(out))

    asked = {a: p for p in paths for a in aliases(p)}
    owners = {}
    names = sorted(asked)
    for i in range(0, len(names), 500):
        result = subprocess.run(["dpkg", "-S", *names[i:i + 500]], capture_output=True, text=True)
        for line in result.stdout.splitlines():
            package, sep, path = line.partition(": ")
            if not sep or path not in asked or "diversion" in package:
                continue
            # "pkg:arch" or "pkg1, pkg2": the first owner names it.
            owners.setdefault(asked[path], package.split(",")[0].strip().split(":")[0])
    return owners


def component_of(path, package, components, trees):
    for c in components:
        for tree in c["trees"]:
            if tree in trees and inside(path, trees[tree]):
                return c
        if package and any(fnmatch.fnmatch(package, pattern) for pattern in c["packages"]):
            return c
    return None


def notice_text(component, packages):
    """The first notice file that exists, those of the Debian packages the shipped files use first."""
    used = [n for n in component["notice"] if os.path.basename(os.path.dirname(n)) in packages]
    for source in used + component["notice"]:
        if os.path.isfile(source):
            with open(source, errors="replace") as f:
                return f.read().rstrip() + "\n"
    return None


def paragraphs(text):
    """The blank-line separated paragraphs of a machine-readable copyright file."""
    return [p.strip("\n") for p in re.split(r"\n[ \t]*\n", text) if p.strip()]


def field(paragraph, name):
    """A field's value, its continuation lines joined with spaces; None when absent."""
    match = re.search(rf"^{name}:(.*(?:\n[ \t].*)*)", paragraph, re.M)
    return " ".join(match.group(1).split()) if match else None


def licence_names(expression):
    """The licence short names of a License field's first line: "GPL-2+ or Expat"."""
    return [n for n in re.split(r"\s+(?:or|and)\s+|,\s*", expression.split("\n")[0].strip()) if n]


def applicable_text(text, used_in_tree):
    """The notice without the parts about files the package does not hold.

    In a machine-readable copyright file each file is covered by the last
    Files paragraph whose patterns match it. For a source tree the build
    compiled from (`used_in_tree`: the paths it used, relative to the tree),
    only the paragraphs covering those files are kept; for a Debian package,
    whose files cannot be mapped back to the source, only the paragraphs
    about its packaging (debian/*) go. License paragraphs no kept paragraph
    names go too. Returns the text and the licence of the files it covers,
    the whole package's (Files: *) first.
    """
    parts = paragraphs(text)
    if not parts or field(parts[0], "Format") is None:
        return text, "see below"
    header, rest = parts[0], parts[1:]
    files = [p for p in rest if field(p, "Files") is not None]
    if used_in_tree is not None:
        kept_ids = set()
        for path in used_in_tree:
            covering = [i for i, p in enumerate(files)
                        if any(fnmatch.fnmatchcase(path, pattern) for pattern in field(p, "Files").split())]
            if covering:
                kept_ids.add(covering[-1])
        kept = [p for i, p in enumerate(files) if i in kept_ids]
    else:
        kept = [p for p in files if not all(pattern.startswith("debian/") for pattern in field(p, "Files").split())]
    named = set()
    for p in kept:
        named.update(licence_names(re.search(r"^License:(.*)", p, re.M).group(1)))
    licences = [p for p in rest if field(p, "Files") is None and field(p, "License") is not None
                and licence_names(re.search(r"^License:(.*)", p, re.M).group(1))[0] in named]
    whole = next((p for p in kept if field(p, "Files").split() == ["*"]), kept[0] if kept else None)
    licence = " ".join(re.search(r"^License:(.*)", whole, re.M).group(1).split()) if whole else "see below"
    return "\n\n".join([header] + kept + licences) + "\n", licence


def upstream_version(package):
    """The upstream part of an installed Debian package's version: 2.2.0 of 1:2.2.0-4+b1."""
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True,
                             text=True).stdout.strip()
    return re.sub(r"^\d+:", "", version).rsplit("-", 1)[0] if version else ""


def tree_version(folder):
    """What the fetch recorded beside the sources of a tree: FOLDER.version, or
    a SUBFOLDER.version inside it where the sources sit one level down."""
    folder = folder.rstrip("/")
    for candidate in [folder + ".version"] + sorted(glob.glob(os.path.join(folder, "*.version"))):
        if os.path.isfile(candidate):
            with open(candidate) as f:
                return f.read().strip()
    return ""


def build(manifest, components_path, title):
    ships, trees, ours = read_manifest(manifest)
    if not ships:
        raise Failure(f"{manifest} names no shipped file")
    components = read_components(components_path)

    uses = {ship["name"]: inventory(ship, trees, ours) for ship in ships}
    all_paths = sorted({p for u in uses.values() for p in u})
    owners = debian_owners([p for p in all_paths if not any(inside(p, t) for t in trees.values())])

    # component name -> shipped file -> how it is used
    found = defaultdict(lambda: defaultdict(set))
    # component name -> the Debian packages its files came from
    packages_of = defaultdict(set)
    # what no component names -> shipped file -> its paths
    unknown = defaultdict(lambda: defaultdict(list))
    for name, paths in uses.items():
        for path, how in sorted(paths.items()):
            package = owners.get(path)
            component = component_of(path, package, components, trees)
            if component is None:
                unknown[f"Debian package {package}" if package else path][name].append(path)
                continue
            found[component["name"]][name] |= how
            if package:
                packages_of[component["name"]].add(package)
    problems = []
    for origin, by_file in sorted(unknown.items()):
        example = next(iter(by_file.values()))[0]
        problems.append(f"{origin} (for example {example}), used by {', '.join(sorted(by_file))}, is in no "
                        f"component of {components_path}: add it with its licence notice, or with why its terms "
                        f"ask for none")

    # component name -> paths used inside the source trees it was compiled from
    tree_paths = defaultdict(list)
    for paths in uses.values():
        for path in paths:
            for c in components:
                for tree in c["trees"]:
                    if tree in trees and inside(path, trees[tree]):
                        tree_paths[c["name"]].append(os.path.relpath(path, trees[tree]))

    texts = {}
    licences = {}
    versions = {}
    for c in components:
        if c["name"] in found and c["notice"]:
            text = notice_text(c, packages_of[c["name"]])
            if text is None:
                problems.append(f"no licence text for {c['name']}: none of {' '.join(c['notice'])} exists")
                continue
            texts[c["name"]], licences[c["name"]] = applicable_text(text, tree_paths.get(c["name"]))
            found_versions = {upstream_version(p) for p in packages_of[c["name"]]}
            found_versions |= {tree_version(trees[t]) for t in c["trees"] if t in trees and c["name"] in tree_paths}
            versions[c["name"]] = ", ".join(sorted(v for v in found_versions if v)) or "-"
    if problems:
        raise Failure("\n".join(problems))

    rule = "=" * 78
    noticed = [c for c in components if c["name"] in found and c["notice"]]
    unnoticed = [c for c in components if c["name"] in found and c["none"]]
    out = [f"Third-party notices for {title}", "",
           "The files of this package contain, or load at run time, the third-party",
           "components below. Each section lists the files that use it, then its",
           "licence terms.", ""]
    table = [("Component", "Version", "Licence", "Below")]
    for number, c in enumerate(noticed, 1):
        table.append((c["name"], versions[c["name"]], licences[c["name"]], f"section {number}"))
    widths = [max(len(row[i]) for row in table) for i in range(3)]
    for row in table:
        out.append("  " + "  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row[:3])) + "  " + row[3])
    if unnoticed:
        out += [""] + textwrap.wrap("Also used, under terms that ask for no notice here: " +
                                    ", ".join(c["name"] for c in unnoticed) + f" (section {len(noticed) + 1}).",
                                    78, break_on_hyphens=False)
    out.append("")
    for number, c in enumerate(noticed, 1):
        out += [rule, f"{number}. {c['name']}" + (f": {c['about']}" if c["about"] else "")]
        for name, how in sorted(found[c["name"]].items()):
            out.append(f"  {name}: {'; '.join(sorted(how))}")
        out += [rule, "", texts[c["name"]]]
    if unnoticed:
        out += [rule, f"{len(noticed) + 1}. Also used, under terms that ask for no notice here:", rule, ""]
        for c in unnoticed:
            files = ", ".join(sorted(found[c["name"]]))
            line = f"- {c['name']}" + (f" ({c['about']})" if c["about"] else "") + f", used by {files}: {c['none']}."
            out += textwrap.wrap(line, 78, subsequent_indent="  ", break_on_hyphens=False)
        out.append("")
    return "\n".join(out), noticed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--components", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        text, noticed = build(args.manifest, args.components, args.title)
    except (Failure, OSError, subprocess.CalledProcessError) as e:
        print(f"notices: {e}", file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    temporary = args.out + ".part"
    with open(temporary, "w") as f:
        f.write(text)
    os.replace(temporary, args.out)
    print(f"notices: {args.out}: {', '.join(c['name'] for c in noticed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
