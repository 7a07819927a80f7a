// The export run end to end, as the host drives it: the add-on library loaded on the example house, saved as
// STEP and ifcXML through its save handler, the file checked by the independent checker and read back through
// the data manager; a second export after the project was saved keeps the GlobalIds; a target that cannot be
// replaced keeps its previous content.
#include "psets/config/PsetSideFile.h"
#include "export/ExportRun.h"
#include "export/Export3DWindowCheck.h"
#include "export/CXPersonOrgDefaults.h"

#include "AddOnServices.h"
#include "ExportTestSupport.h"
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcApplication.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSite.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "edm/EdmFiles.h"
#include "edm/EdmFixture.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "export/ExportConstants.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/Protocol.h"
#include "host/Registry.h"
#include "hostkit/Attributes.h"
#include "hostkit/Environment.h"
#include "services/LeastServices.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/ShellState.h"
#include "support/HostRun.h"
#include "support/ProjectTreeOwner.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "tree/TreeServices.h"
#include "ui/IfcTreeDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kHouse = fs::path(IFC2X2_SOURCE_DIR) / "examples" / "house.json";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The entity name of an instance, in upper case.
std::string EntityOf(const IfcAnyHandle& handle) {
    char name[128] = {};
    IfcFactory::GetEntityNameOfInstance(handle.GetInstanceId(), name, int32_t(sizeof name));
    std::string text(name);
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The rooted instances of the model, of one entity when given.
std::vector<IfcRoot_Hnd> RootsOf(IfcFactory& model, const char* entity) {
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    GetAllIfcRoot(model, roots);
    std::vector<IfcRoot_Hnd> out;
    IfcTypedIterator<IfcRoot_Hnd> it(roots);
    for (int32_t k = 0; k < roots.GetMemberCount(); ++k, it.Next())
        if (!entity || EntityOf(*it) == entity)
            out.push_back(*it);
    return out;
}

} // namespace

// The leak checker of the sanitizer builds asks this at exit. Once the add-on library has been unloaded, what
// its process-wide caches held (the compiled schema, the registries) is no longer reachable from any loaded
// module and cannot be told from a leak; the in-process tests, each its own process, keep the check.
extern "C" int __lsan_is_turned_off() { return test_support::AddOnUnloaded() ? 1 : 0; }

namespace {

using test_support::HostRun;

class ExportRunTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
        out_ = root_ / "out";
        fs::create_directories(out_);
    }
    void TearDown() override {
        // An untitled project keeps its side file in memory until its first save: closed while the host lives.
        PsetXmlFileCommand(3, 0);
        EdmFixture::TearDown();
    }

    // Exports the house, opens it again and exports it again; the two files name different projects.
    void ExpectOwnProjectAfterReopen(bool closeFirst);

    // The written file read into a fresh model of the test's own database; null when that failed.
    std::unique_ptr<IfcFactory> ReadBack(const fs::path& path, StepHeaderInfo* header) {
        auto file = std::make_unique<IfcFile>();
        bool read = file->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, true);
        file->Close();
        read = read && file->ReadStepFile(record_, path.c_str(), header) && file->OpenModel(record_);
        if (!read)
            return nullptr;
        return file;
    }

    // The GlobalIds of project, site, building and storeys (storeys by name).
    static std::map<std::string, std::string> SpatialIds(IfcFactory& model) {
        std::map<std::string, std::string> ids;
        for (const IfcRoot_Hnd& root : RootsOf(model, nullptr)) {
            std::string entity = EntityOf(root);
            std::string key = entity == "IFCBUILDINGSTOREY" ? std::string("storey ") + root.GetName().GetText()
                              : entity == "IFCPROJECT" || entity == "IFCSITE" || entity == "IFCBUILDING" ? entity
                                                                                                           : "";
            if (!key.empty())
                ids[key] = root.GetGlobalId().GetText();
        }
        return ids;
    }

    // The house with its zone "Living" changed by edit (the project's text and where the zone's record starts),
    // its objects' library kept beside the example, saved as STEP under name; the file written.
    fs::path ExportEditedHouse(const std::string& name, const std::function<void(std::string&, size_t)>& edit) {
        std::string text = ReadAll(kHouse);
        const size_t living = text.find("\"name\": \"Living\",\n      \"number\"");
        EXPECT_NE(living, std::string::npos);
        if (living == std::string::npos)
            return fs::path();
        edit(text, living);
        const std::string library = "\"libraries\": [\"library\"]";
        const size_t libraries = text.find(library);
        EXPECT_NE(libraries, std::string::npos);
        if (libraries == std::string::npos)
            return fs::path();
        text.replace(libraries, library.size(),
                     "\"libraries\": [\"" + (kHouse.parent_path() / "library").string() + "\"]");
        const fs::path project = out_ / (name + ".json");
        std::ofstream(project) << text;
        const fs::path file = out_ / (name + ".ifc");
        HostRun run(root_ / ("home-" + name));
        EXPECT_TRUE(run.Start(project));
        EXPECT_EQ(run.Save(file, "ifc"), hostkit::kOk);
        return file;
    }
    // The "#n" of the instance a text names, and the line of the relation a description names (empty when none).
    static std::string InstanceNamed(const std::string& written, const std::string& name) {
        const size_t at = written.find("'" + name + "'");
        if (at == std::string::npos)
            return std::string();
        const size_t line = written.rfind('\n', at) + 1;
        return written.substr(line, written.find('=', line) - line);
    }
    static std::string RelationLine(const std::string& written, const std::string& description) {
        const size_t at = written.find("'" + description + "'");
        if (at == std::string::npos)
            return std::string();
        const size_t line = written.rfind('\n', at);
        return written.substr(line, written.find('\n', at) - line);
    }
    // Whether a relation's line lists the instance.
    static bool Holds(const std::string& line, const std::string& id) {
        return !id.empty() && (line.find(id + ",") != std::string::npos || line.find(id + ")") != std::string::npos);
    }

    EdmParameters record_{};
    fs::path out_;
};

