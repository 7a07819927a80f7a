// The simulated host object: the current host, add-on tokens, the report window and test controls.
#include "host/Host.h"

#include "hostkit/Library.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <map>
#include <utility>
#include <cctype>

namespace host {
// Ties the services together in one host object. Building a host fills its function table from the
// service installers and makes it the current one, keeping the host before it so that hosts can
// nest. Add-ons attach for a token and are looked up by that token or by their ids. The project
// and the caches built beside it are replaced together, and saving works on a copy whose library
// indices match what the next load will read. Report lines, one-time failures and an allocation
// budget are kept here as well.
Host* Host::current_ = nullptr;

Host::Host() : project_(std::make_unique<Project>()), previous_(current_) {
    // The host brings up the XML platform before any add-on builds a parser (reference-counted).
    xercesc::XMLPlatformUtils::Initialize();
    InstallFoundationServices(table_);
    InstallProtocolServices(table_);
    InstallEnvironmentServices(table_);
    InstallElementServices(table_);
    InstallSolidLinkServices(table_);
    InstallAttributeServices(table_);
    InstallLibraryServices(table_);
    InstallDataServices(table_);
    InstallFileServices(table_);
    InstallInteractionServices(table_);
    InstallModel3DServices(table_);
    InstallListingServices(table_);
    InstallDialogServices(table_);
    InstallDescribedDialogServices(table_);
    InstallZoneRelationServices(table_);
    // Set last: while the installers run, current_ is still the previous host, so they must work
    // on the table they are given and not through Host::Current().
    current_ = this;
}

Host::~Host() {
    // Puts back the pointer saved at construction, so nested hosts must be destroyed in the
    // reverse order of their creation.
    if (current_ == this)
        current_ = previous_;
    xercesc::XMLPlatformUtils::Terminate();
}

void Host::NoCurrentHost() { throw HostException("no host is running"); }

// Tokens count upwards and are not reused, so the token of a detached add-on does not come to mean
// a later one.
hostkit::AddOnToken Host::AttachAddOn(win::ModuleHandle resourceModule) {
    hostkit::AddOnToken token = nextToken_++;
    AddOnRecord& record = addOns_[token];
    record.token = token;
    record.resourceModule = resourceModule;
    return token;
}

// Unlike AddOn, this does not read token 0 as the active add-on. An unknown token gives kNoModule
// and leaves no record behind.
win::ModuleHandle Host::ResourceModuleOf(hostkit::AddOnToken token) const {
    auto it = addOns_.find(token);
    return it == addOns_.end() ? win::kNoModule : it->second.resourceModule;
}

AddOnRecord* Host::AddOn(hostkit::AddOnToken token) {
    // Token 0 stands for the add-on that is active now.
    if (token == 0)
        token = activeToken_;
    auto it = addOns_.find(token);
    return it == addOns_.end() ? nullptr : &it->second;
}

AddOnRecord* Host::AddOnById(int32_t developerId, int32_t localId) {
    for (auto& [token, record] : addOns_)
        if (record.developerId == developerId && record.localId == localId)
            return &record;
    return nullptr;
}

// Pointers got earlier from AddOn or AddOnById for this token dangle afterwards; an unknown token
// changes nothing.
void Host::DetachAddOn(hostkit::AddOnToken token) { addOns_.erase(token); }

// Moves the new content into the existing Project object and drops the caches that belonged to the
// old content. The library and the project file path stay as they are, so new folders count only
// after LoadProjectLibraries.
void Host::SetProject(Project project) {
    *project_ = std::move(project);
    current3DBody.reset();
    model3DCache.reset();
    wallJoinIndex.reset();
}

std::unique_ptr<Project> Host::TakeProject() {
    // An empty project takes the place of the one given away, so project_ is not left null.
    std::unique_ptr<Project> taken = std::exchange(project_, std::make_unique<Project>());
    current3DBody.reset();
    model3DCache.reset();
    wallJoinIndex.reset();
    return taken;
}

// For windows, doors, objects and lamps, a default without a library part gets one on first use;
// other types return their default as stored.
ElemDefault& Host::ToolDefault(int32_t type) {
    ElemDefault& d = project_->Default(type);
    int32_t* libIndex = nullptr;
    int32_t partKind = 0;
    switch (type) {
    case hostkit::kElemWindow: libIndex = &d.record.window.libIndex; partKind = hostkit::kLibWindow; break;
    case hostkit::kElemDoor: libIndex = &d.record.door.libIndex; partKind = hostkit::kLibDoor; break;
    case hostkit::kElemObject: libIndex = &d.record.object.libIndex; partKind = hostkit::kLibObject; break;
    case hostkit::kElemLamp: libIndex = &d.record.lamp.libIndex; partKind = hostkit::kLibLamp; break;
    default: return d;
    }
    if (*libIndex != 0)
        return d;
    // Library indices start at 1, because 0 means no part. The first part of the right kind that
    // is not missing is written into the project's default, so later calls return early. If none
    // fits, the index stays 0 and the next call searches again.
    for (int32_t i = 1; i <= library_.Count(); ++i) {
        const LibPart* part = library_.Find(i);
        if (part && !part->missing && part->kind == partKind) {
            *libIndex = i;
            break;
        }
    }
    return d;
}

bool Host::LoadProjectLibraries(std::string& error) {
    model3DCache.reset();
    // The old parts are gone from here on, even when a folder below fails to load.
    library_.Clear();
    std::filesystem::path base = projectFile_.empty() ? std::filesystem::path() : projectFile_.parent_path();
    for (const std::string& folder : project_->libraries) {
        std::filesystem::path path(folder);
        if (path.is_relative())
            path = base / path;
        if (!library_.LoadFolder(path, error))
            return false;
    }
    return true;
}

namespace {

// Brings a path to one form for comparison, with links resolved as far as the path exists. If the
// file system reports an error, only the text of the path is normalised.
std::filesystem::path SamePlace(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

// A library folder as the project names it: relative to the project file's folder when it lies inside it (so
// that the project and its library move together), else absolute.
std::string ProjectRelativeFolder(const std::filesystem::path& folder, const std::filesystem::path& base) {
    if (base.empty())
        return folder.string();
    // The folder must already have come through SamePlace; the base goes through it here, as a
    // link in only one of them would make an inner folder look like an outer one. With base /p,
    // /p/lib becomes "lib", while /q/lib gives "../q/lib" and therefore stays absolute.
    const std::filesystem::path relative = folder.lexically_relative(SamePlace(base));
    if (relative.empty() || *relative.begin() == "..")
        return folder.string();
    return relative.string();
}

} // namespace

// Works out the library folders to save and the new index of each part by loading those folders
// into a scratch store. The host's own project and library are not changed.
bool Host::SavingChanges(SaveChanges& changes, std::string& error) const {
    changes = SaveChanges{};
    changes.libraries = project_->libraries;
    std::filesystem::path base = projectFile_.empty() ? std::filesystem::path() : projectFile_.parent_path();
    // Holds the comparable form of each entry in changes.libraries, in the same order. The
    // project's own spelling of its folders is kept for saving.
    std::vector<std::filesystem::path> folders;
    for (const std::string& folder : changes.libraries) {
        std::filesystem::path path(folder);
        folders.push_back(SamePlace(path.is_relative() ? base / path : path));
    }
    // Folders of parts saved during the run that the project does not name yet, in the order of the parts.
    const LibraryStore& library = library_;
    for (int32_t index = 1; index <= library.Count(); ++index) {
        const LibPart* part = library.Find(index);
        if (part->file.empty())
            continue;
        std::filesystem::path folder = SamePlace(part->file.parent_path());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            changes.libraries.push_back(ProjectRelativeFolder(folder, base));
        }
    }
    // What the next run reads from those folders, and where each part of this run lands in it.
    LibraryStore reloaded;
    // The load order decides the new numbers, so it follows the order in which the folders are
    // saved.
    for (const std::filesystem::path& folder : folders)
        if (!reloaded.LoadFolder(folder, error, &library))
            return false;
    std::map<std::filesystem::path, int32_t> indexOfFile;
    // emplace keeps the first entry, so a file read twice keeps its lower index.
    for (int32_t index = 1; index <= reloaded.Count(); ++index)
        indexOfFile.emplace(SamePlace(reloaded.Find(index)->file), index);
    // One entry more than there are parts, as indices start at 1; entry 0 stays 0, so "no part"
    // remains that.
    changes.libIndex.assign(size_t(library.Count()) + 1, 0);
    for (int32_t index = 1; index <= library.Count(); ++index) {
        const LibPart* part = library.Find(index);
        auto found = part->file.empty() ? indexOfFile.end() : indexOfFile.find(SamePlace(part->file));
        // If part 3 of this run is read back as the fifth, libIndex[3] is 5. A part without a
        // file, or whose file is not read back, maps to 0.
        changes.libIndex[size_t(index)] = found == indexOfFile.end() ? 0 : found->second;
    }
    return true;
}

bool Host::ProjectForSaving(Project& saved, std::string& error) const {
    SaveChanges changes;
    if (!SavingChanges(changes, error))
        return false;
    // Copied only once the changes are known, so a failure leaves the caller's project untouched.
    // The renumbering below touches this copy alone, and the running host keeps its present
    // indices.
    saved = *project_;
    saved.libraries = changes.libraries;
    for (auto& [type, list] : saved.elements)
        for (Element& element : list)
            element.Edit([&, type = type](hostkit::HostElemRecord& record) { changes.Renumber(type, record); });
    for (auto& [type, list] : saved.defaults)
        for (ElemDefault& element : list)
            changes.Renumber(type, element.record);
    return true;
}

hostkit::SaveHandlerFn AddOnRecord::SaveHandler(int32_t fileTypeIndex) const {
    auto it = saveHandlers.find(fileTypeIndex);
    return it == saveHandlers.end() ? nullptr : it->second;
}

hostkit::MenuHandlerFn AddOnRecord::MenuHandler(int32_t menuListId) const {
    auto it = menuHandlers.find(menuListId);
    return it == menuHandlers.end() ? nullptr : it->second;
}

// Code and version must both match; a handler registered for another version is not used instead.
hostkit::CommandHandlerFn AddOnRecord::CommandHandler(hostkit::HostCode code, int32_t version) const {
    auto it = commandHandlers.find({code, version});
    return it == commandHandlers.end() ? nullptr : it->second;
}

// Compares without regard to case and returns the first match. A leading dot is not stripped, so
// the extension must be written as it was registered.
const FileTypeRegistration* AddOnRecord::FileTypeByExtension(const std::string& extension) const {
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return t;
    };
    for (const FileTypeRegistration& type : fileTypes)
        if (lower(type.extension) == lower(extension))
            return &type;
    return nullptr;
}

