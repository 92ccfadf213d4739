#pragma once
// A practice-sized database for the benchmarks: 100,000 patients, 250,000 studies and 1,000,000
// images over ten years (about 68 studies a day). It is generated once into the build folder
// (ORVEX_BENCH_DB) and reused while the schema stays the same (a copy of the schema it was made
// from lies beside it); each run works in a temporary folder that links to it, with g_patientDb
// connected and the clock on a fixed day inside the generated years.
#include "records/DoDbRequest.h"
#include "records/PatientDb.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "tests/support/ScratchDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace benchdb {

constexpr int kPatients = 100000;
constexpr int kStudies = 250000;
constexpr int kImages = 1000000;

// Studies run from 2015-01-01 one every 1261 seconds (ten years); a study's images share its day.
inline void Generate(const std::string& path) {
    const auto started = std::chrono::steady_clock::now();
    const std::string building = path + ".building";
    std::filesystem::remove(building);
    db::CreateDatabaseFile(building,
                           testsupport::ReadFile(std::string(ORVEX_SOURCE_DIR) + "/res/schema.sql"));
    {
        db::Connection c;
        c.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + building);
        c.Execute("PRAGMA journal_mode = OFF");
        c.Execute("PRAGMA synchronous = OFF");
        db::Transaction t(c);
        c.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                  " INSERT INTO Patient (PatientID, FirstName, LastName, PatientNo, PComments, PCreatedOn)"
                  " SELECT i, 'First' || (i * 37 % 500), 'Last' || (i * 7919 % 2000), printf('P%07d', i), '',"
                  " datetime('2015-01-01 08:00:00', '+' || (i * 3153) || ' seconds') FROM n",
                  {std::int64_t{kPatients}});
        c.Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
            " INSERT INTO Study (StudyID, PatientID, StudyDate, StudyNo, AccessionNo, SAlignment, "
            "SDescription)"
            " SELECT i, (i - 1) % ? + 1, datetime('2015-01-01 08:00:00', '+' || (i * 1261) || ' seconds'),"
            " 'S' || i, 'A' || i, i % 6, 'Check-up' FROM n",
            {std::int64_t{kStudies}, std::int64_t{kPatients}});
        c.Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
            " INSERT INTO Image (ImageID, StudyID, PatientID, ImageType, AcquireMode, ILocation, ImageDate,"
            " IModifyDate)"
            " SELECT i, (i - 1) % ?2 + 1, ((i - 1) % ?2) % ?3 + 1, 'X-ray', 1, '11',"
            " datetime('2015-01-01 08:00:00', '+' || (((i - 1) % ?2 + 1) * 1261) || ' seconds'),"
            " datetime('2015-01-01 08:00:00', '+' || (((i - 1) % ?2 + 1) * 1261) || ' seconds') FROM n",
            {std::int64_t{kImages}, std::int64_t{kStudies}, std::int64_t{kPatients}});
        t.Commit();
    }
    std::filesystem::rename(building, path);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cerr << "generated " << path << " in " << seconds << " s\n";
}

// Connects g_patientDb in a temporary folder whose orvex.mdb links to the cached database.
class BenchDatabase {
public:
    BenchDatabase() {
        const std::string cache = ORVEX_BENCH_DB;
        const std::string schema = testsupport::ReadFile(std::string(ORVEX_SOURCE_DIR) + "/res/schema.sql");
        if (!std::filesystem::exists(cache) || testsupport::ReadFile(cache + ".schema") != schema) {
            std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
            std::filesystem::remove(cache);
            Generate(cache);
            std::ofstream(cache + ".schema", std::ios::binary) << schema;
        }
        if (!dir_.Ok()) {
            throw std::runtime_error("no temporary folder");
        }
        std::filesystem::create_symlink(cache, dir_.Path() / "orvex.mdb");
        // A fixed day inside the generated years, so the today list has a real day's studies.
        g_patientDb.SetClock([] { return *MakeDateTime(CivilDateTime{2020, 6, 15, 12, 0, 0}); });
        if (!g_patientDb.Connect()) {
            throw std::runtime_error("cannot connect: " + g_patientDb.LastConnectError());
        }
        SetDbErrorReporter([](const std::string& message) { std::cerr << message << "\n"; });
    }
    ~BenchDatabase() { g_patientDb.Close(); }

private:
    testsupport::ScratchDir dir_{testsupport::ScratchDir::kEnter, "orvex-bench"};
};

inline BenchDatabase& Database() {
    static BenchDatabase database;
    return database;
}

} // namespace benchdb