template <class H>
std::vector<H> All(IfcFactory& model, void (*collect)(IfcFactory&, IfcTypedAggregate<H>&)) {
    IfcTypedAggregate<H> list;
    collect(model, list);
    std::vector<H> out;
    IfcTypedIterator<H> it(list);
    for (int32_t k = 0; k < list.GetMemberCount(); ++k, it.Next())
        out.push_back(*it);
    return out;
}

TEST_F(ExportRunTest, TheHouseIsWrittenWithItsSpatialStructureAndKeepsItsGlobalIds) {
    fs::path file = out_ / "house.ifc";
    fs::path saved = out_ / "saved-house.json";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(kHouse));
        ASSERT_EQ(run.Save(file, "ifc"), hostkit::kOk);
        ASSERT_TRUE(run.SaveProject(saved));
    }
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(export_test::CheckStepFile(file), "");
    // No working file is left beside the target.
    int32_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(out_))
        entries += entry.path().filename().string().rfind(".house", 0) == 0;
    EXPECT_EQ(entries, 0);

    StepHeaderInfo header{};
    std::unique_ptr<IfcFactory> model = ReadBack(file, &header);
    ASSERT_TRUE(model);
    EXPECT_STREQ(header.description1, "Quorvane 12.00 Release 1 generated IFC file.");
    // The build description: the fixed lead followed by the build stamp, a build number and a date.
    EXPECT_TRUE(std::regex_match(std::string(header.description2),
                                 std::regex(R"(Build Number of the Ifc 2x2 interface: \d+ \(\d\d-\d\d-\d{4}\))")))
        << header.description2;
    EXPECT_STREQ(header.author, "Architect");
    EXPECT_STREQ(header.organisation, "Building Designer Office");
    EXPECT_STREQ(header.authorisation, "The authorising person");

    std::vector<IfcProject_Hnd> projects = All<IfcProject_Hnd>(*model, GetAllIfcProject);
    ASSERT_EQ(projects.size(), 1u);
    // The units of the default options: millimetres, square and cubic metres, degrees.
    IfcTypedAggregate<IfcUnit> units = projects[0].GetUnitsInContext().GetUnits();
    EXPECT_EQ(units.GetMemberCount(), 9);
    std::string text = ReadAll(file);
    EXPECT_NE(text.find("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)"), std::string::npos);
    EXPECT_NE(text.find("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)"), std::string::npos);
    EXPECT_NE(text.find("IFCCONVERSIONBASEDUNIT(#"), std::string::npos);
    EXPECT_NE(text.find(".PLANEANGLEUNIT.,'DEGREE',"), std::string::npos);

    // One owner history, shared by every rooted entity, with its application.
    std::set<SdaiInstance> histories;
    for (const IfcRoot_Hnd& root : RootsOf(*model, nullptr))
        histories.insert(root.GetOwnerHistory().GetInstanceId());
    ASSERT_EQ(histories.size(), 1u);
    EXPECT_NE(*histories.begin(), SdaiInstance(0));
    std::vector<IfcApplication_Hnd> applications = All<IfcApplication_Hnd>(*model, GetAllIfcApplication);
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_STREQ(applications[0].GetApplicationFullName().GetText(), "Quorvane 12.0");
    EXPECT_STREQ(applications[0].GetApplicationIdentifier().GetText(), "Quorvane");

    // Site, building and every story with its name and elevation.
    ASSERT_EQ(All<IfcSite_Hnd>(*model, GetAllIfcSite).size(), 1u);
    ASSERT_EQ(All<IfcBuilding_Hnd>(*model, GetAllIfcBuilding).size(), 1u);
    std::map<std::string, double> storeys;
    for (const IfcRoot_Hnd& root : RootsOf(*model, "IFCBUILDINGSTOREY")) {
        IfcBuildingStorey_Hnd storey = AsIfcBuildingStorey(root);
        storeys[storey.GetName().GetText()] = storey.GetElevation().GetReal();
    }
    EXPECT_EQ(storeys, (std::map<std::string, double>{{"Ground Floor", 0.0}, {"First Floor", 3000.0},
                                                   {"Office Floor", 6000.0}}));

    // The aggregation relations with their names.
    std::set<std::string> names;
    for (const IfcRelAggregates_Hnd& relation : All<IfcRelAggregates_Hnd>(*model, GetAllIfcRelAggregates))
        names.insert(std::string(relation.GetName().GetText()) + " / " + relation.GetDescription().GetText());
    EXPECT_EQ(names, (std::set<std::string>{"ProjectContainer / ProjectContainer for Sites",
                                            "SiteContainer / SiteContainer For Buildings",
                                            "BuildingStoreyContainer / BuildingStoreyContainer for Spaces",
                                            "BuildingContainer / BuildingContainer for BuildigStories"}));
    std::map<std::string, std::string> firstIds = SpatialIds(*model);
    EXPECT_EQ(firstIds.size(), 6u);
    model->Close();
    model.reset();

    // Exported again from the saved project: the same GlobalIds.
    fs::path again = out_ / "again.ifc";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(saved));
        ASSERT_EQ(run.Save(again, "ifc"), hostkit::kOk);
    }
    std::unique_ptr<IfcFactory> second = ReadBack(again, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(SpatialIds(*second), firstIds);
    second->Close();
}

