// The IFC page of the element settings dialogs: one panel per element tool, each creating its page when the
// tool's settings dialog opens. The page shows the tool's element parameter set (the IFC entity, its attributes
// and property sets) as a tree of groups and a parameter list; every edit is stored at once as the add-on data
// of the tool's current element default, from which the page reads it again when it opens.
#pragma once

#include "foundation/CXStream.h"
#include "services/Services.h"
#include "ui/ParamListControl.h"
#include "ui/SettingsPage.h"

#include <cstdint>
#include <memory>

class CXDataContainer;

namespace ui {

// Items of the page (32426) on the host's kit: the settings dialog's OK and Cancel, then the page's own.
inline constexpr int32_t kPageTreeItem = 3;
inline constexpr int32_t kPageCreateButton = 4;
inline constexpr int32_t kPagePlaceholder = 5;

class ElemSettingsPage final : public ParamListChangeObserver {
public:
    ElemSettingsPage(DialogRef dialog, int32_t elemType);
    ~ElemSettingsPage() override;
    // An event of the page; the settings dialog closes on its own buttons.
    void HandleEvent(int32_t event, int32_t item);
    void ParamListChanged(CXParamListControl& control) override;

    libparts::ParamListRef& List() { return control_->List(); }

private:
    void Opened();
    // The tool's element default changed while the dialog is open (mask: hostkit::kToolData... bits): the page
    // follows the default's add-on data, and rebuilds its set when the default turned to another kind of part.
    void ToolDataChanged(int32_t mask);
    void RebuildSet(int32_t libIndex);
    void StoreRecord(int32_t libIndex, int32_t kind);
    // The settings dialog closed with OK: the page's values go into the selected elements of the page's type.
    void ClosedWithOk();
    void UpdateSelectedElements(CXDataContainer& container);
    void FillTree();
    bool ReadToolData(CXStream& stream);
    void WriteToolData(const CXStream& stream);
    void StoreListInTool();

    DialogRef dialog_;
    int32_t elemType_;
    std::unique_ptr<CXParamListControl> control_;
    std::unique_ptr<CXParamListObserver> observer_;
    SettingsTreeMap map_;
    CXStream opened_;      // the list's stream image as the page opened
    bool edited_ = false;  // a value or property was edited since: OK without an edit changes no element
    bool updating_ = false;    // the page itself is writing the default's add-on data
    bool hasSnapshot_ = false; // the default's add-on data as last accepted, once the page opened
    CXStream snapshot_;
    bool hasRecord_ = false;   // the library part and object kind of the default last seen
    int32_t recordLibIndex_ = 0;
    int32_t recordKind_ = 0;
};

// The kind of element that an element default makes: its element type, or for an object (type 6) the kind of
// the standard library part that its library part is or derives from (walls 1, beams 3, columns 2, slabs 8,
// roofs 9, doors 5, windows 4, lamps 7, stairs 101, railings 102); 6 for any other object.
int32_t SettingsObjectKind(int32_t elemType, int32_t libIndex);

// The library-part index of the current element default of a type: for the page's list the tool's (doors,
// windows and objects only); for an element's list that of doors, windows, objects, lamps and zones.
int32_t ToolLibIndex(int32_t elemType);
int32_t DefaultLibIndex(int32_t elemType);

// The kind of library part (elements::ObjectKind) that chooses the IFC type of an object's parameter set: that
// of the first standard part the default's part is or derives from. -1 for other element types and for an index
// the library does not hold; 0 (no rows) for a part without a standard part behind it.
int32_t ParamSetPartKind(int32_t elemType, int32_t libIndex);

class CXSettingsPanel final : public services::ShellSettingsPanel {
public:
    CXSettingsPanel(int32_t panelId, int32_t elemType) : panelId_(panelId), elemType_(elemType) {}
    bool CreatePage(const services::SettingsPageRequest& request) override;
    void DestroyPage() override { page_.reset(); }
    ElemSettingsPage* Page() { return page_.get(); }
    int32_t PanelId() const { return panelId_; }

private:
    int32_t panelId_;
    int32_t elemType_;
    std::unique_ptr<ElemSettingsPage> page_;
};

// The element type that a panel's page works on (wall 301 to corner window 314); 0 for an unknown panel.
int32_t SettingsPanelElemType(int32_t panelId);
// The panel object of an id; null for an unknown one.
std::unique_ptr<services::ShellSettingsPanel> MakeSettingsPanel(int32_t panelId);

} // namespace ui
