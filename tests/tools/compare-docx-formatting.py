#!/usr/bin/env python3
"""Compares what a reader sees in two .docx files: for every character of every story its
effective run properties (document defaults, table style, paragraph style chain, character style
chain, direct formatting), its link and the effective properties of its paragraph; for every table
cell its effective margins and cell properties; section settings; bookmarks.

Two documents that differ only in where formatting is stated (defaults, styles or direct) compare
equal. Exit 0 when equal, 1 with the first differences listed otherwise.

usage: compare-docx-formatting.py BEFORE.docx AFTER.docx [--max N]
"""
import sys
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"

ONOFF = {"b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "vanish", "keepNext", "keepLines",
         "pageBreakBefore", "bidi", "noWrap", "cantSplit", "tblHeader", "outline", "shadow", "emboss", "imprint",
         "webHidden", "rtl", "cs", "noProof", "snapToGrid", "contextualSpacing", "widowControl"}
# What an unstated property means, so "stated as the default" equals "not stated".
NEUTRAL_R = {"b@val": "0", "bCs@val": "0", "i@val": "0", "iCs@val": "0", "caps@val": "0", "smallCaps@val": "0",
             "strike@val": "0", "dstrike@val": "0", "vanish@val": "0", "u@val": "none", "color@val": "auto",
             "vertAlign@val": "baseline", "highlight@val": "none", "spacing@val": "0", "shd": "none"}
NEUTRAL_P = {"keepNext@val": "0", "keepLines@val": "0", "pageBreakBefore@val": "0", "bidi@val": "0",
             "jc@val": "left", "spacing@before": "0", "spacing@after": "0", "spacing@line": "240",
             "spacing@lineRule": "auto", "ind@left": "0", "ind@right": "0", "ind@first": "0", "shd": "none"}
# A paragraph mark shows only through its size (the height of an empty line): its colour, lines,
# shading and language are never seen.
UNSEEN_ON_MARK = {"color", "u", "strike", "dstrike", "highlight", "shd", "lang"}
# Below U+1100 every character is set in the Latin face: the East Asian face and language of such
# text are never seen.
EAST_ASIAN_ONLY = {"rFonts@eastAsia", "lang@eastAsia"}
# Cells stand their content at the top unless they say otherwise.
NEUTRAL_CELL = {"vAlign@val": "top"}


def local(tag):
    return tag.split("}", 1)[1] if "}" in tag else tag


def onoff(v):
    return "0" if v in ("0", "false", "off") else "1"


def props(el, neutral):
    """Flattens a pPr/rPr/tcPr element into atomic key -> value pairs (later levels override)."""
    out = {}
    if el is None:
        return out
    for c in el:
        n = local(c.tag)
        if n in ("rPr", "pStyle", "rStyle", "sectPr", "pPrChange", "rPrChange", "tblStyle"):
            continue
        if n == "shd":
            fill = c.get(W + "fill", "auto")
            val = c.get(W + "val", "clear")
            out["shd"] = "none" if (fill == "auto" and val in ("clear", "nil")) else val + "/" + fill + "/" + c.get(W + "color", "auto")
            continue
        if n == "tabs":
            out["tabs"] = ";".join(sorted("%s/%s/%s" % (t.get(W + "val"), t.get(W + "pos"), t.get(W + "leader", "none")) for t in c))
            continue
        if n in ("pBdr", "tblBorders", "tcBorders", "tblCellMar", "tcMar", "numPr"):
            for side in c:
                for k, v in side.attrib.items():
                    out["%s/%s@%s" % (n, local(side.tag), local(k))] = v
            continue
        if n == "ind":
            for k, v in c.attrib.items():
                k = local(k)
                if k == "firstLine":
                    out["ind@first"] = v
                elif k == "hanging":
                    out["ind@first"] = str(-int(v))
                else:
                    out["ind@" + ("left" if k == "start" else "right" if k == "end" else k)] = v
            continue
        if not c.attrib:
            out[n + "@val"] = "1" if n in ONOFF else ""
            continue
        for k, v in c.attrib.items():
            k = local(k)
            out[n + "@" + k] = onoff(v) if (n in ONOFF and k == "val") else v
    return out


