// The host's side of the add-on protocol: loading an add-on library, handing it the function table, bringing
// it up through its four entry points, firing the handlers it installed, and taking it down again.
#pragma once

#include "host/AddOnLibrary.h"
#include "host/Host.h"
#include "hostkit/Environment.h"

#include <optional>
#include <string>

namespace host {

class AddOnSession {
public:
    // The stage an add-on reached.
    enum class Stage {
        NotLoaded,   // nothing loaded, or the library is missing or is no add-on
        Refused,     // CheckEnvironment answered other than 2: registered and initialised nothing
        Registered,  // RegisterInterface ran, Initialize failed
        Running,     // Initialize answered kOk
    };

    explicit AddOnSession(Host& host);
    ~AddOnSession();
    AddOnSession(const AddOnSession&) = delete;
    AddOnSession& operator=(const AddOnSession&) = delete;

    // Loads the library and runs the protocol up to Initialize. False with a reason when the library is
    // missing, is not an add-on, or hands over a bad export record; a refusal by CheckEnvironment is no
    // failure (Stage() tells it).
    bool Load(const std::string& path, std::string& error);
    // FreeData (when Initialize ran) and unload. Safe to call twice. A host that goes down abnormally
    // unloads without FreeData (callFreeData false).
    void Unload(bool callFreeData = true);

    Stage CurrentStage() const { return stage_; }
    bool IsRunning() const { return stage_ == Stage::Running; }
    hostkit::AddOnToken Token() const { return token_; }
    AddOnRecord* Record() const;
    const AddOnLibrary& Library() const { return library_; }

    // The answers of the entry points (FreeData's after Unload).
    int32_t checkEnvironmentResult = 0;
    hostkit::HostResult registerResult = 0;
    hostkit::HostResult initializeResult = 0;
    hostkit::HostResult freeDataResult = 0;
    const hostkit::HostAddOnDescription& Description() const { return description_; }
    // A one-line text of how far the add-on came and why not further.
    std::string StageText() const;

    // Firing what the add-on installed. Each answers the handler's answer, or kErrMissingService when the
    // add-on installed no such handler (or is not running).
    hostkit::HostResult Save(int32_t fileTypeIndex, int16_t viewKind, const std::string& path,
                             const char* secondName = nullptr);
    hostkit::HostResult Command(hostkit::HostCode code, int32_t version, hostkit::HostCommandRequest* request,
                                hostkit::HostHandle params, bool silent);
    // A command whose request opens a file (kind 1 with the file's location).
    hostkit::HostResult OpenFileCommand(hostkit::HostCode code, int32_t version, int16_t kind,
                                        const std::string& path);
    hostkit::HostResult Menu(int32_t menuListId, int32_t item);
    // The host's message loop after a command: hands every scripted action of the add-on's open modeless
    // dialogs to them, one per round, until none waits (at most maxRounds rounds). Answers the rounds run.
    int32_t PumpDialogs(int32_t maxRounds);
    // An element notification, to the observer of the element's type (and variation) and, for kind 1, to
    // the new-element handler. Answers kErrMissingService when nobody listened.
    hostkit::HostResult Notify(int32_t kind, int32_t elemType, hostkit::HostCode variation,
                               const hostkit::HostGuid& guid, int32_t elemIndex = 0);
    // A project event, to every handler whose mask holds the event's bit.
    hostkit::HostResult ProjectEvent(int32_t eventCode);
    hostkit::HostResult PanelCreate(int32_t panelId, intptr_t a, intptr_t b, intptr_t c);
    hostkit::HostResult PanelDestroy(int32_t panelId);
    // The settings dialog of a tool (an element type): the page of the panel registered for the type, built
    // from the panel's page dialog and run modally with the panel's page procedure; the panel's page is created
    // as the dialog opens and destroyed after it closed. Answers the item that closed it (1 OK, 2 Cancel), 0
    // when no panel serves the type or its page could not be created. Without a variation the panel registered
    // last for the type serves; with one, only the panel registered for the type and that variation (0: the
    // type's plain tool). The panel that served goes to *panelShown when given.
    int32_t RunToolSettings(int32_t toolType, std::optional<hostkit::HostCode> variation = std::nullopt,
                            int32_t* panelShown = nullptr);

private:
    Host& host_;
    AddOnLibrary library_;
    Stage stage_ = Stage::NotLoaded;
    bool loaded_ = false;
    hostkit::AddOnToken token_ = 0;
    hostkit::ExportRecord exports_{};
    hostkit::HostAddOnDescription description_{};
};

} // namespace host
