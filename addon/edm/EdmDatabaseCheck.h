// The database version check that precedes opening the local database, and the removal of an incompatible
// database. Small stand-ins of the user interface's EDM commands, until they are built.
#pragma once

#include "edm/EdmParameters.h"

// Deletes the record's database folder with everything in it, but only when it is safe: the database name is a
// plain folder name (not empty, no separators, not "." or ".."), the database folder is an absolute path, the
// folder lies inside the add-on data folder (after resolving links), and it holds a data-manager database.
// False, with nothing deleted, otherwise.
bool DeleteEdmDatabaseFolder(const EdmParameters& record);

// Checks the record's database before it is opened: true when there is no database yet (it will be created)
// or it has the version the add-on works with (5100). For another version the user is asked (warning 50 of
// list 132); on yes the database is deleted (DeleteEdmDatabaseFolder) and the answer is whether that worked;
// on no the answer is false.
bool EdmCheckDatabaseVersion(const EdmParameters& record);
