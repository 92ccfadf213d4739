// mkdb: creates an empty workstation database from the schema.
//   mkdb <schema.sql> <database file>
// Refuses to touch a database file that already exists.
#include "platform/db/DatabaseFile.h"
#include "platform/db/DbError.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkdb <schema.sql> <database file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream schema;
    schema << in.rdbuf();
    if (!in || schema.str().empty()) {
        std::cerr << "mkdb: cannot read the schema " << argv[1] << "\n";
        return 1;
    }
    try {
        db::CreateDatabaseFile(argv[2], schema.str());
    } catch (const db::DbError& error) {
        std::cerr << "mkdb: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