// Reads the code as four characters, high byte first: 0x41424344 gives "ABCD". One unprintable
// byte makes the whole code come out as a decimal number, so 1 gives "1".
std::string CodeText(hostkit::HostCode code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((uint32_t(code) >> shift) & 0xFF);
        if (!std::isprint(static_cast<unsigned char>(c)))
            return std::to_string(code);
        text.push_back(c);
    }
    return text;
}

void Host::AppendReport(const char* text, int32_t style, int32_t flag) {
    report_.push_back(ReportLine{text ? text : "", style, flag});
}

std::string Host::ReportText() const {
    std::string out;
    for (const ReportLine& line : report_)
        out += line.text;
    return out;
}

// Renders the lines from index `first` on, and gives an empty text when there are none. "Done\r"
// flagged as a line end shows as "Done" and one newline; without the flag, the return is passed to
// EscapeControls.
std::string Host::ReportDisplay(size_t first) const {
    std::string out;
    for (size_t i = first; i < report_.size(); ++i) {
        const std::string& text = report_[i].text;
        const bool lineEnd = (report_[i].flag & kReportFlagLineEnd) != 0;
        // A text that ends in a carriage return where the report ends the line has a line end of its own.
        const bool ownReturn = lineEnd && !text.empty() && text.back() == '\r';
        out += EscapeControls(ownReturn ? text.substr(0, text.size() - 1) : text);
        if (lineEnd)
            out += '\n';
    }
    return out;
}

void Host::EnterArmed(hostkit::HostSlot slot) {
    auto it = throwOnce_.find(slot);
    if (it != throwOnce_.end() && it->second) {
        // Disarmed before the throw, so the next call of this slot goes through.
        it->second = false;
        throw HostException("host service failed on request");
    }
}

// A negative budget means no limit. With a budget of 2, two requests pass and the third is
// refused, as the count stops at 0. Callers ask before they allocate, so an attempt that then
// fails has still used one up.
bool Host::AllowAllocation() {
    if (allocationBudget_ < 0)
        return true;
    if (allocationBudget_ == 0)
        return false;
    --allocationBudget_;
    return true;
}

} // namespace host
