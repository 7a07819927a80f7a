// Pieces of the IFC page of the element settings dialogs: the tree of the parameter set's groups and the
// "Create User Defined IFC Property" dialog (32425).
#pragma once

#include "libparts/ParamListRef.h"
#include "ui/DialogRunner.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ui {

class CXParamListObserver;

// Pairs (tree entry, group index); the group index is -1 for the root and the "Property Set" folder.
using SettingsTreeMap = std::vector<std::pair<int32_t, int32_t>>;

// Fills the tree view with the set's name (or "Undefined") as its root, "Attributes" for an unnamed first group,
// and the named groups under a "Property Set" folder; selects the root. Answers the map of the entries.
SettingsTreeMap FillSettingsTree(DialogRef dialog, int32_t treeItem, const libparts::ParamListRef* list);

// Shows the group of the tree's selected entry in the parameter list (a negative group empties it) and has the
// observer refresh the rows with its selection reset.
void SelectGroupFromTree(DialogRef dialog, int32_t treeItem, const SettingsTreeMap& map,
                         libparts::ParamListRef& list, CXParamListObserver& observer);

// "Create User Defined IFC Property": adds a property of a set to the list (a new set when its name is new).
class CreatePropertyDialog final : public DialogHandler {
public:
    explicit CreatePropertyDialog(libparts::ParamListRef* list) : list_(list) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

private:
    libparts::ParamListRef* list_;
};

// Runs the dialog; true when a property was added (closed with OK).
bool RunCreatePropertyDialog(libparts::ParamListRef* list);

} // namespace ui