TEST_F(ExportRunTest, StoriesAtOneElevationGetAGlobalIdEach) {
    std::string project = ReadAll(kHouse);
    size_t at = project.find("\"level\": 3.0");
    ASSERT_NE(at, std::string::npos);
    project.replace(at, std::string("\"level\": 3.0").size(), "\"level\": 0.0");
    fs::path flat = out_ / "flat-house.json";
    std::ofstream(flat) << project;
    fs::path file = out_ / "flat.ifc";
    fs::path saved = out_ / "flat-saved.json";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(flat));
        ASSERT_EQ(run.Save(file, "ifc"), hostkit::kOk);
        ASSERT_TRUE(run.SaveProject(saved));
    }
    EXPECT_EQ(export_test::CheckStepFile(file), "");
    std::unique_ptr<IfcFactory> model = ReadBack(file, nullptr);
    ASSERT_TRUE(model);
    std::map<std::string, std::string> ids = SpatialIds(*model);
    ASSERT_EQ(ids.count("storey Ground Floor") + ids.count("storey First Floor"), 2u);
    EXPECT_NE(ids["storey Ground Floor"], ids["storey First Floor"]);
    model->Close();
    model.reset();

    // And each keeps its own from export to export.
    fs::path again = out_ / "flat-again.ifc";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(saved));
        ASSERT_EQ(run.Save(again, "ifc"), hostkit::kOk);
    }
    std::unique_ptr<IfcFactory> second = ReadBack(again, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(SpatialIds(*second), ids);
    second->Close();
}

TEST_F(ExportRunTest, TheHouseIsWrittenAsIfcXml) {
    fs::path file = out_ / "house.ifcxml";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(kHouse));
        ASSERT_EQ(run.Save(file, "ifcxml"), hostkit::kOk);
    }
    std::string text = ReadAll(file);
    EXPECT_NE(text.find("<ex:documentation>Quorvane 12.00 Release 1 generated IFC file."), std::string::npos);
    EXPECT_NE(text.find("<IfcProject "), std::string::npos);
    EXPECT_NE(text.find("<Name>First Floor</Name>"), std::string::npos);
    EXPECT_NE(text.find("</ex:iso_10303_28>"), std::string::npos);
    EXPECT_TRUE(test_support::PassesIfcXmlValidator(file));

    auto xml = std::make_unique<IfcFile>();
    ASSERT_TRUE(xml->OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, 0, true));
    xml->Close();
    IFCXString configuration;
    configuration.AppendDataResource(kIfcXmlConfigurationResource);
    ASSERT_TRUE(xml->ReadXmlFile(record_, file.c_str(), configuration.GetText()));
    ASSERT_TRUE(xml->OpenModel(record_));
    EXPECT_EQ(RootsOf(*xml, "IFCBUILDINGSTOREY").size(), 3u);
    xml->Close();
}

TEST_F(ExportRunTest, ATargetThatCannotBeReplacedKeepsWhatItHeld) {
    // A folder standing where the file should go: the run fails, the folder and its content stay.
    fs::path blocked = out_ / "blocked.ifc";
    fs::create_directories(blocked);
    std::ofstream(blocked / "keep.txt") << "kept";
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(kHouse));
        EXPECT_NE(run.Save(blocked, "ifc"), hostkit::kOk);
        EXPECT_NE(run.Host().ReportText().find("was not written"), std::string::npos) << run.Host().ReportText();
    }
    EXPECT_EQ(ReadAll(blocked / "keep.txt"), "kept");
    for (const fs::directory_entry& entry : fs::directory_iterator(out_))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

TEST_F(ExportRunTest, AReadOnlyFolderKeepsThePreviousFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    fs::path folder = out_ / "locked";
    fs::create_directories(folder);
    fs::path target = folder / "house.ifc";
    std::ofstream(target, std::ios::binary) << "previous content\n";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        HostRun run(root_ / "home");
        ASSERT_TRUE(run.Start(kHouse));
        EXPECT_NE(run.Save(target, "ifc"), hostkit::kOk);
    }
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(target), "previous content\n");
}

// The storey loop hands the elements of each storey to the converters in the fixed order of types, the
// objects twice (the second pass for openings); what the converters add is contained in the storey.
class RecordingConverters : public services::LeastElementCommands {
public:
    int32_t ExportElement(const services::ElementExportRequest& request) override {
        calls.push_back({request.elemType, request.table->GetStoryIndex(request.record), request.openingPass});
        if (layers)
            for (const host::Attribute& layer : *layers)
                hiddenOrLockedDuringExport += (layer.record.layer.flags & (hostkit::kLayerHidden | hostkit::kLayerLocked)) != 0;
        if (request.elemType == 1) {
            IfcBuildingElementProxy_Hnd proxy = CreateIfcBuildingElementProxy(
                *request.context->GetFactory(), IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                request.context->GetOwnerHistory(), IfcLabel("wall"), IfcText(), IfcLabel(), IfcLocalPlacement_Hnd(),
                IfcProductRepresentation_Hnd(), IfcIdentifier(), IfcElementCompositionEnum());
            request.elements->AddHandle(proxy);
        }
        return 0;
    }
    struct Call {
        int32_t type;
        int32_t story;
        bool openings;
    };
    std::vector<Call> calls;
    const std::vector<host::Attribute>* layers = nullptr; // the host's layers, looked at during each conversion
    int32_t hiddenOrLockedDuringExport = 0;
};

