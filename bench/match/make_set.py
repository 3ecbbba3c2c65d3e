#!/usr/bin/python3
"""Makes the font-matching benchmark set: pictures of known text in known fonts of the
benchmark corpus, drawn by Pillow (never by this project's renderer) and degraded as real
screenshots and photos of print are: scaled, blurred, JPEG-compressed, tinted, noisy, tilted.

Only fonts whose drawing of a text is unique in the corpus are used: a font is left out when
another face of the corpus draws the same text alike, since no method could tell them apart.

Usage: make_set.py CORPUS OUT_DIR SEED COUNT_PER_SCRIPT
Writes OUT_DIR/*.png|jpg and OUT_DIR/set.tsv (file, text, font relative to CORPUS, face,
script, ink height in pixels, degradations).
"""
import io
import os
import random
import sys

import numpy as np
from fontTools.ttLib import TTCollection, TTFont
from PIL import Image, ImageDraw, ImageFilter, ImageFont

LATIN = ["Handgloves", "Quiz Jumpy", "Fabric Sky", "Waveform", "Regal Dusk", "Bright Hamlet",
         "Oxford 1984", "Vintage Map"]
CHINESE = ["字体识别", "永和九年", "春眠不觉晓", "风光无限", "山高水长", "书法艺术", "海内存知己"]
FONT_EXT = (".ttf", ".otf", ".ttc", ".otc")


def faces(corpus):
    for root, _, files in os.walk(corpus, followlinks=True):
        for name in sorted(files):
            if not name.lower().endswith(FONT_EXT):
                continue
            path = os.path.join(root, name)
            try:
                if name.lower().endswith((".ttc", ".otc")):
                    fonts = TTCollection(path, lazy=True).fonts
                else:
                    fonts = [TTFont(path, lazy=True)]
                for i, f in enumerate(fonts):
                    cmap = f.getBestCmap() or {}
                    variable = "fvar" in f
                    yield path, i, set(cmap), variable
            except Exception:
                continue


def draw(path, face, text, size):
    font = ImageFont.truetype(path, size, index=face)
    box = font.getbbox(text)
    w, h = box[2] - box[0], box[3] - box[1]
    if w <= 0 or h <= 0:
        return None
    img = Image.new("L", (w + 2 * size, h + size), 0)
    ImageDraw.Draw(img).text((size - box[0], size // 2 - box[1]), text, font=font, fill=255)
    return img


def signature(img):
    """The ink cut to its box and scaled to 24 x 96, as a vector."""
    a = np.asarray(img, dtype=np.float32) / 255
    ys, xs = np.nonzero(a > 0.3)
    if len(xs) == 0:
        return None
    a = a[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    aspect = a.shape[1] / a.shape[0]
    small = Image.fromarray((a * 255).astype(np.uint8)).resize((96, 24), Image.BILINEAR)
    return np.asarray(small, dtype=np.float32) / 255, aspect


SIGNATURES = {}


def cached_signature(path, face, text):
    key = (path, face, text)
    if key not in SIGNATURES:
        try:
            SIGNATURES[key] = signature(draw(path, face, text, 48))
        except Exception:
            SIGNATURES[key] = None
    return SIGNATURES[key]


def alike(s, t):
    (a, ra), (b, rb) = s, t
    return abs(ra - rb) / max(ra, rb) < 0.02 and np.abs(a - b).mean() < 0.02


def degrade(rng, ink, height):
    """Lays the white-on-black ink mask on a ground and degrades it; returns (image, notes)."""
    notes = []
    bright = rng.random() < 0.2
    if rng.random() < 0.5:
        ground = tuple(rng.randint(200, 255) for _ in range(3))
        color = tuple(rng.randint(0, 90) for _ in range(3))
        notes.append("tint")
    else:
        ground, color = (255, 255, 255), (0, 0, 0)
    if bright:
        ground, color = color, ground
        notes.append("light-on-dark")
    img = Image.composite(Image.new("RGB", ink.size, color), Image.new("RGB", ink.size, ground), ink)
    if rng.random() < 0.5:
        angle = rng.uniform(-2, 2)
        img = img.rotate(angle, Image.BICUBIC, expand=True, fillcolor=ground)
        notes.append("tilt%.1f" % angle)
    if rng.random() < 0.5:
        f = rng.uniform(0.6, 0.9)
        w, h = img.size
        img = img.resize((max(1, int(w * f)), max(1, int(h * f))), Image.LANCZOS)
        img = img.resize((w, h), Image.BILINEAR)
        notes.append("rescale%.2f" % f)
    if rng.random() < 0.5:
        r = rng.uniform(0.4, 1.0)
        img = img.filter(ImageFilter.GaussianBlur(r))
        notes.append("blur%.1f" % r)
    if rng.random() < 0.4:
        sigma = rng.uniform(4, 12)
        a = np.asarray(img, dtype=np.float32)
        a = a + np.random.default_rng(rng.randint(0, 1 << 30)).normal(0, sigma, a.shape)
        img = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))
        notes.append("noise%.0f" % sigma)
    jpeg = rng.random() < 0.5
    if jpeg:
        q = rng.randint(40, 85)
        notes.append("jpeg%d" % q)
        out = io.BytesIO()
        img.save(out, "JPEG", quality=q)
        return out.getvalue(), "jpg", notes
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue(), "png", notes


def main():
    corpus, out_dir, seed, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(seed)
    os.makedirs(out_dir, exist_ok=True)
    all_faces = list(faces(corpus))
    rows = []
    for script, texts in (("latin", LATIN), ("chinese", CHINESE)):
        made = 0
        tries = 0
        while made < count and tries < count * 20:
            tries += 1
            text = rng.choice(texts)
            needed = {ord(c) for c in text if not c.isspace()}
            able = [(p, i, v) for p, i, cmap, v in all_faces if needed <= cmap]
            if not able:
                continue
            path, face, variable = rng.choice(able)
            if variable:
                continue
            mine = cached_signature(path, face, text)
            if mine is None:
                continue
            unique = True
            for p, i, _ in able:
                if (p, i) == (path, face):
                    continue
                other = cached_signature(p, i, text)
                if other is not None and alike(mine, other):
                    unique = False
                    break
            if not unique:
                continue
            height = rng.randint(30, 60)
            # Pillow's size is the em; find the size whose ink is `height` pixels tall.
            probe = draw(path, face, text, 100)
            box = probe.getbbox()
            size = max(6, round(100 * height / (box[3] - box[1])))
            ink = draw(path, face, text, size)
            data, ext, notes = degrade(rng, ink, height)
            name = "%s-%03d.%s" % (script, made, ext)
            with open(os.path.join(out_dir, name), "wb") as f:
                f.write(data)
            rows.append((name, text, os.path.relpath(path, corpus), str(face), script,
                         str(height), ",".join(notes) or "clean"))
            made += 1
            print(name, text, rows[-1][2], file=sys.stderr)
    with open(os.path.join(out_dir, "set.tsv"), "w") as f:
        f.write("#file\ttext\tfont\tface\tscript\theight\tdegradations\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


if __name__ == "__main__":
    main()
