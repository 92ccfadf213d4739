#pragma once
// Edit limits in bytes of UTF-8. The record fields an edit fills are fixed widths of bytes, while
// QLineEdit::setMaxLength counts UTF-16 units, so a field of 64 bytes would take 64 Cyrillic
// letters (128 bytes) and lose half of them when stored. SetUtf8ByteLimit makes the edit refuse
// what does not fit: a key typed into a full field changes nothing, a pasted or set text is cut to
// the whole characters that fit. Every dialog with limited fields uses it.

#include <QString>

class QLineEdit;

namespace ui {

// Limits the edit's text to `maxBytes` bytes of UTF-8 (0 or less: no limit). Replaces any validator
// the edit had.
void SetUtf8ByteLimit(QLineEdit* edit, int maxBytes);
// The limit set by SetUtf8ByteLimit; 0 when none.
int Utf8ByteLimitOf(const QLineEdit* edit);

// The longest start of `text` that is at most `maxBytes` bytes of UTF-8, in whole characters.
QString CutToUtf8Bytes(const QString& text, int maxBytes);

} // namespace ui