TEST_F(ExportRunTest, TheStoreyLoopHandsEveryElementToItsConverter) {
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    // Every layer hidden and locked: shown and unlocked while the elements are converted, as they were after.
    std::vector<host::Attribute>& layers = project.AttributesOf(hostkit::kAttrLayer);
    ASSERT_FALSE(layers.empty());
    for (host::Attribute& layer : layers)
        layer.record.layer.flags = hostkit::kLayerHidden | hostkit::kLayerLocked;
    hosted_->Host().SetProject(std::move(project));
    ScopedProjectTreeOwner treeOwner;
    RecordingConverters converters;
    converters.layers = &hosted_->Host().CurrentProject().AttributesOf(hostkit::kAttrLayer);
    services::ScopedService<services::ElementCommands> scoped(converters);
    services::ExportRequest request;
    fs::path file = out_ / "converted.ifc";
    std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
    std::snprintf(request.target.name, sizeof request.target.name, "%s", "converted.ifc");
    request.silent = true;
    ASSERT_EQ(exportrun::ExportIfcFile(request), hostkit::kOk);
    EXPECT_EQ(export_test::CheckStepFile(file), "");

    // Per storey: the types in their order, never a window or a door; the objects' opening pass last.
    const std::vector<int32_t> order{1, 10, 6, 7, 2, 3, 8, 9, 17};
    int32_t lastStory = -1;
    size_t lastRank = 0;
    int32_t walls = 0;
    for (const RecordingConverters::Call& call : converters.calls) {
        EXPECT_NE(call.type, 4);
        EXPECT_NE(call.type, 5);
        if (call.openings)
            continue;
        size_t rank = size_t(std::find(order.begin(), order.end(), call.type) - order.begin());
        ASSERT_LT(rank, order.size()) << call.type;
        if (call.story == lastStory) {
            EXPECT_GE(rank, lastRank);
        }
        lastStory = call.story;
        lastRank = rank;
        walls += call.type == 1;
    }
    EXPECT_EQ(walls, 13);
    std::string text = ReadAll(file);
    EXPECT_NE(text.find("'BuildingStoreyContainer for Building Elements'"), std::string::npos);
    EXPECT_EQ(converters.hiddenOrLockedDuringExport, 0);
    for (const host::Attribute& layer : *converters.layers)
        EXPECT_EQ(layer.record.layer.flags, hostkit::kLayerHidden | hostkit::kLayerLocked) << layer.record.name;
}

// A site family that gives one answer, for the run to act on: with NewSite it makes a bare site at the world
// placement, unless it is told to break its word and answer a site it did not make.
class AnsweringSites : public services::LeastElementCommands {
public:
    services::SiteExportAnswer ExportSite(const services::SiteExportRequest& request) override {
        CXIfcExporter& context = *request.context;
        *request.buildingPlacement = context.GetWorldAxis2Placement3D();
        if (answer == services::SiteExportAnswer::NewSite && makesSite) {
            IfcElementCompositionEnum composition;
            composition.SetFromText("ELEMENT");
            *request.site = CreateIfcSite(
                context.Factory(), IfcGloballyUniqueId(NewGlobalIdString().GetText()), context.GetOwnerHistory(),
                IfcLabel(), IfcText(), IfcLabel(),
                context.CreateLocalPlacement(IfcAnyHandle(), IfcAxis2Placement(context.GetWorldAxis2Placement3D())),
                IfcProductRepresentation_Hnd(), IfcLabel(), composition, IfcCompoundPlaneAngleMeasure(),
                IfcCompoundPlaneAngleMeasure(), IfcLengthMeasure(), IfcLabel(), IfcPostalAddress_Hnd());
        }
        return answer;
    }
    services::SiteExportAnswer answer = services::SiteExportAnswer::NotWritten;
    bool makesSite = true;
};

// The run places the building as the site family answers: beneath the family's site, which it aggregates by
// the project and gives the project's location; directly under the project for "no site"; beneath a site of
// its own, without location, when the family wrote none or answered a site it did not make.
TEST_F(ExportRunTest, TheBuildingGoesWhereTheSiteFamilyAnswers) {
    using services::SiteExportAnswer;
    struct Case {
        const char* name;
        SiteExportAnswer answer;
        bool makesSite;
        bool projectHoldsSite; // else the project holds the building
        bool located;          // the site carries the project's location
    } cases[] = {
        {"family's site", SiteExportAnswer::NewSite, true, true, true},
        {"no site", SiteExportAnswer::NoSite, true, false, false},
        {"run's own site", SiteExportAnswer::NotWritten, true, true, false},
        {"site answered but not made", SiteExportAnswer::NewSite, false, true, false},
    };
    const auto count = [](const std::string& text, const std::string& pattern) {
        const std::regex re(pattern);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
    };
    const auto number = [](const std::string& text, const std::string& entity) {
        std::smatch m;
        return std::regex_search(text, m, std::regex("#(\\d+)=" + entity + "\\(")) ? m[1].str() : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Project project;
        std::string error;
        ASSERT_TRUE(host::LoadProject(kHouse, project, error));
        hosted_->Host().SetProject(std::move(project));
        ScopedProjectTreeOwner treeOwner;
        AnsweringSites sites;
        sites.answer = c.answer;
        sites.makesSite = c.makesSite;
        services::ScopedService<services::ElementCommands> scoped(sites);
        services::ExportRequest request;
        const fs::path file = out_ / "answered.ifc";
        std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
        std::snprintf(request.target.name, sizeof request.target.name, "%s", "answered.ifc");
        request.silent = true;
        ASSERT_EQ(exportrun::ExportIfcFile(request), hostkit::kOk);
        EXPECT_EQ(export_test::CheckStepFile(file), "");
        const std::string text = ReadAll(file);
        EXPECT_EQ(count(text, "=IFCSITE\\("), c.projectHoldsSite ? 1 : 0);
        EXPECT_EQ(count(text, "=IFCBUILDING\\("), 1);
        const std::string site = number(text, "IFCSITE"), building = number(text, "IFCBUILDING");
        const std::string projectPart = c.projectHoldsSite ? site : building;
        EXPECT_EQ(count(text, "IFCRELAGGREGATES\\([^;]*'ProjectContainer'[^;]*\\(#" + projectPart + "\\)\\)"), 1);
        if (c.projectHoldsSite)
            EXPECT_EQ(count(text, "IFCRELAGGREGATES\\([^;]*'SiteContainer'[^;]*,#" + site + ",\\(#" + building +
                                      "\\)\\)"),
                      1);
        EXPECT_EQ(count(text, "=IFCSITE\\([^;]*\\(47,33,0\\),\\(9,41,0\\)"), c.located ? 1 : 0);
    }
}

