#pragma once
// The scanner's setup dialog is built from the option descriptors of the open scanner: which field
// each option gets, the text of its unit, and the value a field gives back. Plain C++, so the
// choices are tested without a window.

#include "platform/scan/ScanTypes.h"

#include <string>

enum class ScanField {
    Section,      // a group: a heading over the options after it
    Check,        // a Bool
    IntegerBox,   // an Int, free or within a range
    DecimalBox,   // a Fixed, free or within a range
    NumberChoice, // an Int or Fixed from a list of numbers
    TextChoice,   // a String from a list of texts
    TextBox,      // a free String
    Action,       // a Button
    Summary,      // shown, not edited (an option of several values)
};

ScanField ScanFieldFor(const ScanOption& option);
// Whether the user may change the option now (active and settable).
bool ScanFieldEditable(const ScanOption& option);
// "dpi", "mm", "%", "px", "bit", "µs"; empty without a unit.
std::string ScanUnitText(ScanOptionUnit unit);
// A number as the field shows it: integers without decimals, fixed values with up to four.
std::string ScanNumberText(double value, ScanOptionType type);
// The text of a Summary field: the values, separated by blanks (at most `limit` of them, then "...").
std::string ScanSummaryText(const ScanOption& option, std::size_t limit = 8);
