// The usable-area command: its dialog and the dispatch to the four tools.
#include "zones/usable_area/UsableAreaCommand.h"

#include "foundation/IFCXString.h"
#include "hostkit/HostApi.h"
#include "hostlayer/HostLayer.h"
#include "zones/usable_area/UsableAreaConstants.h"
#include "zones/usable_area/UsableAreaTools.h"

namespace usable {

using namespace hostkit;

// Items are numbered by their order here, the separator counting as item 4, so moving or adding a
// line shifts the numbers the kItem constants rely on.
const char* const kUsableAreaDialog = "dialog 32664 \"GSA Usable Area Calculation\"\n"
                                      "button \"OK\"\n"
                                      "button \"Cancel\"\n"
                                      "text \"\"\n"
                                      "separator \"\"\n"
                                      "radio \"List the GSA parameters of the zones\" group=1\n"
                                      "radio \"Generate the usable-area zones\" group=1\n"
                                      "radio \"Recalculate the usable areas\" group=1\n"
                                      "radio \"Delete the usable-area zones\" group=1\n";

namespace {

// Adapts the host's argument order to the callback's; context is the address of the choice
// variable in RunUsableAreaCommand.
int32_t Relay(void* context, intptr_t dialog, int32_t event, int32_t item) {
    return UsableAreaDialogCallback(event, dialog, item, static_cast<int16_t*>(context));
}

// Makes the add-on's resource module the active one for the life of the scope.
class OwnResources {
public:
    OwnResources() : previous_(UseOwnResModule()) {}
    // Puts the former module back however the scope is left. Copying is ruled out because a copy
    // would put it back a second time.
    ~OwnResources() { ResetResModule(previous_); }
    OwnResources(const OwnResources&) = delete;
    OwnResources& operator=(const OwnResources&) = delete;

private:
    int32_t previous_;
};

} // namespace

int32_t UsableAreaDialogCallback(int32_t event, intptr_t dialog, int32_t item, int16_t* choice) {
    if (event == kDialogEventInit) {
        // The listing starts out checked, so pressing OK at once picks it.
        HostDescribedDialogItem(dialog, kDialogItemSetChecked, kItemListing, 1, nullptr, nullptr, 0);
        HostDescribedDialogItem(dialog, kDialogItemEnable, kItemCountText, 0, nullptr, nullptr, 0);
        SelectedZoneList sources, usableZones;
        CollectZonesByLayer(false, true, sources);
        CollectZonesByLayer(true, true, usableZones);
        IFCXString format(MessageKind::Name, kDialogCount);
        CXString text;
        // The first number is the total of both lists and the second the usable-area zones alone:
        // 12 source zones and 3 usable ones give 15 and 3.
        text.Format(format.GetText(), int32_t(sources.size() + usableZones.size()), int32_t(usableZones.size()));
        HostDescribedDialogItem(dialog, kDialogItemSetText, kItemCountText, 0, text.GetText(), nullptr, 0);
        // Without source zones there is nothing to generate from, so that choice is disabled.
        if (sources.empty())
            HostDescribedDialogItem(dialog, kDialogItemEnable, kItemGeneration, 0, nullptr, nullptr, 0);
        return 0;
    }
    if (event != kDialogEventClick)
        return 0;
    if (item == kItemOk) {
        // The number of the checked radio item is itself the choice. With no radio checked, or a
        // null choice, nothing is stored.
        for (int32_t radio = kItemListing; radio <= kItemDeletion; ++radio)
            if (HostDescribedDialogItem(dialog, kDialogItemIsChecked, radio, 0, nullptr, nullptr, 0) == 1 && choice)
                *choice = int16_t(radio);
        return kItemOk;
    }
    if (item == kItemCancel)
        return kItemCancel;
    return 0;
}

void RunUsableAreaCommand() {
    int16_t choice = 0;
    int32_t result = 0;
    {
        // The inner block ends before a tool is started, so the tools run with the previous
        // resource module active again.
        OwnResources resources;
        result = HostRunDescribedDialog(kUsableAreaDialog, Relay, &choice);
    }
    if (result != kItemOk)
        return;
    switch (choice) {
    case kItemListing: ListUsableAreaZones(); break;
    case kItemGeneration: GenerateUsableAreaZones(); break;
    case kItemRecalculation: RecalculateUsableAreaZones(); break;
    case kItemDeletion: DeleteUsableAreaZones(); break;
    // Reached when choice is still 0 because no radio item was reported as checked.
    default: break;
    }
}

} // namespace usable
