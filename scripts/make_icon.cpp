// Draws the program's icon at every size the desktops ask for and writes resources/Velmora.ico
// (PNG-compressed entries) and resources/icons/velmora-<size>.png.
// Build: cmake --build build --target velmora_make_icon
// Run:   QT_QPA_PLATFORM=offscreen build/bin/velmora_make_icon resources
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// Ends of the tile's top-to-bottom gradient; ACCENT also colours the letters on the page.
const QColor ACCENT(0x16, 0x77, 0xFF);
const QColor ACCENT_DARK(0x09, 0x58, 0xD9);

QFont letter_font(double pixels) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // The size is rounded to whole pixels and kept at least 1, since a pixel size must be positive.
  font.setPixelSize(qMax(1, qRound(pixels)));
  font.setWeight(QFont::Black);
  // Full hinting snaps glyph outlines to the pixel grid, which keeps stems sharp at the smallest
  // sizes.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// A blue tile holding a white page with "Aa"; small sizes drop the page and keep bold
// white letters, which stay readable at 16 pixels.
QImage draw_icon(int size) {
  // Premultiplied ARGB filled transparent, so the area outside the rounded corners stays
  // see-through in the PNGs.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double s = size;
  const QRectF tile(0, 0, s, s);
  QLinearGradient shade(0, 0, 0, s);
  shade.setColorAt(0, ACCENT);
  shade.setColorAt(1, ACCENT_DARK);
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  // The corner radius is a fifth of the side: 51.2 pixels at 256, 3.2 at 16.
  p.drawRoundedRect(tile, s * 0.2, s * 0.2);

  // Below 32 pixels only the letters are drawn: at 24 they get a pixel size of round(0.72 × 24) =
  // 17 and are raised by 4 percent of the side.
  if (size < 32) {
    p.setPen(Qt::white);
    p.setFont(letter_font(s * 0.72));
    p.drawText(QRectF(0, -s * 0.04, s, s), Qt::AlignCenter, QStringLiteral("Aa"));
    return image;
  }
  // The page is 60 × 72 percent of the tile, placed at (20%, 14%); at 256 that is about 154 × 184
  // pixels from (51, 36), with a fold 41 pixels wide.
  const QRectF sheet(s * 0.2, s * 0.14, s * 0.6, s * 0.72);
  const double fold = s * 0.16;
  QPainterPath page;
  page.moveTo(sheet.topLeft());
  page.lineTo(sheet.right() - fold, sheet.top());
  page.lineTo(sheet.right(), sheet.top() + fold);
  page.lineTo(sheet.bottomRight());
  page.lineTo(sheet.bottomLeft());
  page.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(page);
  // The fold triangle is filled pale blue after the page so it lies on top of the page's cut
  // corner.
  QPainterPath corner;
  corner.moveTo(sheet.right() - fold, sheet.top());
  corner.lineTo(sheet.right() - fold, sheet.top() + fold);
  corner.lineTo(sheet.right(), sheet.top() + fold);
  corner.closeSubpath();
  p.setBrush(QColor(0xD6, 0xE4, 0xFF));
  p.drawPath(corner);
  p.setPen(ACCENT);
  p.setFont(letter_font(s * 0.34));
  p.drawText(QRectF(sheet.left(), sheet.top() + s * 0.08, sheet.width(), sheet.height() * 0.6),
             Qt::AlignCenter, QStringLiteral("Aa"));
  // Three sample lines under the letters, as on a preview page.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xB8, 0xCF, 0xF5));
  // Bars are never thinner than one pixel; at 32 the product 0.035 × 32 = 1.12 is just above that
  // limit.
  const double line_h = qMax(1.0, s * 0.035);
  for (int i = 0; i < 3; ++i) {
    // Bars sit at 70, 80 and 90 percent of the page's height and shrink from 70 to 55 to 40
    // percent of its width.
    const double y = sheet.top() + sheet.height() * (0.7 + 0.1 * i);
    const double w = sheet.width() * (0.7 - 0.15 * i);
    p.drawRect(QRectF(sheet.left() + sheet.width() * 0.15, y, w, line_h));
  }
  return image;
}

// Encoded in memory so the bytes can be embedded directly as ICO entries.
QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// ICO fields are little-endian on every host; qToLittleEndian swaps only on big-endian ones.
void put16(QByteArray& out, quint16 v) {
  v = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&v), 2);
}

void put32(QByteArray& out, quint32 v) {
  v = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&v), 4);
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as failure, just as a failed open does.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  // Created before any drawing, because QPainter's text rendering needs the application's font
  // system.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora_make_icon RESOURCES_DIR\n");
    return 2;
  }
  const QDir out_dir(QString::fromLocal8Bit(argv[1]));
  // Creates the output directory and its icons subdirectory as needed; a failure there shows up
  // later as a failed write.
  out_dir.mkpath(QStringLiteral("icons"));

  const std::vector<int> ico_sizes = {16, 20, 24, 32, 40, 48, 64, 128, 256};
  std::vector<QByteArray> entries;
  for (int size : ico_sizes) entries.push_back(png_bytes(draw_icon(size)));

  QByteArray ico;
  put16(ico, 0);  // reserved
  put16(ico, 1);  // icon
  put16(ico, static_cast<quint16>(ico_sizes.size()));
  // Image data begins after the 6-byte header and one 16-byte directory entry per size: 6 + 16 × 9
  // = 150 bytes.
  quint32 offset = 6 + 16 * static_cast<quint32>(ico_sizes.size());
  for (size_t i = 0; i < ico_sizes.size(); ++i) {
    const int size = ico_sizes[i];
    // Width and height each take one byte, so 256 is written as 0.
    ico.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    ico.append(static_cast<char>(size >= 256 ? 0 : size));
    ico.append('\0');  // no palette
    ico.append('\0');  // reserved
    put16(ico, 1);     // colour planes
    put16(ico, 32);    // bits per pixel
    put32(ico, static_cast<quint32>(entries[i].size()));
    put32(ico, offset);
    // Each offset is the previous one plus the previous PNG's size, matching the order in which
    // the PNGs are appended below.
    offset += static_cast<quint32>(entries[i].size());
  }
  for (const QByteArray& entry : entries) ico.append(entry);
  bool ok = write_file(out_dir.filePath(QStringLiteral("Velmora.ico")), ico);

  // The loose PNGs use a smaller set of sizes than the ICO, and each one is drawn afresh.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    // Placing ok on the right still writes every remaining size after one of them fails.
    ok = draw_icon(size).save(out_dir.filePath(QStringLiteral("icons/velmora-%1.png").arg(size))) &&
         ok;
  }
  // Exit status 2 means bad usage, 1 that some file failed to write, 0 that every file was
  // written.
  return ok ? 0 : 1;
}
