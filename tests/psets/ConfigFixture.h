// Test fixture of the conversion configuration and the side file: the add-on hosted on a simulated host whose
// file system lives in a fresh temporary folder, a data-manager model open through the binding with a small
// building (owner history, SI units, project, storey, one wall), and helpers for host elements, files, the
// report log and the independent STEP checker.
#pragma once

#include "binding/SampleBuilding.h"
#include "edm/EdmFiles.h"
#include "edm/EdmFixture.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "foundation/CXMessageLog.h"
#include "host/Host.h"
#include "libparts/ElementParamsService.h"
#include "psets/config/ConfiguredValues.h"
#include "psets/config/ParamConversionConfig.h"
#include "psets/config/PsetSideFile.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class ConfigModelTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        host().Files().SetRoot(root_ / "host");
        services::Install(&libparts::TheElementParamsService());
        record_ = DefaultRecord();
        file_ = std::make_unique<IfcFile>();
        ASSERT_TRUE(file_->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, false));
        binding_sample::SampleBuilder builder(*file_);
        building_ = builder.Build(5.0, 0.3, 2.7);
        context_.factory = file_.get();
        context_.ownerHistory = building_.project.GetOwnerHistory();
        context_.project = building_.project;
        context_.createdUnits = &createdUnits_;
    }
    void TearDown() override {
        FreePsetGlobals();
        PsetXmlFileCommand(3, 0);
        services::Install(static_cast<services::ElementParameters*>(nullptr));
        file_.reset();
        EdmFixture::TearDown();
    }

    host::Host& host() { return hosted_->Host(); }
    host::Project& project() { return host().CurrentProject(); }

    template <typename Fill>
    host::Element& AddElement(int32_t type, Fill fill) {
        host::Element e;
        e.Record() = host::BuiltInDefault(type);
        e.Record().header.typeId = type;
        e.Record().header.layer = 1;
        fill(e);
        return project().AddElement(std::move(e));
    }
    int32_t AddLibPart(int32_t kind, const std::string& name) {
        host::LibPart part;
        part.kind = kind;
        part.name = name;
        part.unId = "{" + host::GuidText(host::NewGuidValue()) + "}-{" + host::GuidText(host::NewGuidValue()) + "}";
        return host().Library().Add(part);
    }
    static host::StoredParam Param(const char* name, int32_t type, double number, const char16_t* text = nullptr) {
        hostkit::HostLibPartParam item{};
        item.type = type;
        std::strncpy(item.name, name, sizeof item.name - 1);
        if (text)
            std::char_traits<char16_t>::copy(item.text, text, std::char_traits<char16_t>::length(text));
        else
            item.number = number;
        return host::StoredParam(item);
    }

    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Closes the session's model and writes it as a STEP file; answers the checker's exit status.
    int WriteAndCheck(const std::filesystem::path& path) {
        file_->Close();
        StepHeaderInfo header{};
        header.author = "psets test";
        if (!file_->WriteStepFile(record_, path.c_str(), &header))
            return -1;
        return CheckStepFile(path);
    }

    // The independent checker's exit status for a STEP file (0: no errors); its report beside the file.
    static int CheckStepFile(const std::filesystem::path& file) {
        return test_support::IfcCheckerReport(file).empty() ? 0 : 1;
    }

    EdmParameters record_;
    std::unique_ptr<IfcFactory> file_;
    binding_sample::SampleBuilding building_;
    ConfExportContext context_;
    CXPagedArray<IfcNamedUnit_Hnd> createdUnits_;
};