class Styles:
    def __init__(self, z):
        root = ET.fromstring(z.read("word/styles.xml"))
        self.by_id = {}
        self.default = {}
        dd = root.find(W + "docDefaults")
        self.def_r = props(dd.find(W + "rPrDefault/" + W + "rPr"), NEUTRAL_R) if dd is not None else {}
        self.def_p = props(dd.find(W + "pPrDefault/" + W + "pPr"), NEUTRAL_P) if dd is not None else {}
        for s in root.findall(W + "style"):
            sid = s.get(W + "styleId")
            t = s.get(W + "type")
            based = s.find(W + "basedOn")
            self.by_id[sid] = dict(type=t, based=based.get(W + "val") if based is not None else None,
                                   p=props(s.find(W + "pPr"), NEUTRAL_P), r=props(s.find(W + "rPr"), NEUTRAL_R),
                                   tbl=props(s.find(W + "tblPr"), {}), mark=None)
            if s.get(W + "default") in ("1", "true"):
                self.default[t] = sid
        self.cache = {}

    def chain(self, sid, kind):
        key = (sid, kind)
        if key in self.cache:
            return self.cache[key]
        out, seen, order = {}, set(), []
        while sid and sid in self.by_id and sid not in seen:
            seen.add(sid)
            order.append(self.by_id[sid])
            sid = self.by_id[sid]["based"]
        for s in reversed(order):
            out.update(s[kind])
        self.cache[key] = out
        return out


def freeze(d, neutral):
    full = dict(neutral)
    full.update(d)
    return tuple(sorted((k, v) for k, v in full.items() if neutral.get(k) != v or k not in neutral))


class Story:
    """Walks one story part and lists what a reader sees."""

    def __init__(self, styles, rels):
        self.st = styles
        self.rels = rels
        self.chars = []     # (char, run props, link)
        self.paras = []     # paragraph props
        self.cells = []     # cell props
        self.tables = []
        self.other = []     # section settings, bookmarks

    def run_props(self, ppr_style, tbl_style, rpr):
        d = dict(self.st.def_r)
        if tbl_style:
            d.update(self.st.chain(tbl_style, "r"))
        d.update(self.st.chain(ppr_style, "r"))
        if rpr is not None:
            rs = rpr.find(W + "rStyle")
            if rs is not None:
                d.update(self.st.chain(rs.get(W + "val"), "r"))
            d.update(props(rpr, NEUTRAL_R))
        return freeze(d, NEUTRAL_R)

    def para(self, p, tbl_style):
        ppr = p.find(W + "pPr")
        ps = ppr.find(W + "pStyle") if ppr is not None else None
        sid = ps.get(W + "val") if ps is not None else self.st.default.get("paragraph")
        d = dict(self.st.def_p)
        if tbl_style:
            d.update(self.st.chain(tbl_style, "p"))
        d.update(self.st.chain(sid, "p"))
        d.update(props(ppr, NEUTRAL_P))
        mark = self.run_props(sid, tbl_style, ppr.find(W + "rPr") if ppr is not None else None)
        mark = tuple((k, v) for k, v in mark if k.split("@")[0] not in UNSEEN_ON_MARK and k not in EAST_ASIAN_ONLY)
        self.paras.append((freeze(d, NEUTRAL_P), mark))
        if ppr is not None and ppr.find(W + "sectPr") is not None:
            self.sect(ppr.find(W + "sectPr"))
        self.inline(p, sid, tbl_style, None)
        self.chars.append(("\u00b6", mark, None))

    def inline(self, el, sid, tbl_style, link):
        for c in el:
            n = local(c.tag)
            if n == "r":
                rp = self.run_props(sid, tbl_style, c.find(W + "rPr"))
                latin = tuple((k, v) for k, v in rp if k not in EAST_ASIAN_ONLY)
                for t in c:
                    tn = local(t.tag)
                    if tn in ("t", "instrText"):
                        for ch in (t.text or ""):
                            self.chars.append((ch, rp if ord(ch) >= 0x1100 else latin, link))
                    elif tn == "tab":
                        self.chars.append(("\t", latin, link))
                    elif tn == "br":
                        self.chars.append(("\v" if t.get(W + "type") != "page" else "\f", latin, link))
                    elif tn == "fldChar":
                        self.chars.append(("{" + t.get(W + "fldCharType") + "}", latin, link))
                    elif tn in ("drawing", "pict"):
                        self.chars.append(("[" + tn + "]", latin, link))
            elif n == "hyperlink":
                target = c.get(W + "anchor")
                if target is not None:
                    target = "#" + target
                else:
                    target = self.rels.get(c.get(R + "id"), "?")
                self.inline(c, sid, tbl_style, target)
            elif n == "bookmarkStart":
                self.other.append(("bookmark", c.get(W + "name")))
            elif n in ("smartTag", "customXml", "sdt", "sdtContent", "fldSimple", "ins"):
                self.inline(c, sid, tbl_style, link)

    def sect(self, s):
        parts = []
        for c in s:
            n = local(c.tag)
            if n in ("headerReference", "footerReference"):
                parts.append(n + ":" + c.get(W + "type"))
            else:
                parts.append(n + repr(sorted((local(k), v) for k, v in c.attrib.items())))
        self.other.append(("section", tuple(parts)))

    def blocks(self, el, tbl_style=None):
        for c in el:
            n = local(c.tag)
            if n == "p":
                self.para(c, tbl_style)
            elif n == "tbl":
                self.table(c)
            elif n == "sectPr":
                self.sect(c)
            elif n in ("sdt", "sdtContent", "customXml"):
                self.blocks(c, tbl_style)

    def table(self, t):
        tp = t.find(W + "tblPr")
        ts = tp.find(W + "tblStyle") if tp is not None else None
        sid = ts.get(W + "val") if ts is not None else self.st.default.get("table")
        td = dict(self.st.chain(sid, "tbl"))
        td.update(props(tp, {}))
        grid = tuple(g.get(W + "w") for g in t.findall(W + "tblGrid/" + W + "gridCol"))
        self.tables.append((freeze({k: v for k, v in td.items() if not k.startswith("tblCellMar")}, {}), grid))
        for tr in t.findall(W + "tr"):
            self.other.append(("row", freeze(props(tr.find(W + "trPr"), {}), {})))
            for tc in tr.findall(W + "tc"):
                cd = {}
                for k, v in td.items():  # the table's cell margins are the cells' defaults
                    if k.startswith("tblCellMar/"):
                        cd["tcMar/" + k.split("/", 1)[1]] = v
                cd.update(props(tc.find(W + "tcPr"), {}))
                self.cells.append(freeze(cd, NEUTRAL_CELL))
                self.blocks(tc, sid)