// A cancel in the progress window of the first element pass ends the storey loop: no element is converted,
// the first storey stays in the model, no later storey is written, and the file is still written.
TEST_F(ExportRunTest, ACancelledStoreyLoopStillWritesTheFile) {
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    hosted_->Host().SetProject(std::move(project));
    ScopedProjectTreeOwner treeOwner;
    RecordingConverters converters;
    services::ScopedService<services::ElementCommands> scoped(converters);
    hosted_->Host().UserInteraction().ScriptCancelProgressAt(1);
    services::ExportRequest request;
    fs::path file = out_ / "cancelled.ifc";
    std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
    std::snprintf(request.target.name, sizeof request.target.name, "%s", "cancelled.ifc");
    request.silent = true;
    ASSERT_EQ(exportrun::ExportIfcFile(request), hostkit::kOk);
    hosted_->Host().UserInteraction().ScriptCancelProgressAt(-1);
    EXPECT_EQ(export_test::CheckStepFile(file), "");
    EXPECT_TRUE(converters.calls.empty());
    std::unique_ptr<IfcFactory> model = ReadBack(file, nullptr);
    ASSERT_TRUE(model);
    EXPECT_EQ(RootsOf(*model, "IFCBUILDINGSTOREY").size(), 1u);
}

// The owner-history defaults travel through their own IFC file: an entry with a town and a telephone number
// comes back as two entries (telecom first), an address of only a description is not written (no valid address
// holds it), a person without a family name stays without one.
TEST_F(ExportRunTest, OwnerHistoryDefaultsSurviveTheirFile) {
    CXPersonOrgDefaults store;
    store.person.familyName = "";
    store.person.givenName = "Ada";
    CXAddressEntry both;
    both.town = "Aarhus";
    both.telephone = "123";
    both.purposeCode = 3;
    store.person.addresses.Push(both);
    CXAddressEntry described;
    described.description = "Site office";
    store.organization.addresses.Push(described);
    CXActorRoleEntry architect;
    architect.roleCode = 5;
    store.organization.roles.Push(architect);
    store.organization.name = "Office";
    ASSERT_TRUE(SavePersonOrgDefaults(store));
    ASSERT_TRUE(fs::exists(PersonOrgDefaultsPath()));
    EXPECT_EQ(export_test::CheckStepFile(PersonOrgDefaultsPath()), "");

    CXPersonOrgDefaults loaded;
    ASSERT_TRUE(LoadPersonOrgDefaults(loaded));
    EXPECT_STREQ(loaded.person.familyName.GetText(), "");
    EXPECT_STREQ(loaded.person.givenName.GetText(), "Ada");
    ASSERT_EQ(loaded.person.addresses.GetCount(), 2);
    EXPECT_STREQ(loaded.person.addresses.At(0).telephone.GetText(), "123");
    EXPECT_STREQ(loaded.person.addresses.At(1).town.GetText(), "Aarhus");
    EXPECT_EQ(loaded.person.addresses.At(1).purposeCode, 3);
    EXPECT_EQ(loaded.organization.addresses.GetCount(), 0);
    ASSERT_EQ(loaded.organization.roles.GetCount(), 1);
    EXPECT_EQ(loaded.organization.roles.At(0).roleCode, 5);
    EXPECT_STREQ(loaded.organization.name.GetText(), "Office");

    // A missing file leaves the store empty.
    fs::remove(PersonOrgDefaultsPath());
    CXPersonOrgDefaults empty;
    ASSERT_TRUE(LoadPersonOrgDefaults(empty));
    EXPECT_STREQ(empty.person.familyName.GetText(), "");
    EXPECT_STREQ(empty.organization.name.GetText(), "");
}

// The database export leaves the model in the local database and writes no file.
TEST_F(ExportRunTest, TheDatabaseExportLeavesTheModelInTheDatabase) {
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    hosted_->Host().SetProject(std::move(project));
    ScopedProjectTreeOwner treeOwner;
    ASSERT_EQ(exportrun::ExportToEdmModel(false), hostkit::kOk);
    auto file = std::make_unique<IfcFile>();
    ASSERT_TRUE(file->OpenModel(record_));
    EXPECT_EQ(All<IfcProject_Hnd>(*file, GetAllIfcProject).size(), 1u);
    EXPECT_EQ(RootsOf(*file, "IFCBUILDINGSTOREY").size(), 3u);
    file->Close();
}

// A failure of the database export outside the export proper is told to the user with "Unidentified failure!";
// the model is closed and the run answers done.
TEST_F(ExportRunTest, TheDatabaseExportTellsAnUnidentifiedFailure) {
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    hosted_->Host().SetProject(std::move(project));
    ScopedProjectTreeOwner treeOwner;
    struct ThrowingParameters : services::LeastElementParameters {
        bool PrepareExportRootConversion(CXIfcExporter&) override { throw std::runtime_error("no table"); }
    } parameters;
    struct RecordingAlerts : services::LeastUserInterface {
        void Alert(services::AlertKind, const char* text) override { alerts.push_back(text); }
        std::vector<std::string> alerts;
    } ui;
    services::ScopedService<services::ElementParameters> scopedParameters(parameters);
    services::ScopedService<services::UserInterface> scopedUi(ui);
    ASSERT_EQ(exportrun::ExportToEdmModel(false), hostkit::kOk);
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_NE(ui.alerts[0].find("Unidentified failure!"), std::string::npos) << ui.alerts[0];
    // The model was closed: it opens again.
    auto file = std::make_unique<IfcFile>();
    EXPECT_TRUE(file->OpenModel(record_));
    file->Close();
}

