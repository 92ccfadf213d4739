#pragma once
// A program folder of a benchmark's own that stores pictures as the program does: entered for the
// benchmark's run, the store's diagnostics silenced (they are not timed), an empty database from the
// schema connected as g_patientDb, and one patient, Anna Berg, with an empty study of `layout` as
// g_curPatient. Aborts when any of it fails: the timings would mean nothing.
#include "imagestore/StoreOutput.h"
#include "platform/db/DatabaseFile.h"
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"

#include "tests/records/NewPatientRequest.h"
#include "tests/support/ScratchDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

class BenchPatientFolder {
public:
    BenchPatientFolder(const char* name, std::int32_t layout) : m_dir(testsupport::ScratchDir::kEnter, name) {
        if (!m_dir.Ok())
            std::abort();
        SetStoreSink([](StoreStream, std::string_view) {});
        db::CreateDatabaseFile("orvex.mdb",
                               testsupport::ReadFile(std::string(ORVEX_SOURCE_DIR) + "/res/schema.sql"));
        if (!g_patientDb.Connect())
            std::abort();
        DbRequest r = NewPatientRequest("Anna", "Berg", layout, &g_curPatient);
        if (!DoDbRequest(r))
            std::abort();
    }
    ~BenchPatientFolder() {
        g_patientDb.Close();
        g_curPatient.Clear();
        SetStoreSink({});
    }
    BenchPatientFolder(const BenchPatientFolder&) = delete;
    BenchPatientFolder& operator=(const BenchPatientFolder&) = delete;

    // Takes the study's last picture out again, its image row and its file, so that the study
    // never fills up; g_curPatient still lists it until the caller reloads the patient.
    static void RemoveLastPicture() {
        DbRequest remove{};
        remove.type = DBREQ_DELETE_IMAGE;
        remove.image = *g_curPatient.GetImage(-1);
        DoDbRequest(remove);
        std::error_code ec;
        std::filesystem::remove(g_curPatient.GetImagePath(-1), ec);
    }

private:
    testsupport::ScratchDir m_dir;
};
