#pragma once
// Texts the user types into the name, number and comment fields of the patient dialogs.

#include <string>
#include <string_view>

// The text without the blanks (spaces, tabs, line breaks) around it. "Berg " and "Berg" name one
// patient: a blank typed after a name would otherwise be stored with it, and a search for the
// name as it reads would never find the patient.
std::string WithoutSurroundingBlanks(std::string_view text);
