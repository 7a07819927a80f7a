// The IFC page of the element settings dialogs.
#include "ui/SettingsPanels.h"

#include "foundation/CXMessageLog.h"
#include "foundation/CXStream.h"
#include "hostkit/HostApi.h"
#include "hostlayer/HostLayer.h"
#include "shell/UserData.h"
#include "ui/UiConstants.h"

#include <cstring>
#include <vector>

namespace ui {

namespace {

constexpr int16_t kToolDataVersion = 1;
constexpr int32_t kToolDataFlags = 11;
constexpr int32_t kToolDataPadding = 16;   // bytes after the stream in the stored record

struct PanelKind {
    int32_t panelId;
    int32_t elemType;
};
constexpr PanelKind kPanelKinds[] = {{301, 1}, {302, 3}, {303, 2}, {304, 8},  {305, 9},  {306, 5}, {307, 4},
                                     {308, 6}, {309, 7}, {310, 17}, {311, 6}, {312, 6}, {314, 4}};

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

bool CXSettingsPanel::CreatePage(intptr_t dialog, intptr_t, intptr_t pageRecord) {
    auto* record = reinterpret_cast<hostkit::HostPanelPage*>(pageRecord);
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

ElemSettingsPage::ElemSettingsPage(DialogRef dialog, int32_t elemType) : dialog_(dialog), elemType_(elemType) {}

ElemSettingsPage::~ElemSettingsPage() {
    if (control_)
        control_->SetChangeObserver(nullptr);
}

void ElemSettingsPage::FillTree() {
    map_ = FillSettingsTree(dialog_, kPageTreeItem, control_ ? &control_->List() : nullptr);
}

bool ElemSettingsPage::ReadToolData(CXStream& stream) {
    DefaultDataRecord record;
    CXZBUserData data(elemType_, 0);
    if (!data.Get(&record, 0) || !record.data)
        return false;
    const int32_t size = MemHandle::GetSize(record.data);
    DefaultElemUserData buffer;
    if (size > kToolDataPadding && *record.data)
        buffer.SetData(*record.data, size - kToolDataPadding);
    MemHandle::Kill(&record.data);
    return buffer.GetData(stream);
}

void ElemSettingsPage::StoreListInTool() {
    if (!control_)
        return;
    CXStream stream;
    if (!control_->List().WriteToStream(&stream))
        return;
    DefaultElemUserData buffer;
    buffer.SetData(stream);
    const int32_t size = buffer.GetSize();
    if (!buffer.GetHandle() || size <= CXUserDataBuffer::kHeaderSize)
        return;
    std::vector<char> bytes(size_t(size + kToolDataPadding), 0);
    std::memcpy(bytes.data(), *buffer.GetHandle(), size_t(size));
    DefaultDataRecord record;
    record.version = kToolDataVersion;
    record.flags = kToolDataFlags;
    record.data = MemHandle::Allocate(int32_t(bytes.size()));
    if (!record.data)
        return;
    std::memcpy(*record.data, bytes.data(), bytes.size());
    CXZBUserData(elemType_, 0).Set(record);
    MemHandle::Kill(&record.data);
}

void ElemSettingsPage::Opened() {
    control_ = std::make_unique<CXParamListControl>(dialog_, kPagePlaceholder, elemType_, 0);
    observer_ = std::make_unique<CXParamListObserver>(*control_);
    CXStream stream;
    if (ReadToolData(stream) && stream.GetDataLength() > 0) {
        stream.SetReadPos(0);
        control_->List().ReadFromStream(stream, true);
    }
    FillTree();
    control_->SetChangeObserver(this);
    observer_->Refresh(&control_->List(), true);
}

void ElemSettingsPage::HandleEvent(int32_t event, int32_t item) {
    if (event == kEventOpen) {
        Opened();
        return;
    }
    if (!control_ || !observer_)
        return;
    if (event == kEventClose) {
        control_->SetChangeObserver(nullptr);
        return;
    }
    if (item == kPageTreeItem && event == kEventChange) {
        SelectGroupFromTree(dialog_, kPageTreeItem, map_, control_->List(), *observer_);
        return;
    }
    if (item == kPageCreateButton && event == kEventClick) {
        if (RunCreatePropertyDialog(&control_->List())) {
            observer_->Refresh(&control_->List(), true);
            FillTree();
            StoreListInTool();
        }
        return;
    }
    observer_->HandleEvent(event, item);
}

void ElemSettingsPage::ParamListChanged(CXParamListControl& control) {
    if (&control == control_.get())
        StoreListInTool();
}

} // namespace ui
