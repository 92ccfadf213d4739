-- Schema of the workstation's database file orvex.mdb (an SQLite file).
-- Ids only grow (AUTOINCREMENT never reuses one). Texts are UTF-8, never NULL, '' when empty.
-- Date-times are 'YYYY-MM-DD HH:MM:SS' local time: they sort and compare in time order and
-- convert exactly to whole seconds. Deleted flags are 0/1, default 0. Texts compare without
-- regard to ASCII case, as the searches expect.
-- Version 1.

CREATE TABLE Patient (
    PatientID  INTEGER PRIMARY KEY AUTOINCREMENT,
    FirstName  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    LastName   TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    PatientNo  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    PComments  TEXT NOT NULL DEFAULT '',
    PCreatedOn TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
               CHECK (PCreatedOn GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    PDeleted   INTEGER NOT NULL DEFAULT 0 CHECK (PDeleted IN (0, 1))
);

CREATE TABLE Study (
    StudyID      INTEGER PRIMARY KEY AUTOINCREMENT,
    PatientID    INTEGER NOT NULL DEFAULT 0,
    StudyDate    TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
                 CHECK (StudyDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    StudyNo      TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    AccessionNo  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    SAlignment   INTEGER NOT NULL DEFAULT 0,
    SDescription TEXT NOT NULL DEFAULT '',
    SComments    TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    SPhysician   TEXT NOT NULL DEFAULT '',
    SDeleted     INTEGER NOT NULL DEFAULT 0 CHECK (SDeleted IN (0, 1))
);

CREATE TABLE Image (
    ImageID     INTEGER PRIMARY KEY AUTOINCREMENT,
    StudyID     INTEGER NOT NULL DEFAULT 0,
    PatientID   INTEGER NOT NULL DEFAULT 0,
    ImageType   TEXT NOT NULL DEFAULT '',
    AcquireMode INTEGER NOT NULL DEFAULT 0,
    ILocation   TEXT NOT NULL DEFAULT '',
    IComments   TEXT NOT NULL DEFAULT '',
    ImageDate   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
                CHECK (ImageDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    IModifyDate TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
                CHECK (IModifyDate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
    IDeleted    INTEGER NOT NULL DEFAULT 0 CHECK (IDeleted IN (0, 1))
);

-- Loading a patient: its studies by id, its images by id.
CREATE INDEX StudyByPatient ON Study (PatientID, StudyID);
CREATE INDEX ImageByPatient ON Image (PatientID, ImageID);
-- Searches: the patient texts, the study texts and the study-date range (also the today list).
CREATE INDEX PatientByLastName ON Patient (LastName);
CREATE INDEX PatientByFirstName ON Patient (FirstName, LastName);
CREATE INDEX PatientByNumber ON Patient (PatientNo);
CREATE INDEX StudyByDate ON Study (StudyDate);
CREATE INDEX StudyByNumber ON Study (StudyNo);
CREATE INDEX StudyByAccession ON Study (AccessionNo);
CREATE INDEX StudyByComments ON Study (SComments);

PRAGMA user_version = 1;
