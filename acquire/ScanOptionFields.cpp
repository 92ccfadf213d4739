/*
 * Decides from a scanner option's type, constraint and value count which kind of field shows it,
 * and formats its unit and its values as text. ScanFieldEditable builds on ScanFieldFor, and
 * ScanSummaryText formats each value with ScanNumberText.
 */
#include "acquire/ScanOptionFields.h"

#include <cmath>
#include <cstdio>

ScanField ScanFieldFor(const ScanOption& option) {
    switch (option.type) {
    case ScanOptionType::Group:
        return ScanField::Section;
    case ScanOptionType::Button:
        return ScanField::Action;
    case ScanOptionType::String:
        return option.constraint == ScanConstraint::StringList ? ScanField::TextChoice : ScanField::TextBox;
    case ScanOptionType::Bool:
        return option.count == 1 ? ScanField::Check : ScanField::Summary;
    case ScanOptionType::Int:
    case ScanOptionType::Fixed:
        break;
    }
    // Int and Fixed fall through to here: a count other than one gives a summary, a number list a
    // choice, otherwise a box by type.
    if (option.count != 1)
        return ScanField::Summary;
    if (option.constraint == ScanConstraint::NumberList)
        return ScanField::NumberChoice;
    return option.type == ScanOptionType::Int ? ScanField::IntegerBox : ScanField::DecimalBox;
}

bool ScanFieldEditable(const ScanOption& option) {
    return option.active && option.settable && ScanFieldFor(option) != ScanField::Summary &&
           ScanFieldFor(option) != ScanField::Section;
}

std::string ScanUnitText(ScanOptionUnit unit) {
    switch (unit) {
    case ScanOptionUnit::None:
        return {};
    case ScanOptionUnit::Pixel:
        return "px";
    case ScanOptionUnit::Bit:
        return "bit";
    case ScanOptionUnit::Millimetre:
        return "mm";
    case ScanOptionUnit::Dpi:
        return "dpi";
    case ScanOptionUnit::Percent:
        return "%";
    case ScanOptionUnit::Microsecond:
        return "\u00b5s";
    }
    return {};
}

std::string ScanNumberText(double value, ScanOptionType type) {
    char text[64];
    if (type == ScanOptionType::Fixed) {
        std::snprintf(text, sizeof text, "%.4f", value);
        std::string shown(text);
        // Trailing zeros say nothing: 150.5000 is 150.5, 75.0000 is 75.
        while (!shown.empty() && shown.back() == '0')
            shown.pop_back();
        if (!shown.empty() && shown.back() == '.')
            shown.pop_back();
        // A small negative such as -0.00004 prints as -0.0000, strips to -0, and is shown as 0.
        return shown == "-0" ? "0" : shown;
    }
    // Values are truncated toward zero before printing, so 2.9 shows 2 and -2.9 shows -2 rather
    // than rounding.
    std::snprintf(text, sizeof text, "%.0f", std::trunc(value));
    return text;
}

std::string ScanSummaryText(const ScanOption& option, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < option.values.size(); ++i) {
        // With limit 3 and five values the text is "1 2 3 ..."; a limit at or above the count
        // lists every value.
        if (i == limit) {
            text += " ...";
            break;
        }
        if (!text.empty())
            text += ' ';
        text += ScanNumberText(option.values[i], option.type);
    }
    return text;
}
