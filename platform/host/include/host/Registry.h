// What each add-on registered with the host and the handlers it installed.
#pragma once

#include "hostkit/Environment.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct FileTypeRegistration {
    int32_t index = 0;
    std::string extension;
    std::string name;
    hostkit::HostCode fileTypeCode = 0;
    hostkit::HostCode creatorCode = 0;
    int32_t icon = 0;
    int32_t flags = 0;
};

struct MenuRegistration {
    int32_t menuListId = 0;
    int32_t promptListId = 0;
    int32_t position = 0;
};

struct CommandRegistration {
    hostkit::HostCode code = 0;
    int32_t version = 0;
};

struct PanelRegistration {
    int32_t panelId = 0;
    int32_t toolType = 0;
    hostkit::HostCode variation = 0;
    int32_t icon = 0;
    int32_t titleList = 0;
    int32_t pageDialog = 0;
};

struct PanelCallbacks {
    hostkit::PanelCreateFn create = nullptr;
    hostkit::PanelDestroyFn destroy = nullptr;
};

// One add-on as the host knows it. Registrations keep their order; installations replace earlier ones of
// the same key, and installing a null handler removes it.
struct AddOnRecord {
    hostkit::AddOnToken token = 0;
    int32_t resourceModule = -1;
    int32_t developerId = 0;
    int32_t localId = 0;
    std::string name;
    std::string description;
    std::string path;

    std::vector<FileTypeRegistration> fileTypes;
    std::vector<MenuRegistration> menus;
    std::vector<CommandRegistration> commands;
    std::vector<PanelRegistration> panels;

    std::map<int32_t, hostkit::SaveHandlerFn> saveHandlers;              // file type index
    std::map<int32_t, hostkit::MenuHandlerFn> menuHandlers;              // menu list id
    std::map<std::pair<hostkit::HostCode, int32_t>, hostkit::CommandHandlerFn> commandHandlers;
    std::map<std::pair<int32_t, hostkit::HostCode>, hostkit::NotificationHandlerFn> observers;
    hostkit::NotificationHandlerFn newElementHandler = nullptr;
    std::map<int32_t, hostkit::ProjectEventHandlerFn> projectEventHandlers; // mask
    std::map<int32_t, PanelCallbacks> panelCallbacks;
    int32_t applicationModeCalls = 0;
    int32_t lastApplicationMode = -1;

    // The installed handler for a file type / menu / command, or null.
    hostkit::SaveHandlerFn SaveHandler(int32_t fileTypeIndex) const;
    hostkit::MenuHandlerFn MenuHandler(int32_t menuListId) const;
    hostkit::CommandHandlerFn CommandHandler(hostkit::HostCode code, int32_t version) const;
    // The file type whose extension matches (ignoring case), or null.
    const FileTypeRegistration* FileTypeByExtension(const std::string& extension) const;
};

// Renders a four-character code as its letters ('IFCI'), or as a number when it is no text.
std::string CodeText(hostkit::HostCode code);

} // namespace host
