// The entry points: CheckEnvironment, RegisterInterface, Initialize, FreeData, and the per-project reset.
#include "shell/EntryPoints.h"

#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "services/Services.h"
#include "shell/CXDataContainer.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/EnvironmentServices.h"
#include "shell/Handlers.h"
#include "shell/Progress.h"
#include "shell/ProjectLifecycle.h"
#include "shell/ShellConstants.h"
#include "shell/ShellState.h"
#include "shell/TemporaryFiles.h"

#include <cstring>

using namespace hostkit;
using namespace shell;

namespace {

// Makes the add-on's resource module the active one for its lifetime.
class OwnResourceScope {
public:
    // The previous module is kept so that the destructor can put it back on every way out, early
    // returns and exceptions included.
    OwnResourceScope() : previous_(UseOwnResModule()) {}
    ~OwnResourceScope() { ResetResModule(previous_); }
    OwnResourceScope(const OwnResourceScope&) = delete;
    OwnResourceScope& operator=(const OwnResourceScope&) = delete;

private:
    int32_t previous_;
};

// Takes the host's version index, not a version number: 10 gives "10.0", while 4 gives "8.0".
// Indexes 7 to 9 have no name here, and anything unlisted reads as "12.0", which is why
// ShowVersionAlert can clamp to 12.
const char* VersionText(int32_t versionIndex) {
    switch (versionIndex) {
    case 4: return "8.0";
    case 5: return "8.1";
    case 6: return "9.0";
    case 7:
    case 8:
    case 9: return "???";
    case 10: return "10.0";
    case 11: return "11.0";
    default: return "12.0";
    }
}

void ShowErrorMessage(int32_t number) {
    IFCXString text;
    text.AppendError(number);
    services::Ui().Alert(services::AlertKind::Error, text.GetText());
}

// Reads an entry of one of the add-on's string lists into a host record field.
void CopyListEntry(char* field, int32_t size, int32_t listId, int32_t item) {
    GetLocStr(field, listId, item, size);
}

} // namespace

void ShowVersionAlert(int32_t versionIndex, int32_t release) {
    if (versionIndex < 4 || versionIndex > 12)
        versionIndex = 12;
    // The alert's first text is the error prefix already: the message goes without it.
    char format[kMessageEntryBuffer] = {};
    GetLocStr(format, kErrorList, kMsgNotRegistered, int32_t(sizeof format));
    CXString message;
    // The list entry serves as the format, so every translation of it must take the version text
    // first and the integer release second.
    message.FormatText(CXString(format), VersionText(versionIndex), int(release));
    IFCXString title(MessageKind::Word, kWordErrorTitle);
    IFCXString button(MessageKind::Word, kWordNoticed);
    HostAlert(kAlertError, title.GetText(), message.GetText(), button.GetText(), nullptr, nullptr);
}

// Fills in the add-on's description and decides whether it may run in this host. The description
// is written even when the host is then refused.
int32_t CheckEnvironmentBody(void* environmentRecord) {
    HostWriteDebug("IFC_2x2::CheckEnvironment()\n");
    OwnResourceScope resources;
    // The description is read before Initialize: the resource texts must answer already.
    bool wasInitialised = IsExtensionInitialised();
    SetExtensionInitialised(true);
    if (auto* description = static_cast<HostAddOnDescription*>(environmentRecord)) {
        CopyListEntry(description->name, sizeof description->name, kAddOnNameList, 1);
        CopyListEntry(description->description, sizeof description->description, kAddOnNameList, 2);
        description->developerId = kMakerDeveloperId;
        description->localId = kLocalIdIfc2x2;
    }
    int16_t versionIndex = 0;
    int16_t release = 0;
    GetApplicationInfo(&versionIndex, &release);
    // A release of 0 or one above the ceiling counts as release 1, so such a host passes if
    // release 1 is the required one.
    if (release == 0 || release > kReleaseCeiling)
        release = 1;
    // Both values must match exactly: a newer host is refused just like an older one.
    bool accepted = versionIndex == kRequiredVersionIndex && release == kRequiredRelease;
    if (!accepted)
        ShowVersionAlert(kRequiredVersionIndex, kRequiredRelease);
    // The flag was raised only for the text lookups above. Its earlier value returns, so a check
    // made while the add-on is already running does not switch it off.
    SetExtensionInitialised(wasInitialised);
    return accepted ? kAcceptEnvironment : kRefuseEnvironment;
}

