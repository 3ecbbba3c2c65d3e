#!/usr/bin/env python3
"""Writes generator/names/cjk_codepages.inc: how the Windows CJK code pages of name records read
every one- and two-byte code, and Wansung's jamo make-up sequences, from Python's own codecs.

Run from the repository root after changing the list below; the output is committed.
Each code page gets the code points of its bytes 0x80-0xFF that stand alone (0: none), and for
each lead byte the range of second bytes it takes with their code points (0: invalid code).
"""
import pathlib

CODE_PAGES = [
    # (table prefix, Python codec)
    ("SHIFT_JIS", "shift_jis"),
    ("GB2312", "gb2312"),
    ("BIG5", "big5"),
    ("WANSUNG", "euc_kr"),
    ("JOHAB", "johab"),
]

# Wansung spells a syllable outside its 2,350 as the filler and three jamo codes (initial
# consonant, vowel, final consonant or the filler), all with this first byte.
JAMO_FIRST_BYTE = 0xA4
JAMO_FILLER = 0xD4


def reading(codec, code):
    """The text the codec reads from the bytes, or None when it rejects them."""
    try:
        return code.decode(codec)
    except UnicodeDecodeError:
        return None


def single_bytes(codec):
    out = []
    for byte in range(0x80, 0x100):
        text = reading(codec, bytes([byte]))
        if text is not None and len(text) != 1:
            raise SystemExit(f"{codec}: byte {byte:#x} reads as {len(text)} characters")
        out.append(ord(text) if text else 0)
    for byte in range(0x80):
        if reading(codec, bytes([byte])) != chr(byte):
            raise SystemExit(f"{codec}: byte {byte:#x} is not ASCII")
    return out


def lead_rows(codec, singles):
    """{lead: (first second byte, code points from there to the last valid one)}."""
    rows = {}
    for lead in range(0x80, 0x100):
        if singles[lead - 0x80]:
            continue
        codes = {}
        for trail in range(0x100):
            text = reading(codec, bytes([lead, trail]))
            if text is None:
                continue
            if len(text) != 1 or not 0 < ord(text) <= 0xFFFF:
                raise SystemExit(f"{codec}: {lead:02X}{trail:02X} reads as {text!r}")
            codes[trail] = ord(text)
        if codes:
            first, last = min(codes), max(codes)
            rows[lead] = (first, [codes.get(t, 0) for t in range(first, last + 1)])
    if len(sum((r[1] for r in rows.values()), [])) > 0xFFFF:
        raise SystemExit(f"{codec}: too many codes for 16-bit offsets")
    return rows


def make_up_slots(codec):
    """Each jamo's index in Unicode's syllable composition, per make-up slot and second byte
    0xA1-0xFE, -1 where the codec rejects it; checked against every combination."""

    def syllable(initial, vowel, final):
        code = bytes([JAMO_FIRST_BYTE, JAMO_FILLER, JAMO_FIRST_BYTE, initial, JAMO_FIRST_BYTE,
                      vowel, JAMO_FIRST_BYTE, final])
        text = reading(codec, code)
        return ord(text) - 0xAC00 if text and len(text) == 1 else None

    if reading(codec, bytes([JAMO_FIRST_BYTE, JAMO_FILLER])) is not None:
        raise SystemExit(f"{codec}: the filler alone reads as a character")
    seconds = range(0xA1, 0xFF)
    ga, a, none = 0xA1, 0xBF, JAMO_FILLER  # the syllable 가 with no final consonant
    if syllable(ga, a, none) != 0:
        raise SystemExit(f"{codec}: no make-up sequences")
    initial = [-1 if (s := syllable(b, a, none)) is None else s // 588 for b in seconds]
    vowel = [-1 if (s := syllable(ga, b, none)) is None else s % 588 // 28 for b in seconds]
    final = [-1 if (s := syllable(ga, a, b)) is None else s % 28 for b in seconds]
    for i, first in enumerate(seconds):
        for v, middle in enumerate(seconds):
            for f, last in enumerate(seconds):
                parts = (initial[i], vowel[v], final[f])
                want = None if -1 in parts else (parts[0] * 21 + parts[1]) * 28 + parts[2]
                if syllable(first, middle, last) != want:
                    raise SystemExit(f"{codec}: make-up {first:02X} {middle:02X} {last:02X}")
    return initial, vowel, final


def numbers(values, per_line, hex_digits=0):
    cell = (lambda v: f"0x{v:0{hex_digits}X}") if hex_digits else str
    return [
        "    " + ", ".join(cell(v) for v in values[i : i + per_line]) + ","
        for i in range(0, len(values), per_line)
    ]


def code_page_lines(name, codec):
    singles = single_bytes(codec)
    rows = lead_rows(codec, singles)
    lead_min, lead_max = min(rows), max(rows)
    codes, row_cells = [], []
    for lead in range(lead_min, lead_max + 1):
        first, row = rows.get(lead, (1, []))
        row_cells.append(f"{{0x{first:02X}, 0x{first + len(row) - 1:02X}, {len(codes)}}}")
        codes += row
    lines = [f"// Python codec {codec}"]
    lines.append(f"inline constexpr std::array<char16_t, 128> {name}_SINGLE_BYTES = {{")
    lines += numbers(singles, 8, 4)
    lines.append("};")
    lines.append(f"inline constexpr char16_t {name}_CODES[] = {{")
    lines += numbers(codes, 12, 4)
    lines.append("};")
    lines.append(f"inline constexpr LeadRow {name}_ROWS[] = {{")
    lines += ["    " + ", ".join(row_cells[i : i + 4]) + "," for i in range(0, len(row_cells), 4)]
    lines.append("};")
    lines.append(f"inline constexpr LeadBytes {name}_LEADS{{0x{lead_min:02X}, {name}_ROWS, {name}_CODES}};")
    lines.append("")
    return lines


def main():
    lines = [
        "// Generated by scripts/gen_cjk_codepages.py; do not edit.",
        "",
    ]
    for name, codec in CODE_PAGES:
        lines += code_page_lines(name, codec)
    initial, vowel, final = make_up_slots("euc_kr")
    lines.append("// Python codec euc_kr: jamo make-up sequences, by second byte from 0xA1")
    lines.append(f"inline constexpr unsigned char MAKE_UP_FIRST_BYTE = 0x{JAMO_FIRST_BYTE:02X};")
    lines.append(f"inline constexpr unsigned char MAKE_UP_FILLER = 0x{JAMO_FILLER:02X};")
    for slot, table in (("INITIAL", initial), ("VOWEL", vowel), ("FINAL", final)):
        lines.append(f"inline constexpr std::array<signed char, {len(table)}> MAKE_UP_{slot} = {{")
        lines += numbers(table, 16)
        lines.append("};")
    lines.append("")
    target = pathlib.Path(__file__).resolve().parent.parent / "generator" / "names" / "cjk_codepages.inc"
    target.write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
