#pragma once
// A minimal TrueType symbol font, made in memory: its only character map is the symbol one
// (platform 3, encoding 0, codes U+F020 to U+F07E, each a box) and its OS/2 code pages name only the
// symbol character set. Qt draws Latin text in such a face by feeding it the character codes as they
// stand, which is how a face the font configuration replaced by a dingbat font turns text into
// symbols.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <map>
#include <tuple>

namespace testsupport {
namespace symbolfont {

inline void U16(QByteArray& out, int value) {
    out.append(static_cast<char>((value >> 8) & 0xff));
    out.append(static_cast<char>(value & 0xff));
}

inline void U32(QByteArray& out, quint32 value) {
    U16(out, static_cast<int>(value >> 16));
    U16(out, static_cast<int>(value & 0xffff));
}

inline void Zeros(QByteArray& out, int count) {
    out.append(QByteArray(count, '\0'));
}

inline quint32 TableChecksum(QByteArray table) {
    while (table.size() % 4)
        table.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4)
        sum += qFromBigEndian<quint32>(table.constData() + i);
    return sum;
}

inline QByteArray Utf16Be(const QString& text) {
    QByteArray out;
    for (const QChar c : text)
        U16(out, c.unicode());
    return out;
}

} // namespace symbolfont

inline QByteArray SymbolFontData(const QString& family) {
    using namespace symbolfont;
    constexpr int kFirst = 0xF020;
    constexpr int kLast = 0xF07E;
    constexpr int kGlyphs = 1 + (kLast - kFirst + 1); // .notdef, then one glyph a code
    std::map<QByteArray, QByteArray> tables;          // sorted by tag, as the directory must be

    QByteArray os2; // version 1
    U16(os2, 1);
    U16(os2, 500); // average width
    U16(os2, 400); // weight
    U16(os2, 5);   // width class
    U16(os2, 0);   // embedding
    for (int i = 0; i < 10; ++i)
        U16(os2, 100); // sub- and superscript, strike-out
    U16(os2, 0);       // family class
    Zeros(os2, 10);    // panose
    Zeros(os2, 16);    // unicode ranges: none
    os2.append("TEST");
    U16(os2, 0x40); // regular
    U16(os2, kFirst);
    U16(os2, kLast);
    U16(os2, 800);
    U16(os2, -200);
    U16(os2, 0);
    U16(os2, 800);
    U16(os2, 200);
    U32(os2, 0x80000000u); // code pages: the symbol character set only
    U32(os2, 0);
    tables["OS/2"] = os2;

    QByteArray cmap;
    U16(cmap, 0);
    U16(cmap, 1);
    U16(cmap, 3); // Windows
    U16(cmap, 0); // symbol
    U32(cmap, 12);
    U16(cmap, 4);          // format 4
    U16(cmap, 16 + 2 * 8); // length with two segments
    U16(cmap, 0);
    U16(cmap, 4); // segments x 2
    U16(cmap, 4);
    U16(cmap, 1);
    U16(cmap, 0);
    U16(cmap, kLast); // end codes
    U16(cmap, 0xFFFF);
    U16(cmap, 0);
    U16(cmap, kFirst); // start codes
    U16(cmap, 0xFFFF);
    U16(cmap, 1 - kFirst); // deltas: U+F020 is glyph 1
    U16(cmap, 1);
    U16(cmap, 0); // range offsets
    U16(cmap, 0);
    tables["cmap"] = cmap;

    QByteArray head;
    U32(head, 0x00010000);
    U32(head, 0x00010000);
    U32(head, 0);
    U32(head, 0x5F0F3CF5);
    U16(head, 0);
    U16(head, 1000); // units per em
    Zeros(head, 16); // dates
    U16(head, 0);
    U16(head, -200);
    U16(head, 500);
    U16(head, 800);
    U16(head, 0);
    U16(head, 8);
    U16(head, 2);
    U16(head, 0); // short offsets
    U16(head, 0);
    tables["head"] = head;

    QByteArray hhea;
    U32(hhea, 0x00010000);
    U16(hhea, 800);
    U16(hhea, -200);
    U16(hhea, 0);
    U16(hhea, 500);
    U16(hhea, 0);
    U16(hhea, 0);
    U16(hhea, 500);
    U16(hhea, 1);
    U16(hhea, 0);
    U16(hhea, 0);
    Zeros(hhea, 8);
    U16(hhea, 0);
    U16(hhea, 1); // one advance for every glyph
    tables["hhea"] = hhea;

    QByteArray maxp;
    U32(maxp, 0x00010000);
    U16(maxp, kGlyphs);
    U16(maxp, 4);
    U16(maxp, 1);
    Zeros(maxp, 4);
    U16(maxp, 2);
    Zeros(maxp, 16);
    tables["maxp"] = maxp;

    QByteArray hmtx;
    U16(hmtx, 500);
    U16(hmtx, 0);
    Zeros(hmtx, 2 * (kGlyphs - 1));
    tables["hmtx"] = hmtx;

    // Glyph 1 is a box; the later glyphs are empty, which is enough for what the tests ask.
    QByteArray box;
    U16(box, 1); // one contour
    U16(box, 50);
    U16(box, 0);
    U16(box, 450);
    U16(box, 700);
    U16(box, 3); // last point
    U16(box, 0); // no instructions
    for (int i = 0; i < 4; ++i)
        box.append('\x01'); // on the curve, 16-bit coordinates
    for (int dx : {50, 0, 400, 0})
        U16(box, dx);
    for (int dy : {0, 700, 0, -700})
        U16(box, dy);
    tables["glyf"] = box;
    QByteArray loca;
    U16(loca, 0);
    U16(loca, 0);
    for (int glyph = 1; glyph < kGlyphs; ++glyph)
        U16(loca, static_cast<int>(box.size() / 2));
    tables["loca"] = loca;

    const QByteArray familyName = Utf16Be(family);
    const QByteArray styleName = Utf16Be(QStringLiteral("Regular"));
    QByteArray name;
    U16(name, 0);
    U16(name, 2);
    U16(name, 6 + 2 * 12);
    for (const auto& [id, text, offset] :
         {std::tuple{1, familyName, 0}, std::tuple{2, styleName, static_cast<int>(familyName.size())}}) {
        U16(name, 3);
        U16(name, 1);
        U16(name, 0x409);
        U16(name, id);
        U16(name, static_cast<int>(text.size()));
        U16(name, offset);
    }
    name += familyName + styleName;
    tables["name"] = name;

    QByteArray post;
    U32(post, 0x00030000);
    Zeros(post, 28);
    tables["post"] = post;

    const int count = static_cast<int>(tables.size());
    QByteArray font;
    U32(font, 0x00010000);
    U16(font, count);
    U16(font, 128); // search range for up to 15 tables
    U16(font, 3);
    U16(font, count * 16 - 128);
    QByteArray body;
    const int start = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        font.append(tag);
        U32(font, TableChecksum(data));
        U32(font, static_cast<quint32>(start + body.size()));
        U32(font, static_cast<quint32>(data.size()));
        body += data;
        while (body.size() % 4)
            body.append('\0');
    }
    return font + body;
}

} // namespace testsupport
