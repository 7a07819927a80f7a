// The import run on the hosted add-on: the spatial structure of a file becomes host stories and the stored
// model tree; a file imported again changes nothing; an unreadable file, a file without project and a
// cancelled selection leave the project as it was; storeys out of order, at one elevation, an unknown entity and
// a decomposition cycle import without hanging and with their report lines.
#include "ImportFixture.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcGuidRegistry.h"
#include "geometry/ifc/MappableObjList.h"
#include "hostkit/Attributes.h"
#include "import/CXIfcImporter.h"
#include "shell/ElemTable.h"
#include "import/ImportDispatch.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"
#include "support/IfcChecker.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

class ImportRunTest : public ImportFixture {
protected:
    bool Import(const std::filesystem::path& file) { return import::ReadIfcFile(file.c_str(), false); }

    std::vector<std::pair<std::string, double>> Stories() {
        std::vector<std::pair<std::string, double>> stories;
        for (const host::Story& s : hosted_->Host().CurrentProject().stories)
            stories.emplace_back(s.name, s.level);
        return stories;
    }

    std::string ExampleProject() { return std::string(IFC2X2_SOURCE_DIR) + "/examples/house.json"; }
};

// The element importers as a recorder: which kinds the dispatch sent, in order.
class RecordingImporters : public services::LeastElementCommands {
public:
    bool ImportObject(services::ImporterKind kind, const IfcAnyHandle& object, CXIfcImporter&) override {
        kinds.push_back(kind);
        steps.push_back(object.GetStepId());
        return true;
    }
    std::vector<services::ImporterKind> kinds;
    std::vector<int32_t> steps;
};

