#pragma once
// What the New Study, Patient Info and Search dialogs' forms share: the byte limits of their edits
// and the end of an OK.

#include <string>

// The byte limit of an edit: the width of the record field it fills.
struct FieldLimit {
    int id;
    int bytes;
};

// The end of an OK: the dialog closes only on Created.
enum class FormResult {
    Created,       // stored and applied; end with IDOK
    NamesMissing,  // `message` is to be shown; nothing sent
    RequestFailed, // the database refused; nothing changed
};
struct FormOutcome {
    FormResult result = FormResult::RequestFailed;
    std::string message; // the text of a box to show (empty: none)
};
