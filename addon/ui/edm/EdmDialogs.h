// The "EDM database" dialog (32415) and the model-server dialog (32412): the connection record of the local
// database and the model server, edited with the databases' models shown as trees.
#pragma once

#include "edm/EdmParameters.h"
#include "edm/EdmServer.h"
#include "ui/DialogRunner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// A model listing (EdmSession's array), freed with the dialog.
struct ModelListDeleter {
    void operator()(EdmModelEntry* entries) const { delete[] entries; }
};
using ModelList = std::unique_ptr<EdmModelEntry, ModelListDeleter>;

// Fills a tree view: the root (its text given), a repository node per repository (the system repositories
// left out), a model node under it per model; each node's value is the entry's index (the root's -1).
void FillModelTree(DialogRef dialog, int32_t tree, const char* rootText, const EdmModelEntry* entries,
                   std::vector<int32_t>& values);
// A double click on a tree node: the repository (and model) of its entry, false for the root or a bad node.
bool ModelOfTreeNode(DialogRef dialog, int32_t tree, const EdmModelEntry* entries, const std::vector<int32_t>& values,
                     std::string& repository, std::string& model);

class EdmDatabaseDialog final : public DialogHandler {
public:
    EdmDatabaseDialog(EdmParameters& record, std::string title, bool showKeepNumbers)
        : record_(record), title_(std::move(title)), showKeepNumbers_(showKeepNumbers) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

private:
    void Refresh(DialogRef dialog);
    void Store(DialogRef dialog);
    EdmParameters& record_;
    std::string title_;
    bool showKeepNumbers_;
    ModelList models_;
    std::vector<int32_t> values_;
};

class EdmServerDialog final : public DialogHandler {
public:
    EdmServerDialog(EdmParameters& record, std::string title) : record_(record), title_(std::move(title)) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;

private:
    void Refresh(DialogRef dialog);
    void ReadInto(DialogRef dialog, EdmParameters& record);
    EdmParameters& record_;
    std::string title_;
    ModelList serverModels_;
    ModelList localModels_;
    std::vector<int32_t> serverValues_;
    std::vector<int32_t> localValues_;
};

// True for OK. The keep-number box shows only when asked.
bool RunEdmDialog(EdmParameters& record, const char* title, bool showKeepNumbers);
bool RunEdmServerDialog(EdmParameters& record, const char* title);
// Reads "edmParam.dat" over the record (its defaults stay when that fails), runs the database dialog; on OK
// writes the schema file into the record's database folder and the record to the file. True for OK.
bool AskEdmParams(EdmParameters& record, const char* title, bool showKeepNumbers);
// Creates or empties "edmParam.dat" (the options' "Restore Default").
bool ClearEdmParamsFile();

} // namespace ui
