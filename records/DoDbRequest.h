#pragma once
// DoDbRequest: the one road to the database. Packs the request into its block, has g_patientDb
// run it in one transaction, applies the reply (ids and dates written back, context rebuilt,
// list filled) and records the patient's access time. A load first settles the loaded studies'
// picture files (records/LoadedImageFiles.h), so the context lists no picture without its file.
//
// When the database fails, nothing is applied: the request, the context, the list and the access
// times stay as they were, nothing of the request is stored, the failure is reported through the
// reporter, and false is returned. A caller that goes on after a request (new patient, study or
// image, updates, deletions) tests the result and skips its follow-up steps.

#include "records/DbRequest.h"

#include <functional>
#include <string>

using DbErrorReporter = std::function<void(const std::string& message)>;

// The reporter of failed requests; the application shows a message box. The default writes the
// message to standard error. An empty reporter restores the default.
void SetDbErrorReporter(DbErrorReporter reporter);

// True when the request was stored (or read) and applied; false after a database failure, and for
// a type outside 1 to 12 (nothing is run then, nothing reported).
bool DoDbRequest(DbRequest& request);