TEST_F(ImportRunTest, TheFixturesAreValidIfc2x2) {
    // Checked as copies in the test's folder: the checker's report goes beside the file it checks, never into the
    // source tree.
    for (const char* name : {"house.ifc", "zones_and_groups.ifc"}) {
        const std::filesystem::path copy = root_ / name;
        std::filesystem::copy_file(Fixture(name), copy, std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(test_support::PassesIfcChecker(copy));
    }
}

TEST_F(ImportRunTest, StoriesTreeAndGlobalIdsComeFromTheFileAndASecondImportChangesNothing) {
    ASSERT_TRUE(Import(Fixture("house.ifc"))) << LogText();
    using StoryList = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(Stories(), (StoryList{{"Ground Floor", 0.0}, {"First Floor", 3.0}}));
    EXPECT_STREQ(CXIfcProjectStore::GetProjectGlobalId().GetText(), "0YvctVUKr0kugbFTf53O9L");
    EXPECT_STREQ(CXIfcProjectStore::GetSiteGlobalId().GetText(), "1kTvXnbbzCWw8lcMd1dR4o");
    EXPECT_STREQ(CXIfcProjectStore::GetBuildingGlobalId().GetText(), "2FCZDorxHDT8NI01kdXi8P");

    // The stored tree holds the spatial structure with the file's GlobalIds; each storey node stands for its
    // host story.
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    bool missing = true;
    ASSERT_TRUE(tree->LoadFromProject(&missing));
    EXPECT_FALSE(missing);
    EXPECT_NE(tree->FindByName("0YvctVUKr0kugbFTf53O9L", tree::kNodeProject), nullptr);
    EXPECT_NE(tree->FindByName("2FCZDorxHDT8NI01kdXi8P", tree::kNodeBuilding), nullptr);
    IFCRealObjectNode* first = tree->FindByName("2vw8mj8Ez3tBrpvrrNRa_3", tree::kNodeStorey);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetHostRefCount(), 1);
    EXPECT_EQ(first->GetHostRef(0)->elemType, 0);

    // The wall goes to the wall importer; without any body it makes no host element, and is counted so.
    const std::string log = LogText();
    EXPECT_EQ(log.find("Error: Not handled object in the IFC file!! IfcWallStandardCase"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Processed: 1, failed: 0, not converted to QV element: 1"), std::string::npos);

    const std::string before = ProjectText();
    CXIfcProjectStore::Free();
    ASSERT_TRUE(Import(Fixture("house.ifc")));
    EXPECT_EQ(ProjectText(), before);
}

TEST_F(ImportRunTest, StoreysOutOfOrderAtOneLevelWithUnknownEntityAndCycleImportWithTheirLines) {
    ASSERT_TRUE(Import(Fixture("unordered_storeys.ifc"))) << LogText();
    const auto stories = Stories();
    ASSERT_EQ(stories.size(), 4u);
    EXPECT_EQ(stories[0], std::make_pair(std::string("Ground Floor"), 0.0));
    EXPECT_EQ(stories[1].first, "First Floor A");
    EXPECT_EQ(stories[2].first, "First Floor B");
    EXPECT_NEAR(stories[1].second, 3.0, 1e-9);
    EXPECT_NEAR(stories[2].second, 3.001, 1e-9);
    EXPECT_EQ(stories[3], std::make_pair(std::string("Second Floor"), 6.0));
    const std::string log = LogText();
    for (const char* line :
         {"Warning: skipped while reading: line 51, column 5 (#90): unknown entity IFCFANCYTHING: instance skipped",
          "Warning: Storey level changed from 3 to 3.001",
          "Error: Cyclic decomposition: #41 is part of itself (through #42); the relation #45 is not followed",
          "Processed: 3, failed: 0, not converted to QV element: 3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The beam goes to the beam importer (which makes nothing of its body): it is not reported as unhandled.
    EXPECT_EQ(log.find("Not handled object in the IFC file!! IfcBeam"), std::string::npos) << log;
}

TEST_F(ImportRunTest, TheDispatchSendsEachObjectToItsImporterAndFollowsAssembliesOncePerRelation) {
    RecordingImporters importers;
    services::ScopedService<services::ElementCommands> scoped(importers);
    ASSERT_TRUE(Import(Fixture("unordered_storeys.ifc")));
    // The assembly is no importer's: its parts are visited; the cycle back to it is cut.
    EXPECT_EQ(importers.kinds, std::vector<services::ImporterKind>{services::ImporterKind::Beam});
    EXPECT_EQ(importers.steps, std::vector<int32_t>{43});
    EXPECT_EQ(LogText().find("Not handled object"), std::string::npos);

    importers.kinds.clear();
    ASSERT_TRUE(Import(Fixture("house.ifc")));
    // IfcWallStandardCase reaches the wall importer once.
    EXPECT_EQ(importers.kinds, std::vector<services::ImporterKind>{services::ImporterKind::Wall});
}

TEST_F(ImportRunTest, UnreadableFilesFailWithOneLineAndLeaveTheProjectAsItWas) {
    LoadProject(ExampleProject());
    const std::string house = ReadText(Fixture("house.ifc"));
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"truncated.ifc", house.substr(0, house.size() / 2), "truncated file"},
        {"empty.ifc", "", "the file is empty"},
        {"binary.ifc", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20) + std::string(300, '\xff'),
         "unexpected character"},
        {"other_schema.ifc", "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');"
                             "\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n",
         "schema mismatch"},
    };
    const std::string before = ProjectText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogText();
        hosted_->Host().ClearReport();
        EXPECT_FALSE(Import(WriteFile(c.name, c.bytes)));
        const std::string log = LogText();
        const size_t line = log.find("Error:   The IFC file cannot be read: ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_EQ(log.find("Error:   The IFC file cannot be read: ", line + 1), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason, line), std::string::npos) << log;
        EXPECT_EQ(ProjectText(), before);
    }
}

// The context owns the shareable geometries that the representation import converted: they go with it.
TEST_F(ImportRunTest, TheConvertedGeometriesGoWithTheImportContext) {
    struct Watched : MappableObjList {
        explicit Watched(bool& gone) : gone_(gone) {}
        ~Watched() override { gone_ = true; }
        bool& gone_;
    };
    bool gone = false;
    {
        CXIfcImporter importer;
        importer.mappableObjects = new Watched(gone);
    }
    EXPECT_TRUE(gone);
}

TEST_F(ImportRunTest, ACancelledSelectionLeavesTheExampleProjectAsItWas) {
    LoadProject(ExampleProject());
    const std::string before = ProjectText();
    // The user interface answers Cancel to the selection dialog.
    struct CancellingUi : ScriptedUi {
        bool RunSelectionDialog(CXIfcTree&) override { return false; }
    } cancelling;
    bool imported = true;
    {
        services::ScopedService<services::UserInterface> ui(cancelling);
        imported = Import(Fixture("unordered_storeys.ifc"));
    }
    EXPECT_FALSE(imported);
    EXPECT_EQ(ProjectText(), before);
}

// Hidden or locked layers are shown and unlocked once the selection is made, and stay so, so that what the
// import places on them can be seen; a cancelled selection leaves them as they were.
TEST_F(ImportRunTest, TheImportShowsAndUnlocksTheLayersOnceTheSelectionIsMade) {
    LoadProject(ExampleProject());
    std::vector<host::Attribute>& layers = hosted_->Host().CurrentProject().AttributesOf(hostkit::kAttrLayer);
    ASSERT_FALSE(layers.empty());
    for (host::Attribute& layer : layers)
        layer.record.layer.flags = hostkit::kLayerHidden | hostkit::kLayerLocked;
    auto hiddenOrLocked = [&] {
        size_t count = 0;
        for (const host::Attribute& layer : hosted_->Host().CurrentProject().AttributesOf(hostkit::kAttrLayer))
            count += (layer.record.layer.flags & (hostkit::kLayerHidden | hostkit::kLayerLocked)) != 0;
        return count;
    };
    const size_t all = layers.size();
    {
        struct CancellingUi : ScriptedUi {
            bool RunSelectionDialog(CXIfcTree&) override { return false; }
        } cancelling;
        services::ScopedService<services::UserInterface> ui(cancelling);
        EXPECT_FALSE(Import(Fixture("house.ifc")));
    }
    EXPECT_EQ(hiddenOrLocked(), all);
    ASSERT_TRUE(Import(Fixture("house.ifc"))) << LogText();
    EXPECT_EQ(hiddenOrLocked(), 0u);
}

// The index of the library parts an import generated goes when the file read ends, whether or not the file was
// read, so that the next import indexes the library it finds then.
TEST_F(ImportRunTest, TheIndexOfGeneratedPartsIsDroppedAtTheEndOfEveryRead) {
    class EndRecorder : public services::LeastElementParameters {
    public:
        void EndImportLibraryParts() override { ++ends; }
        int ends = 0;
    } recorder;
    services::ScopedService<services::ElementParameters> scoped(recorder);
    EXPECT_FALSE(Import(WriteFile("empty.ifc", "")));
    EXPECT_EQ(recorder.ends, 1);
    ASSERT_TRUE(Import(Fixture("house.ifc"))) << LogText();
    EXPECT_EQ(recorder.ends, 2);
}

// A file without a project, or with two, has no one spatial structure to import: the run fails with one error
// line naming the projects and leaves the project imported into as it was.
TEST_F(ImportRunTest, AFileWithoutProjectOrWithTwoFailsAndChangesNothing) {
    LoadProject(ExampleProject());
    const std::string house = ReadText(Fixture("house.ifc"));
    std::string noProject, twoProjects;
    std::istringstream lines(house);
    for (std::string line; std::getline(lines, line);) {
        // Without the project and the relation that aggregates into it.
        if (line.rfind("#16=", 0) != 0 && line.rfind("#21=", 0) != 0)
            noProject += line + "\n";
        if (line == "ENDSEC;" && twoProjects.find("DATA;") != std::string::npos)
            twoProjects += "#90=IFCPROJECT('1YvctVUKr0kugbFTf53O9L',#5,'Other',$,$,$,$,(#15),#10);\n";
        twoProjects += line + "\n";
    }
    struct Case {
        const char* name;
        const std::string& text;
        const char* line;
    };
    const Case cases[] = {
        {"no_project.ifc", noProject, "Error:   Project is not found in the file! Nothing was imported.\n"},
        {"two_projects.ifc", twoProjects,
         "Error:   More than one project found in the file! (#16, #90) Nothing was imported.\n"},
    };
    const std::string before = ProjectText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Import(WriteFile(c.name, c.text)));
        EXPECT_NE(LogText().find(c.line), std::string::npos) << LogText();
        EXPECT_EQ(ProjectText(), before);
    }
}

