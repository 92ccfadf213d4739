// The records' global objects, built in this order during static construction.
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"

CPatientDb g_patientDb;
CPatientContext g_curPatient;
CSearchResultList g_searchResults;
