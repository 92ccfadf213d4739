// The records' global objects, built in this order during static construction.
#include "records/PatientDb.h"

CPatientDb g_patientDb;
