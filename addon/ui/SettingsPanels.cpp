// The IFC page of the element settings dialogs.
#include "ui/SettingsPanels.h"

#include "elements/objects/ObjectClassification.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXStream.h"
#include "foundation/IFCXString.h"
#include "hostkit/Elements.h"
#include "hostkit/HostApi.h"
#include "hostkit/StandardParts.h"
#include "shell/ElemTable.h"
#include "ui/Alerts.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXDataContainer.h"
#include "shell/UserData.h"
#include "tree/CXIfcTree.h"
#include "tree/TreeServices.h"
#include "ui/IfcTreeDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/UiConstants.h"

#include <cstring>

namespace ui {

namespace {

constexpr int16_t kToolDataVersion = 1;
constexpr int32_t kToolDataFlags = 11;
constexpr int32_t kToolDataPadding = 16;   // bytes after the stream in the stored record
constexpr int32_t kUpdateSelectedLabel = 151; // 135: "Update Selected IFC Elements"
constexpr int32_t kUpdateProgressStep = 10;   // the bar moves every tenth element
constexpr int32_t kDialogOk = 1;

// Reads the library part index out of the default record of the element type. 0 stands for no
// part: the host gave no defaults, or the type has no case here. With the tool flag set, lamps and
// zones answer 0 as well, which is the one difference between ToolLibIndex and DefaultLibIndex.
int32_t LibIndexOfDefault(int32_t elemType, bool tool) {
    hostkit::HostElemRecord record{};
    record.header.typeId = elemType;
    if (HostGetElemDefaults(&record, nullptr) != hostkit::kOk)
        return 0;
    switch (elemType) {
    case hostkit::kElemWindow: return record.window.libIndex;
    case hostkit::kElemDoor: return record.door.libIndex;
    case hostkit::kElemObject: return record.object.libIndex;
    case hostkit::kElemLamp: return tool ? 0 : record.lamp.libIndex;
    case hostkit::kElemZone: return tool ? 0 : record.zone.libIndex;
    default: return 0;
    }
}

// The default's data is the stream image followed by kToolDataPadding zero bytes. Earlier builds stored the image
// behind a DefaultElemUserData header as well; data that opens with such a header, whose length accounts for every
// byte, is still read as such.
bool IsHeaderedToolData(const char* bytes, int32_t size) {
    constexpr int32_t kHeader = CXUserDataBuffer::kHeaderSize;
    // The floor also keeps the copies below inside the data: they reach up to byte 16, and the
    // padding alone is 16 bytes.
    if (size < kHeader + kToolDataPadding)
        return false;
    uint16_t sign = 0, version = 0;
    uint32_t length = 0, content = 0;
    // The fields are copied out because a stored byte image need not be aligned for direct access.
    std::memcpy(&sign, bytes, sizeof sign);
    std::memcpy(&version, bytes + 2, sizeof version);
    std::memcpy(&length, bytes + 4, sizeof length);
    std::memcpy(&content, bytes + 12, sizeof content);
    // All four tests must hold, since a plain stream image could match one of them by chance. The
    // length is that of the body alone: a body of 100 bytes behind a header of H bytes must come
    // in a record of H + 116.
    return sign == uint16_t(kPlatformSignThis) && version == DefaultElemUserData::kBufferVersion &&
           length == uint32_t(size - kHeader - kToolDataPadding) && content == DefaultElemUserData::kContentVersion;
}

constexpr int32_t kCannotConvertError = 67;

// The standard parts that an object's library part is tested against, in order, with the kind each gives.
struct PartKind {
    const char* unId;
    int32_t kind;
};
// The order matters: SettingsObjectKind takes the first part that matches, so a part that is a
// subtype of two entries gets the kind of the earlier one.
constexpr PartKind kStandardPartKinds[] = {
    {hostkit::kStdWallPart, 1},     {hostkit::kStdCurvedWallPart, 1}, {hostkit::kStdBeamPart, 3},
    {hostkit::kStdTrussPart, 3},    {hostkit::kStdColumnPart, 2},     {hostkit::kStdSlabPart, 8},
    {hostkit::kStdRoofPart, 9},     {hostkit::kStdDoorPart, 5},       {hostkit::kStdWindowPart, 4},
    {hostkit::kStdLampPart, 7},     {hostkit::kStdSkylightPart, 4},   {hostkit::kStdCornerWindowPart, 4},
    {hostkit::kStdStairPart, 101},  {hostkit::kStdRailingPart, 102},
};

struct PanelKind {
    int32_t panelId;
    int32_t elemType;
};
// Several panels may share an element type: 308, 311 and 312 all give 6, and 307 and 314 both give
// 4. An id that is not in the table, such as 313, gives 0 and so no panel.
constexpr PanelKind kPanelKinds[] = {{301, 1}, {302, 3}, {303, 2}, {304, 8},  {305, 9},  {306, 5}, {307, 4},
                                     {308, 6}, {309, 7}, {310, 17}, {311, 6}, {312, 6}, {314, 4}};

// The host calls this with the page pointer that CreatePage stored in the page record. Exceptions
// end here, because none may pass through the host's own code on the way out.
int32_t PageProcedure(int32_t, int32_t event, int32_t item, intptr_t userData) {
    try {
        if (auto* page = reinterpret_cast<ElemSettingsPage*>(userData))
            page->HandleEvent(event, item);
    } catch (...) {
    }
    return 0;
}

} // namespace

int32_t SettingsPanelElemType(int32_t panelId) {
    for (const PanelKind& k : kPanelKinds)
        if (k.panelId == panelId)
            return k.elemType;
    return 0;
}

std::unique_ptr<services::ShellSettingsPanel> MakeSettingsPanel(int32_t panelId) {
    const int32_t type = SettingsPanelElemType(panelId);
    if (type == 0)
        return nullptr;
    return std::make_unique<CXSettingsPanel>(panelId, type);
}

// The panel owns the page, while the host's record holds a raw pointer to it. That pointer is good
// until the next CreatePage resets page_ or the panel goes away. The record is filled in after the
// page has been constructed, so a failed construction leaves no pointer to a page that does not
// exist.
bool CXSettingsPanel::CreatePage(const services::SettingsPageRequest& request) {
    const intptr_t dialog = request.dialog;
    auto* record = reinterpret_cast<hostkit::HostPanelPage*>(request.pageRecord);
    if (dialog <= 0 || !record)
        return false;
    try {
        OwnResourceModule own;
        page_.reset();
        page_ = std::make_unique<ElemSettingsPage>(DialogRef(int32_t(dialog)), elemType_);
        record->callback = PageProcedure;
        record->userData = reinterpret_cast<intptr_t>(page_.get());
        return true;
    } catch (...) {
        // No page: the host hears of the failure instead of showing an empty tab.
        page_.reset();
        if (elemType_ == 8)
            gMessageLog.Append("Error: SlabSettingsPanel::CreatePage Failed!\n");
        else if (elemType_ == 9)
            gMessageLog.Append("Error: RoofSettingsPanel::CreatePage Failed!\n");
        return false;
    }
}

// Gives a plain object the kind of the standard part it derives from, so that two objects can be
// told apart by what they stand for. An object whose part descends from the stair part gives 101.
// Other element types, and objects without a readable part id, keep the element type.
int32_t SettingsObjectKind(int32_t elemType, int32_t libIndex) {
    if (elemType != hostkit::kElemObject)
        return elemType;
    CXString own, parent;
    if (libIndex <= 0 || !GetLibPartUnIDs(libIndex, own, parent) || own.IsEmpty())
        return elemType;
    for (const PartKind& k : kStandardPartKinds)
        if (CheckLibPartSubtype(own.GetText(), k.unId) == 0)
            return k.kind;
    return elemType;
}

int32_t ToolLibIndex(int32_t elemType) { return LibIndexOfDefault(elemType, true); }
int32_t DefaultLibIndex(int32_t elemType) { return LibIndexOfDefault(elemType, false); }

// The part's own id is tried first and its parent's id second, so a part that is not known itself
// takes the kind of the part it was derived from. -1 means that no kind applies: the element is
// not an object, or its part ids could not be read.
int32_t ParamSetPartKind(int32_t elemType, int32_t libIndex) {
    if (elemType != hostkit::kElemObject)
        return -1;
    CXString own, parent;
    if (libIndex <= 0 || !GetLibPartUnIDs(libIndex, own, parent))
        return -1;
    elements::ObjectKind kind = elements::GetLibraryPartKindByGuid(own.GetText());
    if (kind == elements::kind::kNone)
        kind = elements::GetLibraryPartKindByGuid(parent.GetText());
    return kind;
}

ElemSettingsPage::ElemSettingsPage(DialogRef dialog, int32_t elemType) : dialog_(dialog), elemType_(elemType) {}

ElemSettingsPage::~ElemSettingsPage() {
    // The control may outlive this body by a moment, as members are destroyed after it; detached
    // first, it cannot call back into a page that is half gone.
    if (control_)
        control_->SetChangeObserver(nullptr);
}

void ElemSettingsPage::FillTree() {
    map_ = FillSettingsTree(dialog_, kPageTreeItem, control_ ? &control_->List() : nullptr);
}

// Reads the default's record and takes off the padding before the data goes into the buffer: 116
// stored bytes give a 100-byte image. A record no longer than the padding leaves the buffer empty.
// When there is no record, the answer is false and the stream is untouched.
bool ElemSettingsPage::ReadToolData(CXStream& stream) {
    DefaultDataRecord record;
    CXZBUserData data(elemType_, 0);
    if (!data.Get(&record, 0) || !record.data)
        return false;
    const int32_t size = MemHandle::GetSize(record.data);
    DefaultElemUserData buffer;
    if (size > kToolDataPadding && *record.data) {
        if (IsHeaderedToolData(*record.data, size)) {
            buffer.SetData(*record.data, size - kToolDataPadding);
        } else {
            CXStream image;
            image.WriteBytes(*record.data, size - kToolDataPadding);
            buffer.SetData(image);
        }
    }
    // The handle filled in by Get belongs to this method and is released once the buffer has been
    // given the bytes.
    MemHandle::Kill(&record.data);
    return buffer.GetData(stream);
}

// The counterpart of ReadToolData: the image goes first, without a header, and the zeroed rest of
// the record is the padding. An empty stream leaves the stored default as it is.
void ElemSettingsPage::WriteToolData(const CXStream& stream) {
    const int32_t length = stream.GetDataLength();
    if (length <= 0 || !stream.GetHandle() || !*stream.GetHandle())
        return;
    DefaultDataRecord record;
    record.version = kToolDataVersion;
    record.flags = kToolDataFlags;
    record.data = MemHandle::Allocate(length + kToolDataPadding);
    if (!record.data)
        return;
    std::memset(*record.data, 0, size_t(length + kToolDataPadding));
    std::memcpy(*record.data, *stream.GetHandle(), size_t(length));
    // The mark covers a change notice that arrives while Set runs. ToolDataChanged then takes it
    // as the page's own write; without the mark it would treat it as a change from outside and
    // read the list again in the middle of an edit.
    updating_ = true;
    CXZBUserData(elemType_, 0).Set(record);
    updating_ = false;
    MemHandle::Kill(&record.data);
}

void ElemSettingsPage::StoreListInTool() {
    if (!control_)
        return;
    CXStream stream;
    if (control_->List().WriteToStream(&stream))
        WriteToolData(stream);
}

// Builds the control and the list, loads the data, and then fixes the state that later changes are
// measured against. The steps depend on their order: the list must be loaded before opened_ is
// written from it, and the snapshot is taken after the default has been written.
void ElemSettingsPage::Opened() {
    const int32_t libIndex = ToolLibIndex(elemType_);
    control_ = std::make_unique<CXParamListControl>(dialog_, kPagePlaceholder, elemType_, libIndex,
                                                    ParamSetPartKind(elemType_, libIndex));
    observer_ = std::make_unique<CXParamListObserver>(*control_);
    // With elements of the tool's type selected, the page shows (and the default takes) the data of the one
    // that comes last in the selection; otherwise what the default carries.
    CXStream stream;
    bool fromElement = false;
    CXDataContainer* container = GetDataContainer();
    if (container) {
        container->CollectSelection();
        CXStream elementData;
        if (container->GetUserDataOfType(elemType_, elementData) && elementData.GetDataLength() > 0) {
            stream.Assign(elementData);
            fromElement = true;
        }
    }
    if (!fromElement)
        ReadToolData(stream);
    if (stream.GetDataLength() > 0) {
        stream.SetReadPos(0);
        control_->List().ReadFromStream(stream, true);
    }
    edited_ = false;
    opened_.Reset();
    control_->List().WriteToStream(&opened_);
    if (fromElement || stream.GetDataLength() > 0)
        WriteToolData(opened_);
    FillTree();
    // Attached after the list is loaded, so that loading cannot reach ParamListChanged and count
    // as an edit.
    control_->SetChangeObserver(this);
    observer_->Refresh(&control_->List(), true);
    // While there is neither a snapshot nor a record, this call does no more than note the current
    // part and its kind as the base for later notices.
    ToolDataChanged(hostkit::kToolDataRecord | hostkit::kToolDataUserData);
    if (container) {
        container->SetLocked(0);
        container->SetCurrentRecord(elemType_, 0, opened_);
    }
    snapshot_.Reset();
    // Read back through ReadToolData rather than copied from opened_, because ToolDataChanged
    // compares it with a stream obtained in the same way.
    ReadToolData(snapshot_);
    hasSnapshot_ = true;
    edited_ = false;
    if (container)
        container->SetLocked(0);
}

void ElemSettingsPage::StoreRecord(int32_t libIndex, int32_t kind) {
    hasRecord_ = true;
    recordLibIndex_ = libIndex;
    recordKind_ = kind;
}

// The tree must be filled again after the set is recreated, as map_ still holds the group indices
// of the old set. Filling selects the root, so a SelectGroupFromTree that follows shows an empty
// list until the user picks a group.
void ElemSettingsPage::RebuildSet(int32_t libIndex) {
    control_->List().Recreate(elemType_, libIndex, ParamSetPartKind(elemType_, libIndex));
    FillTree();
}

// Sorts a notice into one of three cases: the page's own write renews the snapshot, a change of
// the user data from outside is read into the list, and any other notice is checked for a new
// library part.
void ElemSettingsPage::ToolDataChanged(int32_t mask) {
    CXDataContainer* container = GetDataContainer();
    if (updating_) {
        // The page's own write: accepted as it is, and the selected elements take it on OK.
        if (hasSnapshot_) {
            if (container)
                container->SetLocked(1);
            snapshot_.Reset();
            ReadToolData(snapshot_);
        }
        return;
    }
    if (!control_)
        return;
    const int32_t libIndex = DefaultLibIndex(elemType_);
    const int32_t kind = SettingsObjectKind(elemType_, libIndex);
    // Before the first snapshot there is nothing to compare with, so a user data notice falls
    // through to the checks of the part below.
    if (hasSnapshot_ && (mask & hostkit::kToolDataUserData) != 0) {
        bool mismatch = false;
        // recordKind_ still holds the kind before this notice, since StoreRecord runs at the end
        // of the branch. Going from kind 101 to 102 with elements of the type selected brings up
        // the alert; with none selected there is nothing to convert and no alert.
        if (container && hasRecord_ && container->CountOfType(elemType_) > 0 && recordKind_ != kind) {
            const IFCXString format(MessageKind::Error, kCannotConvertError);   // the prefix and the message
            CXString text;
            text.FormatText(format, "");
            AlertError(text);
            mismatch = true;
        }
        CXStream stream;
        ReadToolData(stream);
        if (!stream.IsEqual(snapshot_)) {
            edited_ = true;
            if (container)
                container->SetLocked(1);
        }
        if (stream.GetDataLength() > 0) {
            // The set is recreated for the current part before the data is read into it, so that
            // the values meet the rows of that part. Data equal to the snapshot, with no earlier
            // edit and no mismatch, goes into the existing set.
            if (mismatch || edited_)
                RebuildSet(libIndex);
            stream.SetReadPos(0);
            if (control_->List().ReadFromStream(stream, false)) {
                FillTree();
                SelectGroupFromTree(dialog_, kPageTreeItem, map_, control_->List(), *observer_);
            }
        }
        StoreRecord(libIndex, kind);
        return;
    }
    if (!hasRecord_) {
        StoreRecord(libIndex, kind);
        return;
    }
    // Another kind of part, or one whose parameter set is of another IFC type: the page shows (and the default
    // takes) the set of the new part.
    if (libIndex != recordLibIndex_ &&
        (kind != recordKind_ || ParamSetPartKind(elemType_, libIndex) != ParamSetPartKind(elemType_, recordLibIndex_))) {
        // A new part's set counts as an edit, so that ClosedWithOk passes it on even if the
        // container sees no difference. The part is recorded only now, because the condition above
        // needs the old one.
        edited_ = true;
        StoreRecord(libIndex, kind);
        RebuildSet(libIndex);
        SelectGroupFromTree(dialog_, kPageTreeItem, map_, control_->List(), *observer_);
        StoreListInTool();
        // The write just done may have come back as the page's own notice, which locks the
        // container; the lock is taken off again here.
        if (container)
            container->SetLocked(0);
    }
}

// The container gets the record whether or not anything changed; the test after it decides only
// about the selected elements.
void ElemSettingsPage::ClosedWithOk() {
    CXDataContainer* container = GetDataContainer();
    if (!control_ || !container)
        return;
    CXStream edited;
    if (!control_->List().WriteToStream(&edited))
        return;
    container->PutRecord(elemType_, 0, edited);
    // The container compares keys and lengths only (a set's image is not the same twice: its property sets get
    // fresh GlobalIds), so an edit that keeps the length counts through the page's own mark.
    if (!edited_ && !container->IsCurrentRecordDifferent(elemType_, 0, edited))
        return;
    UpdateSelectedElements(*container);
}

void ElemSettingsPage::UpdateSelectedElements(CXDataContainer& container) {
    // Type 0 counts the whole selection, because the loop's index runs over elements of every
    // type. With 3 matching elements among 10 selected, the loop and the progress bar cover 10.
    const int32_t count = container.CountOfType(0);
    if (container.CountOfType(elemType_) == 0)
        return;
    IFCXString title(MessageKind::Label, kUpdateSelectedLabel);
    ScopedProgress progress(title.GetText() ? title.GetText() : "", count);
    const int32_t libIndex = DefaultLibIndex(elemType_);
    const int32_t partKind = ParamSetPartKind(elemType_, libIndex);
    bool applied = false;
    for (int32_t i = 0; i < count; ++i) {
        // The remainder 1 makes the bar move soon after the start: with 25 elements it is updated
        // at 1, 11 and 21.
        if (i % kUpdateProgressStep == 1) {
            progress.State().value = i;
            UpdateProgressDialog(&progress.State(), false);
        }
        // Elements of other types answer no data and stay as they are.
        CXStream data;
        if (!container.GetUserDataAt(elemType_, i, data))
            continue;
        libparts::ParamListRef element(elemType_, libIndex, partKind);
        bool fresh = false;
        // An element without data starts from a set made for the default's part, written out and
        // read back like stored data. If that set gives no bytes, the element is skipped.
        if (data.GetDataLength() == 0) {
            fresh = true;
            if (!element.WriteToStream(&data) || data.GetDataLength() == 0)
                continue;
        }
        data.SetReadPos(0);
        if (!element.ReadFromStream(data, true))
            continue;
        // A new element takes every editable value of the page; one with data takes the values edited here.
        const bool merged = fresh ? element.MergeRowsFrom2(control_->List()) : element.MergeRowsFrom(control_->List());
        CXStream updated;
        if (merged && element.WriteToStream(&updated))
            applied = container.ReadStreamAt(elemType_, i, updated) || applied;
    }
    // The elements' nodes are the project's tree: stored with the project, as the tree browser's OK stores it.
    if (applied)
        if (CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::IfOwned))
            tree->SaveToProject(false);
}