def rels_of(z, part):
    name = part.rsplit("/", 1)
    path = name[0] + "/_rels/" + name[1] + ".rels"
    if path not in z.namelist():
        return {}
    root = ET.fromstring(z.read(path))
    return {r.get("Id"): r.get("Target") for r in root.findall(PR + "Relationship")}


def read(path):
    z = zipfile.ZipFile(path)
    st = Styles(z)
    out = {}
    names = ["word/document.xml"] + sorted(n for n in z.namelist() if n.startswith("word/header") or n.startswith("word/footer"))
    for name in names:
        s = Story(st, rels_of(z, name))
        root = ET.fromstring(z.read(name))
        body = root.find(W + "body")
        s.blocks(body if body is not None else root)
        out[name] = s
    extra = {n: z.read(n) for n in ("word/numbering.xml", "word/settings.xml") if n in z.namelist()}
    return out, extra


def segments(chars):
    """Runs of characters with the same look, so documents that split text differently compare."""
    segs = []
    for ch, rp, link in chars:
        if segs and segs[-1][1] == rp and segs[-1][2] == link:
            segs[-1][0].append(ch)
        else:
            segs.append([[ch], rp, link])
    return [("".join(s[0]), s[1], s[2]) for s in segs]


def main():
    args = sys.argv[1:]
    limit = 10
    if "--max" in args:
        i = args.index("--max")
        limit = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        print(__doc__)
        return 2
    a, ax = read(args[0])
    b, bx = read(args[1])
    problems = []
    if sorted(a) != sorted(b):
        problems.append("story parts differ: %s vs %s" % (sorted(a), sorted(b)))
    for n in ("word/numbering.xml", "word/settings.xml"):
        if ax.get(n) != bx.get(n):
            problems.append(n + " differs")
    for name in sorted(set(a) & set(b)):
        sa, sb = a[name], b[name]
        for what in ("paras", "cells", "tables", "other"):
            la, lb = getattr(sa, what), getattr(sb, what)
            if len(la) != len(lb):
                problems.append("%s: %d %s before, %d after" % (name, len(la), what, len(lb)))
            for i, (x, y) in enumerate(zip(la, lb)):
                if x != y:
                    problems.append("%s %s #%d:\n  before %s\n  after  %s" % (name, what, i, x, y))
                    if len(problems) >= limit:
                        break
        ga, gb = segments(sa.chars), segments(sb.chars)
        if len(ga) != len(gb):
            problems.append("%s: %d text segments before, %d after" % (name, len(ga), len(gb)))
        for i, (x, y) in enumerate(zip(ga, gb)):
            if x != y:
                problems.append("%s text segment #%d:\n  before %r\n  after  %r" % (name, i, x, y))
                if len(problems) >= limit:
                    break
    if problems:
        for p in problems[:limit]:
            print(p)
        print("DIFFERENT (%d differences shown at most)" % limit)
        return 1
    total = sum(len(s.chars) for s in a.values())
    print("same: %d characters, %d paragraphs, %d cells" % (total, sum(len(s.paras) for s in a.values()),
                                                            sum(len(s.cells) for s in a.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