// A file of many storeys, 3 m apart and out of order: each gets its story, and the host's story table is read
// a few times in all, not several times per storey (which made the import grow with the square of the storeys).
TEST_F(ImportRunTest, ManyStoreysGetTheirStoriesReadingTheStoryTableAFewTimes) {
    const std::string house = ReadText(Fixture("house.ifc"));
    std::string file = house.substr(0, house.find("#23="));
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    auto globalId = [&](int n) {
        std::string id(22, '0');
        id[0] = '1';
        for (int k = 21; k > 0 && n; --k, n /= 64)
            id[size_t(k)] = digits[n % 64];
        return id;
    };
    constexpr int kStoreys = 300;
    std::string members;
    for (int k = 0; k < kStoreys; ++k) {
        const int storey = (k * 7) % kStoreys; // out of order
        const int at = 100 + 2 * k;
        file += "#" + std::to_string(at) + "=IFCLOCALPLACEMENT(#19,#14);\n";
        file += "#" + std::to_string(at + 1) + "=IFCBUILDINGSTOREY('" + globalId(100 + storey) + "',#5,'Storey " +
                std::to_string(storey) + "',$,$,#" + std::to_string(at) + ",$,$,.ELEMENT.," +
                std::to_string(3 * storey) + ".);\n";
        members += (k ? ",#" : "#") + std::to_string(at + 1);
    }
    file += "#99=IFCRELAGGREGATES('" + globalId(99) + "',#5,$,$,#20,(" + members + "));\nENDSEC;\nEND-ISO-10303-21;\n";

    hosted_->Host().requestLog.clear();
    ASSERT_TRUE(Import(WriteFile("storeys.ifc", file))) << LogText();
    size_t tableReads = 0;
    for (const host::Host::Request& r : hosted_->Host().requestLog)
        tableReads += r.code == hostkit::MakeCode("GSTO") ? 1 : 0;
    EXPECT_LE(tableReads, 10u);

    const auto stories = Stories();
    ASSERT_EQ(stories.size(), size_t(kStoreys));
    for (int storey = 0; storey < kStoreys; ++storey)
        EXPECT_EQ(stories[size_t(storey)], std::make_pair("Storey " + std::to_string(storey), 3.0 * storey));
    // Each storey's node of the stored tree stands for its own story.
    std::unique_ptr<CXIfcBriselTree> tree(CreateBriselTree(nullptr));
    bool missing = true;
    ASSERT_TRUE(tree->LoadFromProject(&missing));
    const std::vector<host::Story>& made = hosted_->Host().CurrentProject().stories;
    for (int storey = 0; storey < kStoreys; ++storey) {
        IFCRealObjectNode* node = tree->FindByName(globalId(100 + storey).c_str(), tree::kNodeStorey);
        ASSERT_NE(node, nullptr) << storey;
        ASSERT_EQ(node->GetHostRefCount(), 1) << storey;
        EXPECT_EQ(node->GetHostRef(0)->guid.data1, uint32_t(made[size_t(storey)].id)) << storey;
    }
}

