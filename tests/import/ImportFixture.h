// Shared set-up of the import tests: the add-on's code hosted in-process with its upward services installed,
// a fresh data folder (the local database) and helpers for fixtures, the project and the report log.
#pragma once

#include "psets/config/PsetSideFile.h"
#include "AddOnServices.h"
#include "edm/EdmFixture.h"
#include "host/ProjectFile.h"
#include "import/ImportRun.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/Diagnostics.h"
#include "shell/ShellState.h"

#include <fstream>
#include <sstream>
#include <string>

class ImportFixture : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        InstallAddOnServices();
        services::Install(&ui_);
        // The host's folders (the trace file's among them) in the test's own folder, and a new project with
        // its one story, as the host opens it.
        hosted_->Host().Files().SetRoot(root_ / "host");
        std::filesystem::create_directories(shell::TraceFolder());
        host::Project project;
        if (project.stories.empty()) {
            project.stories.push_back(host::Story{0, 1, "Story 1", 0.0, 3.0});
            project.nextStoryId = 2;
        }
        hosted_->Host().SetProject(std::move(project));
    }
    void TearDown() override {
        // An untitled project keeps its side file in memory until its first save: closed while the host lives.
        PsetXmlFileCommand(3, 0);
        CXIfcProjectStore::Free();
        // The tree browser's holder lives as long as the add-on stays loaded; it was made by this test's user
        // interface, which goes now (the host's unload drops it the same way).
        DeleteTreeViewerHolder();
        services::UninstallAll();
        EdmFixture::TearDown();
    }

    static std::filesystem::path Fixture(const char* name) {
        return std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "import" / name;
    }
    // Loads a project file of the host into the running host.
    void LoadProject(const std::filesystem::path& file) {
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(file, project, error)) << error;
        hosted_->Host().SetProject(std::move(project));
    }
    // The project as the host would save it.
    std::string ProjectText() {
        const std::filesystem::path file = root_ / "snapshot.json";
        std::string error;
        EXPECT_TRUE(host::SaveProject(file, hosted_->Host().CurrentProject(), error)) << error;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string LogText() {
        gMessageLog.EndLine();
        return hosted_->Host().ReportText();
    }
    // A file of the test's own folder with the given bytes.
    std::filesystem::path WriteFile(const char* name, const std::string& bytes) {
        const std::filesystem::path file = root_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    static std::string ReadText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};
