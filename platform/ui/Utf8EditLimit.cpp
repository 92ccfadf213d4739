#include "platform/ui/Utf8EditLimit.h"

#include <QLineEdit>
#include <QStringView>
#include <QValidator>
#include <QVariant>

namespace ui {

namespace {

const char* const kLimitProperty = "utf8ByteLimit";

// The start of the character that ends at `end` (a surrogate pair is one character).
int CharacterStart(const QString& text, int end) {
    int start = end - 1;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
        --start;
    return start;
}

int Utf8Size(QStringView text) {
    return static_cast<int>(text.toUtf8().size());
}

// Cuts the text that does not fit. What was just typed or pasted ends at the cursor, so the
// characters before the cursor go first: a key typed into a full field is taken back whole, and a
// paste keeps only its start. Only when that is not enough (a text set from code, cursor at 0) the
// end of the text goes.
class Utf8ByteLimitValidator final : public QValidator {
public:
    Utf8ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}

    State validate(QString& input, int& pos) const override {
        int excess = Utf8Size(input) - m_maxBytes;
        while (excess > 0 && pos > 0) {
            const int start = CharacterStart(input, pos);
            excess -= Utf8Size(QStringView(input).mid(start, pos - start));
            input.remove(start, pos - start);
            pos = start;
        }
        while (excess > 0 && !input.isEmpty()) {
            const int end = static_cast<int>(input.size());
            const int start = CharacterStart(input, end);
            excess -= Utf8Size(QStringView(input).mid(start, end - start));
            input.truncate(start);
        }
        if (pos > input.size())
            pos = static_cast<int>(input.size());
        return Acceptable;
    }

private:
    int m_maxBytes;
};

} // namespace

void SetUtf8ByteLimit(QLineEdit* edit, int maxBytes) {
    if (!edit)
        return;
    const QValidator* old = edit->validator();
    if (maxBytes <= 0) {
        edit->setValidator(nullptr);
        edit->setProperty(kLimitProperty, 0);
    } else {
        edit->setValidator(new Utf8ByteLimitValidator(maxBytes, edit));
        edit->setProperty(kLimitProperty, maxBytes);
        edit->setText(CutToUtf8Bytes(edit->text(), maxBytes));
    }
    if (old && old->parent() == edit)
        delete old;
}

int Utf8ByteLimitOf(const QLineEdit* edit) {
    if (!edit)
        return 0;
    const QVariant value = edit->property(kLimitProperty);
    return value.isValid() ? value.toInt() : 0;
}

QString CutToUtf8Bytes(const QString& text, int maxBytes) {
    int bytes = 0;
    int end = 0;
    const int size = static_cast<int>(text.size());
    while (end < size) {
        const int next = end + 1 < size && text[end].isHighSurrogate() && text[end + 1].isLowSurrogate()
                             ? end + 2
                             : end + 1;
        const int length = Utf8Size(QStringView(text).mid(end, next - end));
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        end = next;
    }
    return text.left(end);
}

} // namespace ui