// An L-shaped zone holds only what stands inside its polygon: the object in the corner the L leaves out stays
// in its storey's containment, the one in the L goes to the space's.
TEST_F(ExportRunTest, AnLShapedZoneHoldsOnlyWhatStandsInIt) {
    const fs::path file = ExportEditedHouse("l-house", [](std::string& text, size_t living) {
        const size_t points = text.find("\"polyPoints\": 5", living), coords = text.find("\"coords\": [", living);
        const size_t ends = text.find("\"ends\": [5]", living);
        ASSERT_TRUE(points != std::string::npos && coords != std::string::npos && ends != std::string::npos);
        text.replace(coords, ends - coords + std::string("\"ends\": [5]").size(),
                     "\"coords\": [[0.15, 0.15], [9.85, 0.15], [9.85, 4.0], [5.0, 4.0], [5.0, 7.85], [0.15, 7.85], "
                     "[0.15, 0.15]], \"ends\": [7]");
        text.replace(points, std::string("\"polyPoints\": 5").size(), "\"polyPoints\": 7");
    });
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(export_test::CheckStepFile(file), "");
    const std::string written = ReadAll(file);
    const std::string chair = InstanceNamed(written, "sample chair"), toilet = InstanceNamed(written, "sample toilet");
    const std::string space = RelationLine(written, "SpaceContainer for Products");
    const std::string storey = RelationLine(written, "BuildingStoreyContainer for Building Elements");
    ASSERT_FALSE(space.empty());
    EXPECT_TRUE(Holds(space, chair)) << space;
    EXPECT_FALSE(Holds(space, toilet)) << space;
    EXPECT_TRUE(Holds(storey, toilet)) << storey;
    EXPECT_FALSE(Holds(storey, chair)) << storey; // contained once: it left the storey for the space
}

// An element inside two spaces of its storey is held by the space exported last: a second zone "Den" over the
// living room, written after it, takes the living room's furniture, and the living room keeps no relation.
TEST_F(ExportRunTest, AnElementInsideTwoSpacesIsHeldByTheSpaceExportedLast) {
    const fs::path file = ExportEditedHouse("den-house", [](std::string& text, size_t living) {
        const size_t start = text.rfind("    {\n      \"type\": \"zone\"", living);
        const size_t end = text.find("\n    },\n", living);
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
        std::string den = text.substr(start, end + std::string("\n    },\n").size() - start);
        const std::string guid = "00000000-0000-4000-8000-000000000071", name = "\"name\": \"Living\"",
                          number = "\"number\": \"001\"";
        ASSERT_NE(den.find(guid), std::string::npos);
        den.replace(den.find(guid), guid.size(), "00000000-0000-4000-8000-0000000000d1");
        den.replace(den.find(name), name.size(), "\"name\": \"Den\"");
        den.replace(den.find(number), number.size(), "\"number\": \"002\"");
        text.insert(end + std::string("\n    },\n").size(), den);
    });
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(export_test::CheckStepFile(file), "");
    const std::string written = ReadAll(file);
    const std::string chair = InstanceNamed(written, "sample chair");
    const std::string livingSpace = InstanceNamed(written, "Living"), den = InstanceNamed(written, "Den");
    ASSERT_FALSE(chair.empty());
    ASSERT_NE(written.find("\n" + den + "=IFCSPACE("), std::string::npos) << den;
    // One relation for the two spaces: the den's, holding the chair.
    const std::string space = RelationLine(written, "SpaceContainer for Products");
    ASSERT_FALSE(space.empty());
    EXPECT_EQ(written.find("'SpaceContainer for Products'", written.find(space) + space.size()), std::string::npos);
    EXPECT_TRUE(Holds(space, chair)) << space;
    EXPECT_NE(space.find("," + den + ");"), std::string::npos) << space << " (den " << den << ", living "
                                                               << livingSpace << ")";
    EXPECT_FALSE(Holds(RelationLine(written, "BuildingStoreyContainer for Building Elements"), chair));
}