void ElemSettingsPage::HandleEvent(int32_t event, int32_t item) {
    // Opening comes before the check for the control, since Opened is what creates the control and
    // the observer.
    if (event == kEventOpen) {
        Opened();
        return;
    }
    if (!control_ || !observer_)
        return;
    if (event == kEventClose) {
        // Detached before anything else, so that the closing work cannot start another write to
        // the default. A closing other than OK leaves the selected elements alone.
        control_->SetChangeObserver(nullptr);
        if (item == kDialogOk)
            ClosedWithOk();
        return;
    }
    if (event == hostkit::kDialogEventToolDataChanged) {
        // For this event the item argument carries the mask of what changed, not an item number.
        ToolDataChanged(item);
        return;
    }
    if (item == kPageTreeItem && event == kEventChange) {
        SelectGroupFromTree(dialog_, kPageTreeItem, map_, control_->List(), *observer_);
        return;
    }
    if (item == kPageCreateButton && event == kEventClick) {
        if (RunCreatePropertyDialog(&control_->List())) {
            // The dialog adds its row straight to the list, so the edit mark and the write to the
            // default are done here. The tree is filled again because the property may have
            // brought a new set.
            edited_ = true;
            observer_->Refresh(&control_->List(), true);
            FillTree();
            StoreListInTool();
        }
        return;
    }
    observer_->HandleEvent(event, item);
}

// Writes the whole list to the default at each edit instead of waiting for OK. The edit mark is
// what lets ClosedWithOk notice a change that keeps the length, such as one digit replaced by
// another.
void ElemSettingsPage::ParamListChanged(CXParamListControl& control) {
    if (&control != control_.get())
        return;
    edited_ = true;
    StoreListInTool();
}

} // namespace ui