// The host makes no story once its story identifiers are used up: the storeys left without a story are reported
// in one line, and their elements are not put on another story.
TEST_F(ImportRunTest, StoreysTheHostMakesNoStoryForAreReportedWithoutTheirElements) {
    const std::string house = ReadText(Fixture("house.ifc"));
    std::string file = house.substr(0, house.find("#23="));
    std::string members;
    for (int k = 0; k < 6; ++k) {
        const int at = 100 + 2 * k;
        file += "#" + std::to_string(at) + "=IFCLOCALPLACEMENT(#19,#14);\n";
        file += "#" + std::to_string(at + 1) + "=IFCBUILDINGSTOREY('1Storey" + std::string(14, char('A' + k)) +
                "',#5,'Storey " + std::to_string(k) + "',$,$,#" + std::to_string(at) + ",$,$,.ELEMENT.," +
                std::to_string(3 * k) + ".);\n";
        members += (k ? ",#" : "#") + std::to_string(at + 1);
    }
    file += "#98=IFCRELAGGREGATES('1Storeys0000000000000a',#5,$,$,#20,(" + members + "));\n";
    file += "#96=IFCLOCALPLACEMENT(#110,#14);\n#97=IFCWALLSTANDARDCASE('3Zr6rTQKD6c8gM6dN6kqJ3',#5,'Wall on top',$,$,"
            "#96,$,'W1');\n#99=IFCRELCONTAINEDINSPATIALSTRUCTURE('2k8IsNKoL7jgJNpfbGYkp0',#5,$,$,(#97),#111);\n"
            "ENDSEC;\nEND-ISO-10303-21;\n";
    // Room for three more stories: the first storey takes the project's own story.
    hosted_->Host().CurrentProject().nextStoryId = INT16_MAX - 3;
    ASSERT_TRUE(Import(WriteFile("storeys.ifc", file))) << LogText();
    EXPECT_EQ(Stories().size(), 4u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Error: The host made no story for 2 storeys, the first the storey #109 'Storey 4' at the "
                       "level 12.0000; their elements are not imported"),
              std::string::npos)
        << log;
    // The wall of the last storey is not visited.
    EXPECT_EQ(log.find("Processed:"), std::string::npos) << log;
}

