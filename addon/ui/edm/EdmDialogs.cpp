// The data-manager database and server dialogs.
#include "ui/edm/EdmDialogs.h"

#include "binding/IfcFactorySession.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXString.h"
#include "foundation/IFCXString.h"
#include "shell/RecordUtilities.h"
#include "ui/Choosers.h"
#include "ui/UiConstants.h"

#include <array>
#include <cstring>
#include <fstream>

#include <strings.h>

namespace ui {

namespace {

// Item numbers of the database dialog, used both to fill the items and to recognise the events
// that come from them.
constexpr int32_t kLocationItem = 4, kNameItem = 6, kPasswordItem = 8, kRepositoryItem = 10, kModelItem = 12,
                  kBrowseItem = 13, kRefreshItem = 14, kTreeItem = 15, kKeepNumbersItem = 16;
constexpr int32_t kCommunicationItem = 8, kServerRefreshItem = 33, kServerTree = 35, kLocalTree = 37;
// These four numbers stand in kServerFields too (26, 28, 30 and 32), so a double click writes into
// the same texts that ReadInto later reads. Change both places together.
constexpr int32_t kServerRepositoryItem = 26, kServerModelItem = 28, kLocalRepositoryItem = 30,
                  kLocalModelItem = 32;
// Positions in the communication list, counted from 1. They follow the order in which the open
// event appends the entries: HTTP first, TCP second.
constexpr int32_t kHttpEntry = 1, kTcpEntry = 2;
constexpr const char* kServerRoot = "EDM Server";
constexpr std::array<const char*, 3> kSystemRepositories{"SystemRepository", "DictionaryRepository",
                                                          "EDMvisualExpress"};

// Turns a missing text into "", so the result can go straight into strcmp or a std::string.
const char* Text(const CXString& s) { return EdmTextOrNull(s) ? EdmTextOrNull(s) : ""; }

bool IsSystemRepository(const char* name) {
    for (const char* system : kSystemRepositories)
        if (std::strcmp(name, system) == 0)
            return true;
    return false;
}

// Copies a dialog text into a fixed field when it fits (the old value stays otherwise).
template <size_t N>
void CopyIfFits(char (&field)[N], const std::string& text) {
    // The strict comparison keeps one byte for the terminator: a field of 8 bytes takes a text of
    // 7 characters, while one of 8 leaves the old value. An empty text fits as well and clears the
    // field.
    if (text.size() < N) {
        std::memset(field, 0, N);
        std::memcpy(field, text.data(), text.size());
    }
}

// Copies at most N-1 characters of a dialog text into a fixed field.
template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    // Zeroing first terminates the copy and removes the rest of a longer old value. With a field
    // of 8 bytes, a text of 10 characters keeps its first 7.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <size_t N>
std::string FieldText(const char (&field)[N]) {
    // strnlen stops at the field's end, so a field filled to its last byte without a terminator is
    // still read within its bounds.
    return std::string(field, strnlen(field, N));
}

// The server dialog's text items and the record's fields they show, as the items' labels say: host, port,
// user, group and password are the connection texts the data manager's server context reads (positions 6, 10,
// 1, 2 and 3); the five spare texts it keeps but does not use. The record's byte layout stays as stored.
struct ServerField {
    int32_t item;
    // Gets the record at each call, so one table serves both the dialog's own record and the
    // temporary one of a refresh.
    char* (*field)(EdmParameters&);
    // The field's whole size in bytes, terminator included; a text may have one character less.
    int32_t size;
};
// Takes the accessor and the size from the same member, so the two cannot disagree.
#define SERVER_FIELD(ITEM, NAME) {ITEM, [](EdmParameters& r) { return r.NAME; }, int32_t(sizeof(EdmParameters::NAME))}
// The count must follow the list: with fewer than 14 lines the remaining entries would hold a null
// accessor, which the loops over the table would call.
const std::array<ServerField, 14> kServerFields{{
    SERVER_FIELD(4, serverField6),   SERVER_FIELD(6, serverField10),  SERVER_FIELD(10, serverField1),
    SERVER_FIELD(12, serverField2),  SERVER_FIELD(14, serverField5),  SERVER_FIELD(16, serverField7),
    SERVER_FIELD(18, serverField8),  SERVER_FIELD(20, serverField9),  SERVER_FIELD(22, serverField11),
    SERVER_FIELD(24, serverPassword), SERVER_FIELD(26, serverRepositoryName), SERVER_FIELD(28, serverModelName),
    SERVER_FIELD(30, repositoryName), SERVER_FIELD(32, modelName),
}};
#undef SERVER_FIELD
const size_t kServerFieldCount = kServerFields.size();

// CopyCut for a field whose size is known only at run time. The size must be at least 1, as one
// byte is kept for the terminator.
void SetField(char* field, int32_t size, const std::string& text) {
    std::memset(field, 0, size_t(size));
    std::memcpy(field, text.data(), std::min(text.size(), size_t(size - 1)));
}

// The factory is needed only for the call; the array it hands out passes to the returned list,
// which frees it with delete[]. If entries stays null the list is empty, and FillModelTree then
// shows the root alone.
ModelList ListLocal(const EdmParameters& record) {
    EdmModelEntry* entries = nullptr;
    IfcFactory factory;
    factory.ListLocalModels(record, &entries);
    return ModelList(entries);
}

ModelList ListServer(const EdmParameters& record) {
    EdmModelEntry* entries = nullptr;
    IfcFactory factory;
    factory.RemoteListModels(record, &entries);
    return ModelList(entries);
}

} // namespace

// Each appended node is paired with one pushed value, so node n belongs to values[n - 1];
// ModelOfTreeNode relies on this. The entries (R1, M1), (R1, M2), (R2, M3) give the nodes root,
// R1, M1, M2, R2, M3 and the values -1, 0, 0, 1, 2, 2.
void FillModelTree(DialogRef dialog, int32_t tree, const char* rootText, const EdmModelEntry* entries,
                   std::vector<int32_t>& values) {
    dialog.ClearEntries(tree);
    values.clear();
    int32_t root = dialog.AppendTreeNode(tree, 0, rootText ? rootText : "");
    values.push_back(-1);
    if (!entries || root == 0)
        return;
    int32_t repositoryNode = 0;
    const char* previous = nullptr;
    // The array carries no count; the first entry without a repository text ends it.
    for (int32_t i = 0; EdmTextOrNull(entries[i].repository); ++i) {
        const char* repository = Text(entries[i].repository);
        // A skipped entry adds neither node nor value, but i still counts it, so the stored values
        // remain true positions in the array.
        if (IsSystemRepository(repository))
            continue;
        // Only the repository of the node made last is compared, so the models of one repository
        // share a node when their entries stand together.
        if (!previous || std::strcmp(previous, repository) != 0) {
            repositoryNode = dialog.AppendTreeNode(tree, root, repository);
            values.push_back(i);
            previous = repository;
        }
        // An entry may name a repository without a model, which then gets its repository node
        // only.
        if (EdmTextOrNull(entries[i].model) && repositoryNode > 0) {
            dialog.AppendTreeNode(tree, repositoryNode, Text(entries[i].model));
            values.push_back(i);
        }
    }
    dialog.Select(tree, root);
}

bool ModelOfTreeNode(DialogRef dialog, int32_t tree, const EdmModelEntry* entries, const std::vector<int32_t>& values,
                     std::string& repository, std::string& model) {
    int32_t node = dialog.Selected(tree);
    // Refuses a missing selection, a node number beyond the values and the root, whose value is
    // -1. Nodes count from 1 and values from 0, hence the subtraction.
    if (!entries || node < 1 || node > int32_t(values.size()) || values[size_t(node - 1)] < 0)
        return false;
    const EdmModelEntry& entry = entries[values[size_t(node - 1)]];
    repository = Text(entry.repository);
    // An empty model tells the caller that a repository node was hit. The value alone cannot tell,
    // since a repository node carries the index of its first model's entry: in the example at
    // FillModelTree, nodes 2 and 3 both hold 0.
    model.clear();
    // A model node's text differs from its entry's repository; a repository node's is the repository.
    if (dialog.Entry(tree, node) != repository)
        model = Text(entry.model);
    return true;
}

// ---- "EDM database" -------------------------------------------------------------------------------------------

void EdmDatabaseDialog::Refresh(DialogRef dialog) {
    models_.reset();
    // The listing uses a temporary record made from the texts as they stand in the dialog, so a
    // refresh leaves record_ as it is.
    EdmParameters fresh;
    fresh.Init();
    CopyCut(fresh.databaseFolder, dialog.GetText(kLocationItem, kPathTextLimit));
    CopyCut(fresh.databaseName, dialog.GetText(kNameItem, 127));
    CopyCut(fresh.databasePassword, dialog.GetText(kPasswordItem, 127));
    CopyCut(fresh.repositoryName, dialog.GetText(kRepositoryItem, 127));
    CopyCut(fresh.modelName, dialog.GetText(kModelItem, 127));
    models_ = ListLocal(fresh);
    std::memset(fresh.databasePassword, 0, sizeof fresh.databasePassword);
    FillModelTree(dialog, kTreeItem, fresh.databaseName, models_.get(), values_);
}

// Each text is judged by itself: one that is too long keeps its field's old value while the others
// are still stored.
void EdmDatabaseDialog::Store(DialogRef dialog) {
    CopyIfFits(record_.databaseFolder, dialog.GetText(kLocationItem));
    CopyIfFits(record_.databaseName, dialog.GetText(kNameItem));
    CopyIfFits(record_.databasePassword, dialog.GetText(kPasswordItem));
    CopyIfFits(record_.repositoryName, dialog.GetText(kRepositoryItem));
    CopyIfFits(record_.modelName, dialog.GetText(kModelItem));
    record_.keepInstanceNumbers = dialog.IsChecked(kKeepNumbersItem) ? 1 : 0;
}

// Answers 0 for what the dialog deals with itself, and the item number for OK and Cancel;
// RunEdmDialog compares the final answer with kOkItem.
int32_t EdmDatabaseDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    switch (event) {
    case kEventOpen:
        if (!title_.empty())
            dialog.SetTitle(title_);
        dialog.SetText(kLocationItem, FieldText(record_.databaseFolder));
        dialog.SetText(kNameItem, FieldText(record_.databaseName));
        dialog.SetText(kPasswordItem, FieldText(record_.databasePassword));
        dialog.SetText(kRepositoryItem, FieldText(record_.repositoryName));
        dialog.SetText(kModelItem, FieldText(record_.modelName));
        dialog.SetChecked(kKeepNumbersItem, record_.keepInstanceNumbers != 0);
        dialog.Show(kKeepNumbersItem, showKeepNumbers_);
        // Has to follow the SetText calls, because Refresh reads the dialog's items and not
        // record_.
        Refresh(dialog);
        return 0;
    case kEventDoubleClick: {
        std::string repository, model;
        // Hitting a repository node changes the repository text only; the model text stays as
        // typed.
        if (item == kTreeItem && ModelOfTreeNode(dialog, kTreeItem, models_.get(), values_, repository, model)) {
            dialog.SetText(kRepositoryItem, repository);
            if (!model.empty())
                dialog.SetText(kModelItem, model);
        }
        return 0;
    }
    case kEventClick:
        switch (item) {
        case kOkItem:
            Store(dialog);
            return kOkItem;
        case kCancelItem:
            return kCancelItem;
        case kRefreshItem:
            Refresh(dialog);
            return 0;
        case kBrowseItem: {
            // Hands the path typed so far to the chooser; the location item changes only when a
            // folder was chosen.
            CopyIfFits(record_.databaseFolder, dialog.GetText(kLocationItem));
            CXString folder(record_.databaseFolder);
            if (ChooseFolderDialog(folder, kWordDatabasePathTitle))
                dialog.SetText(kLocationItem, folder.GetText() ? folder.GetText() : "");
            return 0;
        }
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// ---- the model-server dialog -------------------------------------------------------------------------------------

void EdmServerDialog::ReadInto(DialogRef dialog, EdmParameters& record) {
    for (size_t i = 0; i < kServerFieldCount; ++i) {
        const ServerField& f = kServerFields[i];
        // Asks for one character less than the field's size, so that the terminator fits.
        SetField(f.field(record), f.size, dialog.GetText(f.item, f.size - 1));
    }
    int32_t entry = dialog.Selected(kCommunicationItem);
    // Any selection other than the HTTP entry, and none at all, gives TCP.
    CopyCut(record.communicationType, entry == kHttpEntry ? "HTTP" : "TCP");
}

void EdmServerDialog::Refresh(DialogRef dialog) {
    serverModels_.reset();
    localModels_.reset();
    EdmParameters fresh;
    fresh.Init();
    ReadInto(dialog, fresh);
    // The dialog's own listings show what the texts reach; their failures (texts not filled in yet, a local
    // database not made yet) are not the command's, and leave no error line in the report.
    EdmQuietErrorsScope quiet;
    serverModels_ = ListServer(fresh);
    // The dialog has no items for the local database's folder, name and password, so ReadInto
    // cannot supply them and they come from record_. The local listing needs them, so they are
    // copied before it.
    std::memcpy(fresh.databaseFolder, record_.databaseFolder, sizeof fresh.databaseFolder);
    std::memcpy(fresh.databaseName, record_.databaseName, sizeof fresh.databaseName);
    std::memcpy(fresh.databasePassword, record_.databasePassword, sizeof fresh.databasePassword);
    localModels_ = ListLocal(fresh);
    std::memset(fresh.databasePassword, 0, sizeof fresh.databasePassword);
    std::memset(fresh.serverPassword, 0, sizeof fresh.serverPassword);
    // Each tree has its own listing and its own values; a node number has a meaning only together
    // with that pair.
    FillModelTree(dialog, kServerTree, kServerRoot, serverModels_.get(), serverValues_);
    FillModelTree(dialog, kLocalTree, record_.databaseName, localModels_.get(), localValues_);
}

int32_t EdmServerDialog::HandleEvent(DialogRef dialog, int32_t event, int32_t item) {
    switch (event) {
    case kEventOpen: {
        if (!title_.empty())
            dialog.SetTitle(title_);
        // The list must start empty, or the appended entries would not get the positions
        // kHttpEntry and kTcpEntry.
        dialog.ClearEntries(kCommunicationItem);
        dialog.AppendEntry(kCommunicationItem, "HTTP");
        dialog.AppendEntry(kCommunicationItem, "TCP");
        // TCP unless the record chose HTTP: the model server is reached by TCP only.
        bool http = strncasecmp(record_.communicationType, "HTTP", sizeof record_.communicationType) == 0;
        dialog.Select(kCommunicationItem, http ? kHttpEntry : kTcpEntry);
        for (size_t i = 0; i < kServerFieldCount; ++i) {
            const ServerField& f = kServerFields[i];
            const char* field = f.field(record_);
            dialog.SetText(f.item, std::string(field, strnlen(field, size_t(f.size))));
        }
        // Comes last because ReadInto takes both the texts and the selected communication entry
        // from the dialog.
        Refresh(dialog);
        return 0;
    }
    case kEventDoubleClick: {
        std::string repository, model;
        if (item == kServerTree &&
            ModelOfTreeNode(dialog, kServerTree, serverModels_.get(), serverValues_, repository, model)) {
            dialog.SetText(kServerRepositoryItem, repository);
            if (!model.empty())
                dialog.SetText(kServerModelItem, model);
        } else if (item == kLocalTree &&
                   ModelOfTreeNode(dialog, kLocalTree, localModels_.get(), localValues_, repository, model)) {
            dialog.SetText(kLocalRepositoryItem, repository);
            if (!model.empty())
                dialog.SetText(kLocalModelItem, model);
        }
        return 0;
    }
    case kEventClick:
        if (item == kOkItem) {
            // Here a text that is too long is cut to its field, whereas the database dialog keeps
            // the old value.
            ReadInto(dialog, record_);
            return kOkItem;
        }
        if (item == kCancelItem)
            return kCancelItem;
        if (item == kServerRefreshItem)
            Refresh(dialog);
        return 0;
    default:
        return 0;
    }
}

// The handler keeps a reference to the record, so OK changes the caller's record directly. The
// model listing is freed when the handler goes out of scope.
bool RunEdmDialog(EdmParameters& record, const char* title, bool showKeepNumbers) {
    EdmDatabaseDialog dialog(record, title ? title : "", showKeepNumbers);
    return RunModalDialog(kDatabaseDialog, dialog) == kOkItem;
}

bool RunEdmServerDialog(EdmParameters& record, const char* title) {
    EdmServerDialog dialog(record, title ? title : "");
    return RunModalDialog(kServerDialog, dialog) == kOkItem;
}

bool AskEdmParams(EdmParameters& record, const char* title, bool showKeepNumbers) {
    ReadEdmParams(record);
    if (!RunEdmDialog(record, title, showKeepNumbers))
        return false;
    CXResourceBlock schema(kIfcSchemaResource);
    std::filesystem::path folder(std::string(record.databaseFolder, strnlen(record.databaseFolder, sizeof record.databaseFolder)));
    // Without the schema resource or a folder nothing is written there, and the record is saved
    // all the same.
    if (schema.GetData() && !folder.empty())
        WriteFileReplacing(folder / kEdmSchemaFileName, schema.GetData(), size_t(schema.GetLength()));
    WriteEdmParams(record);
    return true;
}

// The leading :: selects the global function; without it this function would call itself without
// end.
bool ClearEdmParamsFile() { return ::ClearEdmParamsFile(); }

} // namespace ui
