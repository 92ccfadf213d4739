#pragma once
// The forms' tests run on a real database in a fresh folder (tests/records), with the interface
// texts of a small language section and stand-ins for the frame's panes.

#include "FakeFrame.h"

#include "tests/records/RecordsScratch.h"

class FormsDb : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        Put("WinText.ini", "[Test]\r\n"
                           "MSG_FR_LSISNULL=Both names, please\r\n"
                           "MSG_NOT_EXISTCH=No apostrophes\r\n"
                           "NP_WINTEXT=Neue Studie\r\n");
    }
    // An exclusive lock of another connection: every request fails until it is released.
    void LockDatabase() {
        holder_.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(kDbFileName));
        holder_.Execute("BEGIN EXCLUSIVE");
    }
    void UnlockDatabase() {
        holder_.Execute("ROLLBACK");
        holder_.Close();
    }
    // Makes patient `r` current as the tree's double click would: loaded, with a row for each study.
    void MakeCurrent(const DbRequest& r) {
        Load(r.patient.PatientID);
        g_curPatient.GetPatient() = r.patient;
    }

    FakeFrame frame_;
    db::Connection holder_;
};