// The footprint of an element is tested at the height of its storey: the lamp under the ceiling of the living
// room belongs to the room while the room stands on the storey, and stays in the storey's containment once the
// room is raised above it, though the lamp is still inside the raised room's box.
TEST_F(ExportRunTest, ARoomRaisedAboveItsStoreyHoldsNothing) {
    struct Case {
        const char* name;
        const char* bottom; // the zone's "bottom" field, "" for none
        bool lampInRoom;
    };
    for (const Case& c : {Case{"standing-room", "", true}, Case{"raised-room", "\"bottom\": 0.5, ", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = ExportEditedHouse(c.name, [&](std::string& text, size_t living) {
            const size_t height = text.find("\"height\": 2.75", living);
            ASSERT_NE(height, std::string::npos);
            text.insert(height, c.bottom);
        });
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(export_test::CheckStepFile(file), "");
        const std::string written = ReadAll(file);
        const std::string lamp = InstanceNamed(written, "sample lamp");
        ASSERT_FALSE(lamp.empty());
        const std::string space = RelationLine(written, "SpaceContainer for Products");
        const std::string storey = RelationLine(written, "BuildingStoreyContainer for Building Elements");
        EXPECT_EQ(Holds(space, lamp), c.lampInRoom) << space;
        EXPECT_EQ(Holds(storey, lamp), !c.lampInRoom) << storey;
    }
}

// A file name longer than the run takes is refused with a report line that says why; nothing is written.
TEST_F(ExportRunTest, ATooLongFileNameIsRefusedWithAReason) {
    fs::path file = out_ / (std::string(120, 'n') + ".ifc");
    HostRun run(root_ / "home");
    ASSERT_TRUE(run.Start(kHouse));
    EXPECT_EQ(run.Save(file, "ifc"), hostkit::kErrBadParameter);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NE(run.Host().ReportText().find("cannot be used: its name may have at most 100 characters"),
              std::string::npos)
        << run.Host().ReportText();
}

// A project opened after another one is exported with its own tree: its project does not take the GlobalId of
// the project exported before it, whether the host closed that one first or not.
TEST_F(ExportRunTest, AProjectExportedAfterAnotherKeepsItsOwnProject) {
    for (bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed first" : "not closed first");
        ExpectOwnProjectAfterReopen(closeFirst);
    }
}

void ExportRunTest::ExpectOwnProjectAfterReopen(bool closeFirst) {
    const std::string stem = closeFirst ? "closed-" : "open-";
    fs::path first = out_ / (stem + "first.ifc");
    fs::path second = out_ / (stem + "second.ifc");
    {
        HostRun run(root_ / ("home-" + stem));
        ASSERT_TRUE(run.Start(kHouse));
        ASSERT_EQ(run.Save(first, "ifc"), hostkit::kOk);
        ASSERT_TRUE(run.Reopen(kHouse, closeFirst));
        ASSERT_EQ(run.Save(second, "ifc"), hostkit::kOk);
    }
    EXPECT_EQ(export_test::CheckStepFile(first), "");
    EXPECT_EQ(export_test::CheckStepFile(second), "");
    std::string firstId, secondId;
    for (auto [file, id] : {std::pair{first, &firstId}, std::pair{second, &secondId}}) {
        std::unique_ptr<IfcFactory> model = ReadBack(file, nullptr);
        ASSERT_TRUE(model);
        std::vector<IfcProject_Hnd> projects = All<IfcProject_Hnd>(*model, GetAllIfcProject);
        ASSERT_EQ(projects.size(), 1u);
        *id = projects[0].GetGlobalId().GetText();
    }
    EXPECT_EQ(firstId.size(), 22u);
    EXPECT_NE(firstId, secondId);
}

// The runs export the project's own tree, the one the tree browser edits: an edit made after one export is
// in the next file; the database export of a project without a stored tree makes it from the host model, so
// that the file written after it names the elements alike.
TEST_F(ExportRunTest, TheRunsExportTheTreeTheBrowserEdits) {
    InstallAddOnServices();
    struct Cleanup {
        ~Cleanup() {
            DeleteTreeViewerHolder();
            services::UninstallAll();
        }
    } cleanup;
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    hosted_->Host().SetProject(std::move(project));

    ASSERT_EQ(exportrun::ExportToEdmModel(false), hostkit::kOk);
    std::set<std::string> databaseWalls;
    {
        auto file = std::make_unique<IfcFile>();
        ASSERT_TRUE(file->OpenModel(record_));
        for (const IfcRoot_Hnd& wall : RootsOf(*file, "IFCWALLSTANDARDCASE"))
            databaseWalls.insert(wall.GetGlobalId().GetText());
        file->Close();
    }
    ASSERT_FALSE(databaseWalls.empty());

    CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::IfOwned);
    ASSERT_NE(tree, nullptr);
    int32_t projectIndex = tree->FindNodeByType(tree::kNodeProject, 0);
    ASSERT_GE(projectIndex, 0);
    ASSERT_TRUE(tree->NodeAt(projectIndex)->SetAttributeText(tree::kKeyName, "Renamed in the browser"));

    services::ExportRequest request;
    fs::path file = out_ / "edited.ifc";
    std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
    std::snprintf(request.target.name, sizeof request.target.name, "%s", "edited.ifc");
    request.silent = true;
    ASSERT_EQ(exportrun::ExportIfcFile(request), hostkit::kOk);
    EXPECT_EQ(export_test::CheckStepFile(file), "");
    std::unique_ptr<IfcFactory> model = ReadBack(file, nullptr);
    ASSERT_TRUE(model);
    std::vector<IfcProject_Hnd> projects = All<IfcProject_Hnd>(*model, GetAllIfcProject);
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_STREQ(projects[0].GetName().GetText(), "Renamed in the browser");
    std::set<std::string> fileWalls;
    for (const IfcRoot_Hnd& wall : RootsOf(*model, "IFCWALLSTANDARDCASE"))
        fileWalls.insert(wall.GetGlobalId().GetText());
    EXPECT_EQ(fileWalls, databaseWalls);
}

// A project without project data, exported with "Show tree view before Save if no Project Data" on, shows the
// tree browser first: Cancel ends the run without a file, OK writes it.
TEST_F(ExportRunTest, AFirstExportShowsTheTreeBrowserWhenAsked) {
    InstallAddOnServices();
    struct Cleanup {
        ~Cleanup() {
            DeleteTreeViewerHolder();
            services::UninstallAll();
        }
    } cleanup;
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    hosted_->Host().SetProject(std::move(project));
    CXIfcOptions* options = CXIfcOptions::Get();
    ASSERT_NE(options, nullptr);
    options->SetByte(ifcopt::kOffShowOptions, 0);
    options->SetByte(ifcopt::kOffShowDatabase, 0);
    options->SetByte(ifcopt::kOffShowTree, 1);
    struct Case {
        int32_t button;
        hostkit::HostResult result;
    };
    int32_t browsers = 0;
    for (const Case& c : {Case{ui::treedlg::kCancel, exportrun::kRunEndedEarly}, Case{ui::treedlg::kOk, hostkit::kOk}}) {
        CXIfcProjectStore::Free(); // the project's records read afresh: the house holds none
        hosted_->Host().Dialogs().Script(
            host::DialogScript{ui::treedlg::kModalDialog, {{host::DialogAction::Kind::Click, c.button, {}, 0, 0}}});
        fs::path file = out_ / ("browsed-" + std::to_string(c.button) + ".ifc");
        services::ExportRequest request;
        std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
        std::snprintf(request.target.name, sizeof request.target.name, "%s", file.filename().c_str());
        EXPECT_EQ(exportrun::ExportIfcFile(request), c.result) << c.button;
        EXPECT_EQ(fs::exists(file), c.result == hostkit::kOk) << c.button;
        if (fs::exists(file))
            EXPECT_EQ(export_test::CheckStepFile(file), "");
        int32_t runs = 0;
        for (const auto& dialog : hosted_->Host().Dialogs().History())
            runs += dialog->Id() == ui::treedlg::kModalDialog;
        EXPECT_EQ(runs, ++browsers) << c.button;
    }
    // A silent export shows no browser and switches the dialog options off: an interactive export after it,
    // while the add-on stays loaded, shows none either.
    auto browserRuns = [&] {
        int32_t runs = 0;
        for (const auto& dialog : hosted_->Host().Dialogs().History())
            runs += dialog->Id() == ui::treedlg::kModalDialog;
        return runs;
    };
    for (bool silent : {true, false}) {
        CXIfcProjectStore::Free();
        fs::path file = out_ / (silent ? "silent.ifc" : "after-silent.ifc");
        services::ExportRequest request;
        std::snprintf(request.target.path, sizeof request.target.path, "%s", file.c_str());
        std::snprintf(request.target.name, sizeof request.target.name, "%s", file.filename().c_str());
        request.silent = silent;
        EXPECT_EQ(exportrun::ExportIfcFile(request), hostkit::kOk) << silent;
        EXPECT_EQ(export_test::CheckStepFile(file), "");
        EXPECT_EQ(browserRuns(), browsers) << silent;
        for (int32_t offset : {ifcopt::kOffShowProjectData, ifcopt::kOffShowTree,
                               ifcopt::kOffShowLibrary, ifcopt::kOffShowDatabase})
            EXPECT_EQ(options->GetByte(offset), 0) << offset;
    }
    CXIfcProjectStore::Free();
}

// The house's 3D window shows its zones: an export from it is refused with the report block.
TEST_F(ExportRunTest, ZonesShownInThe3DWindowMakeItUnsuitable) {
    host::Project project;
    std::string error;
    ASSERT_TRUE(host::LoadProject(kHouse, project, error));
    project.currentDatabase = hostkit::kDatabase3D;
    hosted_->Host().SetProject(std::move(project));
    CXIfcOptions* options = CXIfcOptions::Get();
    ASSERT_NE(options, nullptr);
    int32_t scope = options->GetInt(ifcopt::kOffSaveScope);
    bool suitable = true;
    exportrun::Window3DProblems found;
    // A stored save scope outside "All" .. "All selected" (a fresh options block holds 0) saves all: the check
    // answers as for "All" and does not end every export from the 3D window.
    options->SetInt(ifcopt::kOffSaveScope, 0);
    EXPECT_EQ(CXIfcOptions::GetSaveScope(), 1);
    bool checked = exportrun::Check3DWindowForExport(&suitable, &found);
    options->SetInt(ifcopt::kOffSaveScope, scope);
    ASSERT_TRUE(checked);
    EXPECT_FALSE(suitable);
    // Zones are shown, and the office floor's two zones are selected while the scope is not "All selected".
    ASSERT_EQ(found.problems.GetCount(), 2);
    EXPECT_EQ(found.problems.At(0), exportrun::kProblemZonesVisible);
    EXPECT_EQ(found.problems.At(1), exportrun::kProblemSelection);
    EXPECT_EQ(found.types.GetCount(), 0);
    gMessageLog.EndLine();
    std::string report = hosted_->Host().ReportText();
    EXPECT_NE(report.find("Problems with the 3D window geometry:"), std::string::npos) << report;
    EXPECT_NE(report.find("- Zones are visible"), std::string::npos) << report;
}

// The replacement itself: only a complete file replaces the target, and a refused one is removed.
TEST_F(ExportRunTest, OnlyACompleteFileReplacesTheTarget) {
    fs::path target = out_ / "t.ifc";
    std::ofstream(target, std::ios::binary) << "previous";
    struct Case {
        const char* content;
        bool xml;
        bool replaces;
    };
    const Case cases[] = {
        {"ISO-10303-21;\nDATA;\n#1=IFCPERSON($);\n", false, false},             // cut short
        {"", false, false},                                                     // empty
        {"ISO-10303-21;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n", false, true},   // complete
        {"<?xml version=\"1.0\"?><a><b>", true, false},                         // cut short
        {"<?xml version=\"1.0\"?><a><b/></a>\n", true, true},                  // complete
    };
    for (const Case& c : cases) {
        std::string before = ReadAll(target);
        fs::path working = exportrun::WorkingPathFor(target);
        EXPECT_EQ(working.parent_path(), target.parent_path());
        std::ofstream(working, std::ios::binary) << c.content;
        std::string reason;
        EXPECT_EQ(exportrun::ReplaceTargetFile(working, target, c.xml, &reason), c.replaces) << c.content;
        EXPECT_FALSE(fs::exists(working));
        EXPECT_EQ(ReadAll(target), c.replaces ? std::string(c.content) : before);
        EXPECT_EQ(reason.empty(), c.replaces);
    }
}

} // namespace
