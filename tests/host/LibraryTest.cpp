// The folder-based library: creating parts section by section, saving, reading back, searching, subtypes.
#include "HostFixture.h"

#include "host/FileSystem.h"
#include "host/Library.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "hostkit/Library.h"

#include <cstring>
#include <fstream>

using namespace hostkit;

namespace {

// Exercises the part library from two sides: through the add-on services that build, save and
// query a part, and directly through the store and the part file reader. Tests that need real
// files call CreatePart, which leaves a .libpart file under the fixture's root, and then search
// the same host or load the folder into another store or host. Part indices start at 1, with 0 for
// no part, and depend on the order in which parts were added or loaded. That is why several tests
// compare parts by name, and why saving a project has to translate the indices its elements hold.
class LibraryTest : public HostTest {
protected:
    // Creates a part through the services the way an add-on does; answers the save's result.
    HostResult CreatePart(const std::u16string& name, int32_t kind, const std::string& parent, HostLibPartRecord& part,
                          const std::string& folder = "lib") {
        // The zeroed record also ends the name: std::copy below writes no terminating zero, so the
        // name has to be shorter than the field.
        std::memset(&part, 0, sizeof part);
        part.kind = kind;
        std::copy(name.begin(), name.end(), part.name);
        std::snprintf(part.parentUnId, sizeof part.parentUnId, "%s", parent.c_str());
        part.location = host::MakeLocation(root / folder);
        part.creating = 1;
        HostResult created = Call<CreateLibPartFn>(kSlotCreateLibPart, &part);
        // The location is needed only for the create call. It is deleted here and the pointer
        // cleared, so that neither the save below nor the caller meets a dangling one.
        host::DeleteLocation(part.location);
        part.location = nullptr;
        // The section and parameter calls below do not say which part they mean; they act on the
        // one being created, so they make sense only after a successful create.
        if (created != kOk)
            return created;
        HostSectionHeader script{MakeCode("3DSC"), 0, 0, 0};
        EXPECT_EQ(Call<StartLibPartSectionFn>(kSlotStartLibPartSection, static_cast<const HostSectionHeader*>(&script)),
                  kOk);
        std::string text = "BLOCK A, B, ZZYZX\n";
        // The length is passed without the terminating zero, and the tests expect exactly these
        // bytes back.
        EXPECT_EQ(Call<WriteLibPartSectionFn>(kSlotWriteLibPartSection, text.c_str(), int32_t(text.size())), kOk);
        EXPECT_EQ(Call<EndLibPartSectionFn>(kSlotEndLibPartSection), kOk);
        // The second value, -1 here and 0 for the script, is the one that LibPart::Section takes
        // beside the code to find the section again.
        HostSectionHeader ifc{MakeCode("IFCS"), -1, 0, 0};
        EXPECT_EQ(Call<StartLibPartSectionFn>(kSlotStartLibPartSection, static_cast<const HostSectionHeader*>(&ifc)),
                  kOk);
        // A zero byte in the middle and a byte that is no valid UTF-8 show that a section is taken
        // by its length and survives being kept in a text file.
        EXPECT_EQ(Call<WriteLibPartSectionFn>(kSlotWriteLibPartSection, "\x01\x00\xff", int32_t(3)), kOk);
        EXPECT_EQ(Call<EndLibPartSectionFn>(kSlotEndLibPartSection), kOk);
        HostLibPartParam params[1]{};
        std::strcpy(params[0].name, "ZZYZX");
        params[0].type = 2;
        params[0].number = 2.1;
        HostHandle handle = host::NewBlockFrom(params, sizeof params);
        EXPECT_EQ(Call<WriteLibPartParamsFn>(kSlotWriteLibPartParams, 0.9, 0.2, handle, int32_t(1)), kOk);
        // The block stays the caller's after the parameters are written, so it is freed here; a
        // test below checks that no handle is left alive.
        host::FreeBlock(handle);
        return Call<SaveLibPartFn>(kSlotSaveLibPart, &part);
    }
};

TEST_F(LibraryTest, CreatedPartsPersistAndAreFoundAgain) {
    HostLibPartRecord door{};
    ASSERT_EQ(CreatePart(u"Door 90", kLibDoor, host::kBaseDoorUnId, door), kOk);
    EXPECT_EQ(door.index, 1);
    // CreatePart never fills in the unique id, so the one found here was given by the host.
    EXPECT_FALSE(host::UnIdMain(door.ownUnId).empty());
    EXPECT_TRUE(std::filesystem::exists(root / "lib" / "Door 90.libpart"));
    HostLibPartRecord again{};
    // The same name in the same folder is refused, even though this part names no parent and the
    // first one did.
    EXPECT_EQ(CreatePart(u"Door 90", kLibDoor, "", again), kErrLibPartExists);

    // A fresh host reads the folder back.
    host::Host second;
    host::Project p;
    p.libraries = {"lib"};
    second.SetProject(p);
    // The project file need not exist, but its path must be set before the libraries are loaded:
    // "lib" is relative and is looked up from that file's folder.
    second.SetProjectFile(root / "project.json");
    std::string error;
    ASSERT_TRUE(second.LoadProjectLibraries(error)) << error;
    ASSERT_EQ(second.Library().Count(), 1);
    host::LibPart* part = second.Library().Find(1);
    EXPECT_EQ(part->name, "Door 90");
    EXPECT_DOUBLE_EQ(part->a, 0.9);
    ASSERT_NE(part->Section(MakeCode("IFCS"), -1), nullptr);
    // The expected string is built with its length, since the literal alone would end at its zero
    // byte.
    EXPECT_EQ(part->Section(MakeCode("IFCS"), -1)->bytes, std::string("\x01\x00\xff", 3));
    EXPECT_EQ(part->Section(MakeCode("3DSC"), 0)->bytes, "BLOCK A, B, ZZYZX\n");
}

// A run that saved parts outside the project's library folders saves a project that names their folder, and
// whose elements and defaults point at the same parts once the folders are loaded again (files by name).
TEST_F(LibraryTest, ASavedProjectFindsThePartsTheRunCreated) {
    HostLibPartRecord zeta{}, beta{}, alpha{};
    // The index order is set up to change on reloading. In this run Zeta is 1, Beta 2 and Alpha 3,
    // in the order they were made, while a folder is loaded by file name and so puts Alpha before
    // Beta. Indices written to the project unchanged would then name the wrong parts.
    ASSERT_EQ(CreatePart(u"Zeta", kLibObject, "", zeta), kOk);
    project().libraries = {"lib"};
    host.SetProjectFile(root / "project.json");
    std::string error;
    ASSERT_TRUE(host.LoadProjectLibraries(error)) << error;
    ASSERT_EQ(CreatePart(u"Beta", kLibObject, "", beta, "generated"), kOk);
    ASSERT_EQ(CreatePart(u"Alpha", kLibObject, "", alpha, "generated"), kOk);
    ASSERT_EQ(alpha.index, 3);
    // The last object has no part; its 0 must stay 0 when the others are translated.
    const int32_t partOfObject[] = {alpha.index, beta.index, zeta.index, 0};
    for (int32_t libIndex : partOfObject) {
        host::Element object;
        object.Record().header.typeId = kElemObject;
        object.Record().header.layer = 1;
        object.Record().object.libIndex = libIndex;
        project().AddElement(object);
    }
    host::Element lampElement;
    lampElement.Record().header.typeId = kElemLamp;
    lampElement.Record().header.layer = 1;
    lampElement.Record().lamp.libIndex = alpha.index;
    project().AddElement(lampElement);
    // The lamp element above holds Alpha and this default holds Beta, so elements and defaults are
    // each seen to be translated, and through the lamp's own field rather than the object's.
    host::ElemDefault lamp;
    lamp.record.header.typeId = kElemLamp;
    lamp.record.header.layer = 1;
    lamp.record.lamp.libIndex = beta.index;
    project().defaults[kElemLamp].push_back(lamp);

    host::Project saved;
    ASSERT_TRUE(host.ProjectForSaving(saved, error)) << error;
    // The new folder lies in the project's folder: named relative to the project, so that both move together.
    EXPECT_EQ(saved.libraries, (std::vector<std::string>{"lib", "generated"}));
    {
        // Saved from a folder below, the same folder lies outside the project's folder: named by its absolute path.
        host.SetProjectFile(root / "below" / "project.json");
        host::Project elsewhere;
        ASSERT_TRUE(host.ProjectForSaving(elsewhere, error)) << error;
        EXPECT_EQ(elsewhere.libraries.back(), std::filesystem::weakly_canonical(root / "generated").string());
        // Set back before the changes are collected below: folder names depend on where the
        // project file lies, and direct.json could not match project.json if one of them held the
        // absolute path.
        host.SetProjectFile(root / "project.json");
    }
    EXPECT_EQ(project().libraries, std::vector<std::string>{"lib"}) << "the open project stays as it is";
    // Only the copy was translated. The open project must keep Alpha's index 3, which is what this
    // host's library still knows it by.
    EXPECT_EQ(project().elements[kElemObject][0].Record().object.libIndex, alpha.index);
    ASSERT_TRUE(host::SaveProject(root / "project.json", saved, error)) << error;
    // Saved without a copy, the changes applied as the text is written (as the command line saves): the same bytes.
    host::SaveChanges changes;
    ASSERT_TRUE(host.SavingChanges(changes, error)) << error;
    ASSERT_TRUE(host::SaveProject(root / "direct.json", project(), error, &changes)) << error;
    auto text = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(text(root / "direct.json"), text(root / "project.json"));
    // Here there was no copy to change, so this shows that the changes went into the written text
    // and not into the project.
    EXPECT_EQ(project().elements[kElemObject][0].Record().object.libIndex, alpha.index);

    host::Host next;
    host::Project reopened;
    ASSERT_TRUE(host::LoadProject(root / "project.json", reopened, error)) << error;
    next.SetProject(reopened);
    next.SetProjectFile(root / "project.json");
    ASSERT_TRUE(next.LoadProjectLibraries(error)) << error;
    // Indices are turned into names through the new host's own library, because its numbers may
    // differ from those of the run that saved the project.
    auto nameOf = [&](int32_t libIndex) {
        const host::LibPart* part = next.Library().Find(libIndex);
        return part ? part->name : std::string("(none)");
    };
    const host::ElementList& objects = next.CurrentProject().elements[kElemObject];
    // The objects come back in the order they were added: Alpha, Beta, Zeta and the one without a
    // part.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(nameOf(objects[0].RecordCopy().object.libIndex), "Alpha");
    EXPECT_EQ(nameOf(objects[1].RecordCopy().object.libIndex), "Beta");
    EXPECT_EQ(nameOf(objects[2].RecordCopy().object.libIndex), "Zeta");
    EXPECT_EQ(objects[3].RecordCopy().object.libIndex, 0);
    EXPECT_EQ(nameOf(next.CurrentProject().elements[kElemLamp][0].Record().lamp.libIndex), "Alpha");
    EXPECT_EQ(nameOf(next.CurrentProject().defaults[kElemLamp].back().record.lamp.libIndex), "Beta");
}

// The store searches through tables of names and unique ids: a part added, renamed or given another unique id
// through Find is found by what it holds now, and the first of two parts of one name wins.
TEST(LibraryStoreTest, SearchesSeeEveryChange) {
    host::LibraryStore store;
    auto part = [](const std::string& name, int32_t kind, const std::string& main) {
        host::LibPart p;
        p.name = name;
        p.kind = kind;
        // A unique id is two braced halves. The searches below go by the first, the main one, so
        // the second can be all zeros.
        p.unId = "{" + main + "}-{00000000-0000-0000-0000-000000000000}";
        return p;
    };
    const std::string mainA = "5CA1E000-0000-4000-8000-00000000000A";
    const std::string mainB = "5CA1E000-0000-4000-8000-00000000000B";
    EXPECT_EQ(store.Add(part("Door", kLibDoor, mainA)), 1);
    EXPECT_EQ(store.FindByName(0, "Door"), 1);
    EXPECT_EQ(store.Add(part("Door", kLibWindow, mainB)), 2);
    // Kind 0 takes a part of any kind, so the first "Door" wins; asking for a window passes over
    // it and finds the second.
    EXPECT_EQ(store.FindByName(0, "Door"), 1);
    EXPECT_EQ(store.FindByName(kLibWindow, "Door"), 2);
    // Found although the second half differs from the one the part was stored with.
    EXPECT_EQ(store.FindByUnId("{" + mainB + "}-{5CA1E000-0000-4000-8000-000000000001}"), 2);

    // The store is not told of these two changes, which are made through the pointers that Find
    // returned; the next search has to notice them by itself.
    store.Find(1)->name = "Gate";
    store.Find(2)->unId = "{5CA1E000-0000-4000-8000-00000000000C}-{00000000-0000-0000-0000-000000000000}";
    // Part 2 is still called "Door" but is a window, so no door of that name remains once part 1
    // is "Gate".
    EXPECT_EQ(store.FindByName(kLibDoor, "Door"), 0);
    EXPECT_EQ(store.FindByName(0, "Gate"), 1);
    EXPECT_EQ(store.FindByUnId("{" + mainB + "}-{00000000-0000-0000-0000-000000000000}"), 0);
    // The letters of a unique id are compared without regard to case: the id was stored with a
    // capital C.
    EXPECT_EQ(store.FindByUnId("{5ca1e000-0000-4000-8000-00000000000c}-{00000000-0000-0000-0000-000000000000}"), 2);
    store.Clear();
    // Clearing has to empty the search tables too, or an index of a part that is gone would be
    // returned.
    EXPECT_EQ(store.FindByName(0, "Gate"), 0);
}

TEST_F(LibraryTest, AToolDefaultWithoutPartTakesTheFirstPartOfItsKind) {
    HostLibPartRecord door{}, chair{}, table{};
    ASSERT_EQ(CreatePart(u"Door", kLibDoor, "", door), kOk);
    ASSERT_EQ(CreatePart(u"Chair", kLibObject, "", chair), kOk);
    ASSERT_EQ(CreatePart(u"Table", kLibObject, "", table), kOk);
    project().libraries = {"lib"};
    host.SetProjectFile(root / "project.json");
    std::string error;
    ASSERT_TRUE(host.LoadProjectLibraries(error)) << error;
    // Looked up by name after loading, not taken from the records: Door was made first, but by
    // file name Chair comes before it.
    const int32_t firstObject = host.Library().FindByName(kLibObject, "Chair");
    const int32_t secondObject = host.Library().FindByName(kLibObject, "Table");
    ASSERT_GT(firstObject, 0);
    auto defaultPart = [&](int32_t type) {
        HostElemRecord r{};
        r.header.typeId = type;
        EXPECT_EQ(Call<GetElemDefaultsFn>(kSlotGetElemDefaults, &r, static_cast<HostElemMemo*>(nullptr)), kOk);
        // Each tool keeps its part index in its own field of the record, so the field has to be
        // chosen by element type.
        return type == kElemDoor ? r.door.libIndex : type == kElemWindow ? r.window.libIndex : r.object.libIndex;
    };
    EXPECT_EQ(defaultPart(kElemObject), firstObject);
    EXPECT_EQ(defaultPart(kElemDoor), host.Library().FindByName(kLibDoor, "Door"));
    EXPECT_EQ(defaultPart(kElemWindow), 0) << "a library without windows leaves the window tool without a part";
    // A part the default names is kept.
    project().Default(kElemObject).record.object.libIndex = secondObject;
    EXPECT_EQ(defaultPart(kElemObject), secondObject);
}

TEST_F(LibraryTest, SearchParametersSectionsAndTheSubtypeChain) {
    HostLibPartRecord door{}, special{};
    ASSERT_EQ(CreatePart(u"Door 90", kLibDoor, host::kBaseDoorUnId, door), kOk);
    // This part names the first door as its parent, which gives the chain glazed door, door, base
    // door that the checks at the end walk.
    ASSERT_EQ(CreatePart(u"Door 90 glazed", kLibDoor, door.ownUnId, special), kOk);

    HostLibPartRecord search{};
    search.kind = kLibDoor;
    std::u16string name = u"Door 90 glazed";
    std::copy(name.begin(), name.end(), search.name);
    ASSERT_EQ(Call<SearchLibPartFn>(kSlotSearchLibPart, &search), kOk);
    EXPECT_EQ(search.index, 2);
    EXPECT_EQ(host::LocationPath(search.location), root / "lib" / "Door 90 glazed.libpart");
    // A successful search hands back a new location that belongs to the caller, so it is disposed
    // of before the record is used again.
    Call<DisposeLocationFn>(kSlotDisposeLocation, search.location);
    // The name is still in the record; only the kind changes. A match by name alone would find the
    // door, so this shows that the kind counts too.
    search.kind = kLibWindow;
    EXPECT_EQ(Call<SearchLibPartFn>(kSlotSearchLibPart, &search), kErrNotFound);
    EXPECT_EQ(search.missing, 1);

    // Name and kind stay zero here, so the unique id is all there is to search by.
    HostLibPartRecord byUnId{};
    std::snprintf(byUnId.ownUnId, sizeof byUnId.ownUnId, "%s", door.ownUnId);
    ASSERT_EQ(Call<SearchLibPartFn>(kSlotSearchLibPart, &byUnId), kOk);
    EXPECT_EQ(byUnId.index, 1);
    Call<DisposeLocationFn>(kSlotDisposeLocation, byUnId.location);

    double a = 0, b = 0;
    int32_t count = 0;
    HostHandle params = nullptr;
    ASSERT_EQ(Call<GetLibPartParamsFn>(kSlotGetLibPartParams, int32_t(2), &a, &b, &count, &params), kOk);
    EXPECT_EQ(count, 1);
    // A handle points to the pointer of its block, hence the one dereference before the cast.
    EXPECT_DOUBLE_EQ(reinterpret_cast<HostLibPartParam*>(*params)->number, 2.1);
    // Takes the address of the handle, unlike FreeBlock below, which takes the handle itself.
    Call<DisposeLibPartParamsFn>(kSlotDisposeLibPartParams, &params);
    HostSectionHeader script{MakeCode("3DSC"), 0, 0, 0};
    HostHandle text = nullptr;
    ASSERT_EQ(Call<GetLibPartSectionFn>(kSlotGetLibPartSection, int32_t(2), static_cast<const HostSectionHeader*>(&script),
                                        &text),
              kOk);
    EXPECT_EQ(host::BlockBytes(text), "BLOCK A, B, ZZYZX\n");
    host::FreeBlock(text);

    EXPECT_TRUE(host.Library().DerivesFrom(special.ownUnId, host::kBaseDoorUnId));
    EXPECT_TRUE(host.Library().DerivesFrom(special.ownUnId, door.ownUnId));
    // Derivation runs only from child to parent: the glazed door derives from the plain one, not
    // the other way round.
    EXPECT_FALSE(host.Library().DerivesFrom(door.ownUnId, special.ownUnId));
    EXPECT_FALSE(host.Library().DerivesFrom(special.ownUnId, host::kBaseWindowUnId));
    // The parameter and section blocks fetched here, and those CreatePart made, must all have been
    // given back by now.
    EXPECT_EQ(host.LiveHandleCount(), 0);
}

TEST_F(LibraryTest, ALoopOfParentsEndsTheChain) {
    const std::string a = "{AAAAAAAA-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}";
    const std::string b = "{BBBBBBBB-0000-4000-8000-000000000002}-{00000000-0000-0000-0000-000000000000}";
    host::LibPart pa, pb;
    pa.kind = pb.kind = kLibObject;
    pa.name = "a";
    pb.name = "b";
    pa.unId = a;
    pa.parentUnId = b;
    pb.unId = b;
    pb.parentUnId = a;
    host.Library().Add(pa);
    host.Library().Add(pb);
    // The id asked for lies outside the loop, so a walk from a to b and back to a never meets it
    // and would not end unless the repetition stopped it.
    EXPECT_FALSE(host.Library().DerivesFrom(a, host::kBaseObjectUnId));
}

// The folders are listed again when a project is saved, to learn where the run's parts land: a file still holding
// the text the run wrote is not parsed again, one changed since is read as any other (and a malformed one still
// stops the save).
TEST_F(LibraryTest, APartFileTheRunWroteIsNotReadAgainUnlessChanged) {
    HostLibPartRecord door{};
    ASSERT_EQ(CreatePart(u"Door 90", kLibDoor, "", door), kOk);
    std::string error;
    host::LibraryStore listed;
    // The host's library goes in as the third argument, so that LoadFolder can tell which files
    // still hold what this run wrote.
    ASSERT_TRUE(listed.LoadFolder(root / "lib", error, &host.Library())) << error;
    ASSERT_EQ(listed.Count(), 1);
    EXPECT_EQ(listed.Find(1)->file.filename(), "Door 90.libpart");
    // A part taken this way has its file but no name, so the resulting list serves to learn the
    // order of the files, not to search by name.
    EXPECT_TRUE(listed.Find(1)->name.empty()) << "taken as written, not parsed";
    host::SaveChanges changes;
    ASSERT_TRUE(host.SavingChanges(changes, error)) << error;
    // The position is the index during the run and the value is the index after reloading: 0 stays
    // no part, and the one door stays 1.
    EXPECT_EQ(changes.libIndex, (std::vector<int32_t>{0, 1}));

    // The stream is a temporary that closes at the end of the statement, so the new text is on
    // disk before the folder is loaded. Besides the format it holds nothing a part needs, so
    // reading it must fail.
    std::ofstream(root / "lib" / "Door 90.libpart") << R"({"format": "ifc2x2-library-part"})";
    host::LibraryStore again;
    EXPECT_FALSE(again.LoadFolder(root / "lib", error, &host.Library()));
    EXPECT_FALSE(host.SavingChanges(changes, error));
    EXPECT_NE(error.find("Door 90.libpart"), std::string::npos) << error;
}

TEST_F(LibraryTest, AMalformedPartFileNamesTheFileAndTheField) {
    std::filesystem::create_directories(root / "lib");
    // The JSON itself is well formed; kind 9 is what gets the part refused, so the error has to
    // name that field and not a place in the text.
    std::ofstream(root / "lib" / "Bad.libpart")
        << R"({"format": "ifc2x2-library-part", "version": 1, "name": "Bad", "kind": 9,)"
        << R"( "unId": "{AAAAAAAA-0000-4000-8000-000000000001}-{00000000-0000-0000-0000-000000000000}"})";
    host::LibraryStore store;
    std::string error;
    EXPECT_FALSE(store.LoadFolder(root / "lib", error));
    EXPECT_NE(error.find("Bad.libpart: (top): field \"kind\""), std::string::npos) << error;
}

// A section code must be four printable characters: one of other bytes would be written back as its number,
// which no reader takes.
TEST(LibraryPartFile, ASectionCodeOfOtherBytesIsRefused) {
    // The head stops inside the quotes of the section code and the tail closes them, so the two
    // texts below differ in the code alone.
    const std::string head =
        R"({"format": "ifc2x2-library-part", "version": 1, "name": "P", "kind": 4,)"
        R"( "unId": "{AAAAAAAA-0000-4000-8000-000000000002}-{00000000-0000-0000-0000-000000000000}",)"
        R"( "parentUnId": "", "a": 1.0, "b": 1.0, "parameters": [], "sections": [{"code": ")";
    const std::string tail = R"(", "text": "x"}]})";
    host::LibPart part;
    std::string error;
    // The same text with a good code loads, which shows that the refusal below is due to the code
    // and to nothing else in it.
    EXPECT_TRUE(host::LibPartFromJson(head + "2DSC" + tail, "p.libpart", part, error)) << error;
    // The code is four bytes long, but the first two form a single UTF-8 character outside ASCII,
    // so a check of the length in bytes would let it through.
    EXPECT_FALSE(host::LibPartFromJson(head + "\xcf\xbbSC" + tail, "p.libpart", part, error));
    EXPECT_NE(error.find("expected a four-character code"), std::string::npos) << error;
}

} // namespace
