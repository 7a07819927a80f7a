// "Exterior Layers" (32601): edits one of the two layer lists of the options' Exterior page, and the
// "Update Property Set" dialog (32420) of the menu's "Update properties...".
#pragma once

#include "ui/DialogRunner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// The user data of "Exterior Layers": the marker ("E" exterior, "I" interior) and the chosen names; after OK
// only the chosen names.
class ExteriorLayersDialog final : public DialogHandler {
public:
    explicit ExteriorLayersDialog(std::vector<std::string>& names) : names_(names) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;
    void AddLayer(DialogRef dialog);
    void DeleteLayer(DialogRef dialog);

private:
    void FillAllLayers(DialogRef dialog);
    std::vector<std::string>& names_;
};

// Runs "Exterior Layers" for the list `ownList` of the options dialog (its dialog item), the other list being
// `otherList`; on OK the own list takes the chosen names and each of them leaves the other list (compared
// ignoring case), so that no layer is exterior and interior at once.
void RunExteriorLayersDialog(DialogRef options, int32_t ownList, int32_t otherList, bool exterior);

// The layer indices used by walls, each once, in the order of the walls.
void CollectWallLayers(std::vector<int32_t>& layers);

// The record of "Update Property Set": the file and the link attribute (1 IFC GlobalId, 2 host unique id,
// 3 space name).
struct UpdatePsetRecord {
    std::string path;
    int32_t linkAttribute = 1;
};

class UpdatePsetDialog final : public DialogHandler {
public:
    explicit UpdatePsetDialog(UpdatePsetRecord& record) : record_(record) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

private:
    UpdatePsetRecord& record_;
};

// Runs "Update Property Set"; on Proceed with a file that opens, the record holds the path and link attribute and
// the file's property sets are merged into the nodes of the project's tree that match (true).
bool RunUpdatePropertySetDialog(UpdatePsetRecord& record);

} // namespace ui