// Visits within visits follow the file: assemblies nested deeper than the bound, and a space that contains itself,
// are cut with one line each instead of recursing as deep as the file goes (100,000 nested assemblies overflowed
// the stack).
TEST_F(ImportRunTest, VisitsNestedTooDeepOrInACycleAreCutWithOneLine) {
    auto importers = std::make_unique<RecordingImporters>();
    auto scoped = std::make_unique<services::ScopedService<services::ElementCommands>>(*importers);
    const std::string house = ReadText(Fixture("house.ifc"));
    std::string file = house.substr(0, house.find("#30="));
    constexpr int kAssemblies = 100;
    for (int k = 0; k < kAssemblies; ++k)
        file += "#" + std::to_string(100 + k) + "=IFCELEMENTASSEMBLY('1Assembly" + std::to_string(1000000000000 + k) +
                "',#5,$,$,$,#23,$,$,$,.TRUSS.);\n";
    file += "#300=IFCBEAM('1Beam000000000000000aa',#5,$,$,$,#23,$,$);\n";
    for (int k = 0; k < kAssemblies; ++k)
        file += "#" + std::to_string(400 + k) + "=IFCRELAGGREGATES('1Aggregates" + std::to_string(100000000000 + k) +
                "',#5,$,$,#" + std::to_string(100 + k) + ",(#" + std::to_string(k + 1 < kAssemblies ? 101 + k : 300) +
                "));\n";
    file += "#503=IFCRELCONTAINEDINSPATIALSTRUCTURE('1Contains000000000000b',#5,$,$,(#100),#24);\n"
            "ENDSEC;\nEND-ISO-10303-21;\n";
    ASSERT_TRUE(Import(WriteFile("deep.ifc", file))) << LogText();
    EXPECT_NE(LogText().find("Error: #164 (IfcElementAssembly) is nested more than 64 levels deep; it is not "
                             "imported, nor anything in it"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(importers->steps.size(), 0u); // the beam below the cut is not reached
    scoped.reset();

    // A space that contains itself (and a wall): imported once, its contents without itself.
    CXIfcProjectStore::Free();
    const std::string cycle =
        house.substr(0, house.find("#30=")) +
        "#500=IFCSPACE('1Space000000000000000a',#5,'Room',$,$,#23,$,$,.ELEMENT.,.INTERNAL.,$);\n"
        "#501=IFCWALL('1Wall0000000000000000a',#5,$,$,$,#23,$,$);\n"
        "#502=IFCRELCONTAINEDINSPATIALSTRUCTURE('1Contains000000000000a',#5,$,$,(#500,#501),#500);\n"
        "#503=IFCRELCONTAINEDINSPATIALSTRUCTURE('1Contains000000000000b',#5,$,$,(#500),#24);\n"
        "ENDSEC;\nEND-ISO-10303-21;\n";
    ASSERT_TRUE(Import(WriteFile("cycle.ifc", cycle))) << LogText();
    EXPECT_NE(LogText().find("Error: #500 (IfcSpace) is reached again from within itself; it is not imported, nor "
                             "anything in it"),
              std::string::npos)
        << LogText();
}

TEST_F(ImportRunTest, TheContextIsSharedByItsGuardsAndGoesWithTheLast) {
    EXPECT_EQ(CXIfcImporter::Get(), nullptr);
    {
        CXIfcImporter::Scope outer;
        CXIfcImporter* context = CXIfcImporter::Get();
        ASSERT_NE(context, nullptr);
        EXPECT_NE(context->tree, nullptr);
        {
            CXIfcImporter::Scope inner;
            EXPECT_EQ(CXIfcImporter::Get(), context);
            EXPECT_EQ(CXIfcImporter::ReferenceCount(), 2);
        }
        EXPECT_EQ(CXIfcImporter::Get(), context);
        // Types outside 1 to 199 ask the host nothing.
        EXPECT_EQ(context->GetDefaultLayerOfType(0), 0);
        EXPECT_EQ(context->GetDefaultLayerOfType(200), 0);
    }
    EXPECT_EQ(CXIfcImporter::Get(), nullptr);
}

TEST_F(ImportRunTest, AnElementTakesTheLayerNamedInItsRecordWhichIsMadeWhenMissing) {
    ElemTable table(1);
    table.SetTypeId(kFirstRecord, 1);
    std::strcpy(table.GetRecord(kFirstRecord)->desc.wall.id.layerName, "IFC Walls");
    const size_t layers = hosted_->Host().CurrentProject().AttributesOf(hostkit::kAttrLayer).size();
    ASSERT_TRUE(SetElementLayer(table, kFirstRecord));
    EXPECT_EQ(hosted_->Host().CurrentProject().AttributesOf(hostkit::kAttrLayer).size(), layers + 1);
    const int16_t layer = table.GetHostElem(kFirstRecord)->header.layer;
    EXPECT_GT(layer, 0);
    // The same name again: the layer is found, not made twice.
    ElemTable again(1);
    again.SetTypeId(kFirstRecord, 1);
    std::strcpy(again.GetRecord(kFirstRecord)->desc.wall.id.layerName, "IFC Walls");
    ASSERT_TRUE(SetElementLayer(again, kFirstRecord));
    EXPECT_EQ(again.GetHostElem(kFirstRecord)->header.layer, layer);
    // A type without a layer in its record: nothing done.
    ElemTable text(1);
    text.SetTypeId(kFirstRecord, 15);
    EXPECT_TRUE(SetElementLayer(text, kFirstRecord));
}

} // namespace

namespace {

// Space importers that make one host zone per IfcSpace and register it, as the zone importer does, and note
// whether the run's root-conversion table was ready before the first element.
class ZoneMakingImporters : public services::LeastElementCommands {
public:
    bool ImportObject(services::ImporterKind kind, const IfcAnyHandle& object, CXIfcImporter& importer) override {
        tableReady = tableReady || importer.rootConversion != nullptr;
        if (kind != services::ImporterKind::Space)
            return false;
        GUID guid{};
        guid.data1 = uint32_t(object.GetStepId());
        TheGuidRegistry().AddToTable(guid, kZoneType, object);
        return true;
    }
    static constexpr int32_t kZoneType = 17;
    bool tableReady = false;
};

TEST_F(ImportRunTest, TheFilesGroupsGoToTheSideFileWithTheHostElementsMadeFromTheirMembers) {
    ZoneMakingImporters importers;
    services::ScopedService<services::ElementCommands> scoped(importers);
    const std::filesystem::path project = root_ / "grouped.json";
    hosted_->Host().SetProjectFile(project);
    // As the host opens a project: the side file starts empty beside it.
    services::SideFile().Run(services::SideFileCommand::CreateNew);
    services::SideFile().Run(services::SideFileCommand::Open);
    const bool imported = Import(Fixture("zones_and_groups.ifc"));
    services::SideFile().Run(services::SideFileCommand::Delete);
    ASSERT_TRUE(imported) << LogText();
    EXPECT_TRUE(importers.tableReady);

    const std::string side = ReadText(root_ / "grouped.xml");
    ASSERT_NE(side.find("<Ifc_Pset_And_Groups>"), std::string::npos) << side;
    // Every group of the file (the zones among them) with its name; the zone "Inner" groups Space A (#46).
    for (const char* name : {"Name=\"Outer\"", "Name=\"Inner\"", "Name=\"Group G\""})
        EXPECT_NE(side.find(name), std::string::npos) << name << "\n" << side;
    const size_t inner = side.find("Name=\"Inner\"");
    const size_t member = side.find("<IfcGroupMember QV_TYPE=\"17\" QV_GUID=\"0000002E-", inner);
    EXPECT_NE(member, std::string::npos) << side;
    EXPECT_LT(member, side.find("</IfcGroup>", inner));
}

// A group that holds a storey keeps it for the next export: the storey is registered for the story it became, so
// that the side file names that story among the group's members beside the wall.
TEST_F(ImportRunTest, AGroupKeepsTheStoreyItHoldsAsTheStoryItBecame) {
    const std::filesystem::path project = root_ / "storey-group.json";
    hosted_->Host().SetProjectFile(project);
    services::SideFile().Run(services::SideFileCommand::CreateNew);
    services::SideFile().Run(services::SideFileCommand::Open);
    std::string text =
        ReadText(std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests" / "app" / "fixtures" / "wall-with-sets.ifc");
    const std::string members = "IFCRELASSIGNSTOGROUP('22HpwO3YUI6EvDl9PPyWM1',#5,$,$,(#44),$,#50)";
    const size_t at = text.find(members);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, members.size(), "IFCRELASSIGNSTOGROUP('22HpwO3YUI6EvDl9PPyWM1',#5,$,$,(#44,#24),$,#50)");
    const std::filesystem::path file = WriteFile("storey-group.ifc", text);
    EXPECT_TRUE(test_support::PassesIfcChecker(file));
    const bool imported = Import(file);
    services::SideFile().Run(services::SideFileCommand::Delete);
    ASSERT_TRUE(imported) << LogText();

    int32_t storyId = -1;
    for (const host::Story& story : hosted_->Host().CurrentProject().stories)
        if (story.name == "Ground Floor")
            storyId = story.id;
    ASSERT_GE(storyId, 0);
    char storyGuid[16];
    std::snprintf(storyGuid, sizeof storyGuid, "%08X-", unsigned(storyId));
    const std::string side = ReadText(root_ / "storey-group.xml");
    const size_t group = side.find("Name=\"Wing\"");
    ASSERT_NE(group, std::string::npos) << side;
    const size_t end = side.find("</IfcGroup>", group);
    EXPECT_LT(side.find("<IfcGroupMember QV_TYPE=\"1\"", group), end) << side;
    EXPECT_LT(side.find(std::string("<IfcGroupMember QV_TYPE=\"51\" QV_GUID=\"") + storyGuid, group), end) << side;
}

} // namespace
