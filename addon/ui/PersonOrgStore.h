// The options dialog's copy of the owner-history defaults and the export's store with its file: the dialog
// shows what the file holds when it opens and hands what the user edited back to the store and the file on OK,
// so that the next export names the owning user the dialog shows.
#pragma once

#include "ui/PersonOrgDialog.h"

class CXPersonOrgDefaults;

namespace ui {

// The store converted into the dialog's copy, and back.
void CopyStoreToDialog(const CXPersonOrgDefaults& store, PersonOrgDefaults& copy);
void CopyDialogToStore(const PersonOrgDefaults& copy, CXPersonOrgDefaults& store);

// The dialog opens: the export's store is filled from its file and the dialog's copy from the store.
void LoadPersonOrgForDialog();
// The dialog closed with OK: the dialog's copy replaces the export's store, which is written to its file;
// false only when no write model could be made, `written` whether the file was written.
bool SavePersonOrgFromDialog(bool* written = nullptr);

} // namespace ui
