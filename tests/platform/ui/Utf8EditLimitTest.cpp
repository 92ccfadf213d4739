#include "platform/ui/Utf8EditLimit.h"

#include "QtTestApp.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using ui::CutToUtf8Bytes;
using ui::SetUtf8ByteLimit;

namespace {

// Types each character as a key with that text (QTest's key clicks take only ASCII).
void Type(QLineEdit& edit, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        const int length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, length));
        QApplication::sendEvent(&edit, &press);
        i += length - 1;
    }
}

int Bytes(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

// "é" is 2 bytes, "€" 3, "😀" 4 (a surrogate pair in UTF-16).
const QString kE = QString::fromUtf8("é");
const QString kEuro = QString::fromUtf8("€");
const QString kSmile = QString::fromUtf8("😀");

} // namespace

TEST(Utf8EditLimit, CutKeepsWholeCharactersWithinTheBytes) {
    struct Case {
        QString text;
        int maxBytes;
        QString expected;
    };
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab" + kE, 3, "ab"},      // 4 bytes: the 2-byte letter does not fit half
        {"a" + kE, 3, "a" + kE},   // exactly 3
        {"a" + kSmile, 4, "a"},    // the pair stays whole or goes whole
        {kSmile + "a", 4, kSmile}, // 4 bytes from 2 UTF-16 units
        {kEuro + kEuro, 5, kEuro}, // 6 bytes
        {"", 0, ""},
        {"x", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutToUtf8Bytes(c.text, c.maxBytes), c.expected)
            << c.text.toStdString() << " " << c.maxBytes;
    }
}

TEST(Utf8EditLimit, TypingIntoAFullFieldChangesNothing) {
    QLineEdit edit;
    SetUtf8ByteLimit(&edit, 16);
    EXPECT_EQ(ui::Utf8ByteLimitOf(&edit), 16);
    // 14 ASCII bytes and one 2-byte letter: exactly full, though only 15 UTF-16 units.
    Type(edit, "ABCDEFGHIJKLMN");
    Type(edit, kE);
    EXPECT_EQ(edit.text(), "ABCDEFGHIJKLMN" + kE);
    EXPECT_EQ(Bytes(edit.text()), 16);
    Type(edit, "Z");
    EXPECT_EQ(edit.text(), "ABCDEFGHIJKLMN" + kE);
    // A key typed in the middle of a full field is refused too; the text around it stays.
    edit.setCursorPosition(3);
    Type(edit, "Q");
    EXPECT_EQ(edit.text(), "ABCDEFGHIJKLMN" + kE);
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST(Utf8EditLimit, AMultibyteCharacterThatWouldCrossTheLimitIsRefused) {
    QLineEdit edit;
    SetUtf8ByteLimit(&edit, 4);
    Type(edit, "abc");
    Type(edit, kEuro); // 3 + 3 > 4
    EXPECT_EQ(edit.text(), "abc");
    Type(edit, "d");
    EXPECT_EQ(edit.text(), "abcd");
}

TEST(Utf8EditLimit, SetAndPastedTextsAreCutToTheLimit) {
    QLineEdit edit;
    SetUtf8ByteLimit(&edit, 5);
    edit.setText(kEuro + kEuro);
    EXPECT_EQ(edit.text(), kEuro);

    edit.clear();
    Type(edit, "ab");
    edit.setCursorPosition(1);
    QApplication::clipboard()->setText("123456");
    edit.paste(); // the paste keeps only as much of its start as fits, where it was put
    EXPECT_EQ(edit.text(), "a123b");
    EXPECT_EQ(edit.cursorPosition(), 4);
}

TEST(Utf8EditLimit, ALimitSetLaterCutsTheTextAndZeroRemovesIt) {
    QLineEdit edit;
    edit.setText("abcdefgh");
    SetUtf8ByteLimit(&edit, 3);
    EXPECT_EQ(edit.text(), "abc");
    SetUtf8ByteLimit(&edit, 0);
    EXPECT_EQ(ui::Utf8ByteLimitOf(&edit), 0);
    EXPECT_EQ(edit.validator(), nullptr);
    edit.setText("abcdefgh");
    EXPECT_EQ(edit.text(), "abcdefgh");
}