HostResult RegisterInterfaceBody() {
    HostWriteDebug("IFC_2x2::RegisterInterface()\n");
    // In the other kinds of application nothing is registered, and that counts as success.
    if (GetApplicationInfo() != kAppInteractive)
        return kOk;
    bool wasInitialised = IsExtensionInitialised();
    SetExtensionInitialised(true);
    char ifcName[256];
    char xmlName[256];
    GetLocStr(ifcName, kFileTypeNameList, 1, sizeof ifcName);
    GetLocStr(xmlName, kFileTypeNameList, 2, sizeof xmlName);
    HostRegisterFileType(kFileTypeIfc, "ifc", ifcName, kFileTypeCode, kCreatorCode, kFileTypeIcon, kFileTypeFlags);
    HostResult result = HostRegisterFileType(kFileTypeIfcXml, "ifcxml", xmlName, kFileTypeCode, kCreatorCode,
                                             kFileTypeIcon, kFileTypeFlags);
    if (result == kOk) {
        result = HostRegisterMenu(kMenuList, kMenuPromptList, kMenuPosition);
        if (result == kOk)
            result = HostRegisterAddOnCommand(kCommandIfc, kCommandIfcVersion);
    }
    // From here on results are ORed and the steps run whatever failed before. The combined value
    // tells that something went wrong, but it need not equal any single error code.
    result |= HostRegisterAddOnCommand(kCommandIfcXml, kCommandIfcXmlVersion);
    {
        // The resource module is switched for the settings panels alone; the file types, menu and
        // commands above are registered under the module that was active on entry.
        OwnResourceScope resources;
        for (const SettingsPanelEntry& p : kSettingsPanels)
            result |= HostRegisterSettingsPanel(p.panelId, p.toolType, p.variation, kPanelIcon, kPanelTitleList,
                                                kPanelPageDialog);
    }
    SetExtensionInitialised(wasInitialised);
    return result;
}

// Installs the handlers in a fixed order and then resets the project state. Most steps run only
// while result is still kOk, so the first failure skips the ones that depend on it.
HostResult InitializeBody() {
    try {
        SetExtensionInitialised(true);
        // A stop signal during a file read must not leave the user's whole file copied in the data folder.
        InstallTemporaryCleanup();
        // Every XML parse of the add-on shows its progress in the host's process window.
        CXMLParser::SetDefaultProgressWindowMaker(MakeParserProgressWindow);
        HostInstallSaveHandler(kFileTypeIfc, SaveHandler);
        HostResult result = HostInstallSaveHandler(kFileTypeIfcXml, SaveHandler);
        // Save handlers go into every kind of application; menus, element and project events,
        // commands and panels belong to the interactive one only.
        if (IsFullApplication()) {
            if (result == kOk)
                result = HostInstallMenuHandler(kMenuList, MenuCommandHandler);
            // Notifications are off before the element handler is installed, so installing it does
            // not by itself start the add-on reacting to new elements.
            SetNotifications(false);
            WakeUp(false);
            if (result == kOk)
                result = HostInstallNewElementHandler(ElementNotificationHandler);
            if (result == kOk)
                result = HostInstallProjectEventHandler(kProjectEventMaskInitialize, ProjectEventHandler);
            if (result == kOk)
                result = HostInstallCommandHandler(kCommandIfc, kCommandIfcVersion, IfcCommandHandler);
            // Installed even after an earlier failure, with its result merged into the others.
            result |= HostInstallCommandHandler(kCommandIfcXml, kCommandIfcXmlVersion, IfcXmlCommandHandler);
            if (result == kOk) {
                for (const SettingsPanelEntry& p : kSettingsPanels) {
                    // Each panel object is stored before its callbacks are installed, so a
                    // callback that the host makes at once already finds it.
                    SetSettingsPanelObject(p.panelId, services::Ui().MakeSettingsPanel(p.panelId));
                    result |= HostInstallPanelCallbacks(p.panelId, CreatePanelPageCallback,
                                                        DestroyPanelPageCallback);
                }
            }
        }
        // Runs after failed installations too, so the project state is reset whatever result goes
        // back to the host.
        ResetProjectState();
        return result;
    } catch (...) {
        // No C++ exception may cross into the host. Whatever was thrown, the user sees the memory
        // message and the host gets an error code.
        ShowErrorMessage(kMsgMemoryFull);
        return kInitializeException;
    }
}

HostResult FreeDataBody() {
    // The signal handler's code goes with the library: the earlier handlers come back first, whatever follows.
    UninstallTemporaryCleanup();
    // The parser's default must not keep pointing at a function of this library once it is
    // unloaded. Like the step above, this stands outside the try block and so does not depend on
    // the cleanup below.
    CXMLParser::SetDefaultProgressWindowMaker(nullptr);
    try {
        SetNotifications(false);
        services::Runs().CloseFileState();
        ClearStoryCache();
        CXIfcProjectStore::Free();
        FreeIfcOptions();
        FreeDataContainer();
        services::SideFile().Run(services::SideFileCommand::Delete);
        DeleteSettingsPanels();
        // The flag falls only after the project store, options, data container and panels have
        // been released.
        SetExtensionInitialised(false);
        DeleteTreeViewerHolder();
        return kOk;
    } catch (...) {
        ShowErrorMessage(kMsgCouldNotFree);
        return kErrException;
    }
}

// Walks the same table that InitializeBody fills the panel objects from, so a panel added to
// kSettingsPanels is also covered here.
void DeleteSettingsPanels() {
    for (const SettingsPanelEntry& p : kSettingsPanels)
        SetSettingsPanelObject(p.panelId, nullptr);
}

