// Databases on disk: models persist across close and reopen, passwords, versions, damaged files, the
// system and dictionary repositories.
#include "EdmkitFixture.h"

#include "edmkit/sdai_schema.h"
#include "model/Bytes.h"
#include "model/ModelFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace edmkit_test;
namespace fs = std::filesystem;

namespace {

class DatabaseTest : public EdmkitTest {
protected:
    void Reopen() {
        ASSERT_EQ(edmiCloseDatabase("secret"), 0);
        ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0);
        ASSERT_EQ(edmiOpenRepositoryBN("Rep", sdaiRW, &repo), 0);
        model = sdaiOpenModelBN(repo, "M", sdaiRW);
        ASSERT_NE(model, 0u);
    }
    // The single stored model file of the database.
    fs::path ModelFile() {
        for (const auto& e : fs::directory_iterator(path))
            if (e.path().extension() == ".edmm")
                return e.path();
        return {};
    }
    SdaiInstance First(const char* entity) {
        SdaiInstance i = 0;
        sdaiGetAggrByIndex(sdaiGetEntityExtentBN(model, entity), 0, sdaiINSTANCE, &i);
        return i;
    }
};

TEST_F(DatabaseTest, ModelsPersistAcrossCloseAndReopen) {
    SdaiInstance p1 = New("Point"), p2 = New("Point");
    SdaiAggr c = sdaiCreateAggrBN(p1, "Coordinates");
    sdaiAppend(c, sdaiREAL, 1.5);
    sdaiAppend(c, sdaiREAL, -2.0);
    SdaiInstance line = New("Line");
    SdaiAggr ends = sdaiCreateAggrBN(line, "Ends");
    sdaiAppend(ends, sdaiINSTANCE, p1);
    sdaiAppend(ends, sdaiINSTANCE, p2);
    SdaiInstance h = New("Holder");
    sdaiPutAttrBN(h, "Count", sdaiINTEGER, 5);
    sdaiPutAttrBN(h, "Maybe", sdaiLOGICAL, sdaiUNKNOWN);
    sdaiPutAttrBN(h, "Text", sdaiSTRING, "kept");
    sdaiPutAttrBN(h, "Colour", sdaiENUMERATION, "BLUE");
    sdaiPutAttrBN(h, "Target", sdaiINSTANCE, line);
    SdaiId labelType = TypeId("Label");
    SdaiSelect sel{};
    sel.nTypes = 1;
    sel.typePath = &labelType;
    sel.type = sdaiSTRING;
    sel.value.stringVal = const_cast<char*>("tagged");
    sdaiPutAttrBN(h, "Amount", sdaiADB, &sel);
    SdaiInstance gone = New("Point");
    sdaiDeleteInstance(gone);
    ASSERT_TRUE(SeenCodes().empty());

    Reopen();
    // Instances come back with new ids, in the same order, with the same values.
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(model, "Point")), 2);
    SdaiInstance h2 = First("Holder");
    ASSERT_NE(h2, 0u);
    EXPECT_NE(h2, h);
    SdaiInteger i = 0;
    sdaiGetAttrBN(h2, "Count", sdaiINTEGER, &i);
    EXPECT_EQ(i, 5);
    sdaiGetAttrBN(h2, "Maybe", sdaiLOGICAL, &i);
    EXPECT_EQ(i, sdaiUNKNOWN);
    char* text = nullptr;
    sdaiGetAttrBN(h2, "Colour", sdaiENUMERATION, &text);
    EXPECT_STREQ(text, "BLUE");
    edmiFree(text);
    SdaiSelect out{};
    ASSERT_NE(sdaiGetAttrBN(h2, "Amount", sdaiADB, &out), nullptr);
    EXPECT_EQ(out.nTypes, 1);
    EXPECT_EQ(out.typePath[0], labelType);
    EXPECT_STREQ(out.value.stringVal, "tagged");
    edmiFree(out.value.stringVal);
    SdaiInstance line2 = 0, p1again = 0;
    sdaiGetAttrBN(h2, "Target", sdaiINSTANCE, &line2);
    EXPECT_EQ(sdaiGetInstanceType(line2), Entity("Line"));
    SdaiAggr ends2 = 0;
    sdaiGetAttrBN(line2, "Ends", sdaiAGGR, &ends2);
    sdaiGetAggrByIndex(ends2, 0, sdaiINSTANCE, &p1again);
    EXPECT_EQ(p1again, First("Point"));
    SdaiAggr c2 = 0;
    double d = 0;
    sdaiGetAttrBN(p1again, "Coordinates", sdaiAGGR, &c2);
    sdaiGetAggrByIndex(c2, 1, sdaiREAL, &d);
    EXPECT_EQ(d, -2.0);
    // References are indexed again: the inverse and the deletion guard hold.
    SdaiAggr usedBy = 0;
    sdaiGetAttrBN(p1again, "UsedBy", sdaiAGGR, &usedBy);
    EXPECT_EQ(sdaiGetMemberCount(usedBy), 1);
    EXPECT_EQ(sdaiDeleteInstance(p1again), edmiE_INSTANCE_REFERENCED);
    // The old ids are dead.
    EXPECT_EQ(sdaiGetInstanceType(h), 0u);
}

// A defined type whose value is an aggregate, in a select (as a STEP file writes
// IFCCOMPOUNDPLANEANGLEMEASURE((1,2,3))): stored, loaded, and read through the tagged record.
// The store numbers the instances by their place in the model: places of deleted instances among them are
// skipped, and references to the instances after them still find their targets.
TEST_F(DatabaseTest, ReferencesPastDeletedInstancesPersist) {
    std::vector<SdaiInstance> points;
    for (int k = 0; k < 6; ++k) {
        points.push_back(New("Point"));
        SdaiAggr xyz = sdaiCreateAggrBN(points.back(), "Coordinates");
        sdaiAppend(xyz, sdaiREAL, double(k));
    }
    for (int k : {0, 2, 3})
        ASSERT_EQ(sdaiDeleteInstance(points[size_t(k)]), 0);
    SdaiInstance line = New("Line");
    SdaiAggr ends = sdaiCreateAggrBN(line, "Ends");
    sdaiAppend(ends, sdaiINSTANCE, points[4]);
    sdaiAppend(ends, sdaiINSTANCE, points[1]);
    ASSERT_TRUE(SeenCodes().empty());

    Reopen();
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(model, "Point")), 3);
    SdaiAggr ends2 = 0;
    ASSERT_NE(sdaiGetAttrBN(First("Line"), "Ends", sdaiAGGR, &ends2), nullptr);
    double expected[] = {4.0, 1.0};
    for (int end = 0; end < 2; ++end) {
        SdaiInstance point = 0;
        sdaiGetAggrByIndex(ends2, end, sdaiINSTANCE, &point);
        ASSERT_EQ(sdaiGetInstanceType(point), Entity("Point"));
        SdaiAggr xyz = 0;
        sdaiGetAttrBN(point, "Coordinates", sdaiAGGR, &xyz);
        double x = -1;
        sdaiGetAggrByIndex(xyz, 0, sdaiREAL, &x);
        EXPECT_EQ(x, expected[end]) << "end " << end;
    }
}

TEST_F(DatabaseTest, AggregateValuesOfDefinedTypesInSelectsPersist) {
    SdaiInstance h = New("Holder");
    edmkit::Instance* inst = edmkit::Model::InstanceById(h);
    edmkit::Model& m = inst->Owner();
    const edmkit::DefinedTypeDef& angle = *schema->FindType("CompoundAngle");
    uint32_t slot = uint32_t(schema->FindEntity("Holder")->FindAttribute("Amount")->stepIndex);
    edmkit::TaggedValue* t = m.NewTagged(inst->Slot(slot), angle);
    edmkit::Aggregate* a = m.NewAggregate(edmkit::SlotRef{&t->value, &t->code}, sdaiLIST_KIND, 3);
    for (uint32_t i = 0; i < 3; ++i)
        edmkit::Model::SetInteger(a->Member(i), int32_t(i + 1));
    Reopen();
    SdaiInstance h2 = First("Holder");
    SdaiSelect rec{};
    ASSERT_NE(sdaiGetAttrBN(h2, "Amount", sdaiADB, &rec), nullptr);
    EXPECT_EQ(rec.type, sdaiAGGR);
    EXPECT_EQ(rec.nTypes, 1);
    EXPECT_EQ(rec.typePath[0], angle.id);
    EXPECT_EQ(sdaiGetMemberCount(rec.value.aggrVal), 3);
    SdaiInteger third = 0;
    sdaiGetAggrByIndex(rec.value.aggrVal, 2, sdaiINTEGER, &third);
    EXPECT_EQ(third, 3);
    sdaiUnsetAttr(h2, Attr("Holder", "Amount"));
    EXPECT_EQ(sdaiGetMemberCount(rec.value.aggrVal), 0);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER); // the id went with the value
}

// A model larger than the writer's buffer is saved in pieces; the file must equal the model's encoding.
TEST_F(DatabaseTest, LargeModelsAreSavedWhole) {
    const std::string text(60, 'x');
    for (int i = 0; i < 30000; ++i) {
        SdaiInstance h = New("Holder");
        sdaiPutAttrBN(h, "Count", sdaiINTEGER, i);
        sdaiPutAttrBN(h, "Text", sdaiSTRING, text.c_str());
    }
    Reopen();
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(model, "Holder")), 30000);
    SdaiInstance last = 0;
    SdaiInteger count = 0;
    sdaiGetAggrByIndex(sdaiGetEntityExtentBN(model, "Holder"), 29999, sdaiINSTANCE, &last);
    sdaiGetAttrBN(last, "Count", sdaiINTEGER, &count);
    EXPECT_EQ(count, 29999);
    std::string stored;
    {
        std::ifstream in(ModelFile(), std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_GT(stored.size(), size_t(2) << 20);
    EXPECT_TRUE(stored == edmkit::ModelFile::Encode(edmkit::Model::InstanceById(last)->Owner()));
}

// Texts as long as the writer's buffer and longer go to the file from where they lie, between values that are
// buffered; the file must still equal the model's encoding (lengths, order and checksum) and read back whole.
TEST_F(DatabaseTest, TextsLongerThanTheWritersBufferAreSavedWhole) {
    const size_t lengths[] = {(size_t(1) << 20) - 5, size_t(1) << 20, (size_t(3) << 20) + 7, 12};
    std::vector<std::string> texts;
    for (size_t k = 0; k < std::size(lengths); ++k) {
        texts.emplace_back(lengths[k], char('a' + k));
        SdaiInstance h = New("Holder");
        sdaiPutAttrBN(h, "Count", sdaiINTEGER, SdaiInteger(k));
        sdaiPutAttrBN(h, "Text", sdaiSTRING, texts.back().c_str());
    }
    Reopen();
    SdaiAggr extent = sdaiGetEntityExtentBN(model, "Holder");
    ASSERT_EQ(sdaiGetMemberCount(extent), SdaiInteger(std::size(lengths)));
    SdaiInstance last = 0;
    for (size_t k = 0; k < std::size(lengths); ++k) {
        SCOPED_TRACE(lengths[k]);
        SdaiInstance h = 0;
        sdaiGetAggrByIndex(extent, SdaiInteger(k), sdaiINSTANCE, &h);
        SdaiInteger count = -1;
        sdaiGetAttrBN(h, "Count", sdaiINTEGER, &count);
        char* text = nullptr;
        sdaiGetAttrBN(h, "Text", sdaiSTRING, &text);
        ASSERT_GE(count, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(texts[size_t(count)] == text);
        edmiFree(text);
        last = h;
    }
    std::string stored;
    {
        std::ifstream in(ModelFile(), std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_TRUE(stored == edmkit::ModelFile::Encode(edmkit::Model::InstanceById(last)->Owner()));
}

TEST_F(DatabaseTest, ReadOnlyModelsRefuseChangesAndAreNotSaved) {
    New("Point");
    ASSERT_EQ(sdaiCloseModel(model), 0);
    const fs::path file = ModelFile();
    ASSERT_FALSE(file.empty());
    const auto written = fs::last_write_time(file);
    fs::last_write_time(file, written - std::chrono::hours(1)); // a rewrite would show
    ASSERT_EQ(sdaiOpenModel(model, sdaiRO), model);
    EXPECT_EQ(New("Point"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_READ_ONLY);
    SdaiInstance p = First("Point");
    EXPECT_EQ(sdaiDeleteInstance(p), edmiE_READ_ONLY);
    sdaiPutAttrBN(p, "Name", sdaiSTRING, "x");
    EXPECT_EQ(LastSeen(), edmiE_READ_ONLY);
    ASSERT_EQ(sdaiCloseModel(model), 0);
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
    EXPECT_EQ(sdaiCloseModel(model), edmiE_NOT_OPEN);
    // Opened read-write but left unchanged: not written either.
    ASSERT_EQ(sdaiOpenModel(model, sdaiRW), model);
    ASSERT_EQ(sdaiCloseModel(model), 0);
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
    // Instances of a closed model are gone from the process.
    EXPECT_EQ(sdaiGetInstanceType(p), 0u);
}

// The calls the add-on's session makes to open or create its database, twice: the first run creates
// everything, the second finds it and starts again from an empty model. Each failure the session expects
// must come with the code it expects.
TEST_F(DatabaseTest, OpenOrCreateSequenceOfTheAddOn) {
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    const fs::path dbFolder = folder / "EDMDB";
    fs::create_directories(dbFolder);
    const std::string schemaFile = (dbFolder / "test.exp").string();
    {
        std::ofstream out(schemaFile);
        out << kTestSchema;
    }
    const std::string dbPath = (dbFolder / "IfcDb").string();
    sdaiSetErrorHandler(ThrowingHandler);
    auto expect = [](EdmiError expected, auto call) {
        EdmiError got = 0;
        try {
            call();
        } catch (const ToolkitError& e) {
            got = e.code;
        }
        return got == expected;
    };
    SdaiInstance kept = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(expect(run == 0 ? edmiE_WRONG_PASSWORD : 0,
                           [&] { edmiOpenDatabase(dbPath.c_str(), "IfcDb", "pw"); }));
        if (run == 0) {
            ASSERT_EQ(edmiCreateDatabase(dbPath.c_str(), "IfcDb", "pw"), 0);
            ASSERT_EQ(edmiOpenDatabase(dbPath.c_str(), "IfcDb", "pw"), 0);
        }
        SdaiSession session = sdaiOpenSession();
        ASSERT_NE(session, 0u);
        SdaiRepository r = 0;
        EXPECT_TRUE(expect(run == 0 ? edmiE_NOT_FOUND : 0, [&] { edmiOpenRepositoryBN("IfcRep1", sdaiRW, &r); }));
        if (run == 0) {
            ASSERT_EQ(edmiCreateRepository("IfcRep1", &r), 0);
            ASSERT_EQ(edmiOpenRepository(r, sdaiRW), 0);
        }
        SdaiSchema s = 0;
        EXPECT_TRUE(expect(run == 0 ? edmiE_NOT_FOUND : 0, [&] { edmiGetSchema("TEST_MODEL", &s); }));
        if (run == 0) {
            ASSERT_EQ(edmiCompileFile(schemaFile.c_str(), nullptr, nullptr, 0x40000000, nullptr, nullptr), 0);
        }
        SdaiModel old = 0;
        EXPECT_TRUE(expect(run == 0 ? edmiE_BAD_PARAMETER : 0,
                           [&] { old = sdaiOpenModelBN(r, "IfcModel1", sdaiRW); }));
        if (old) {
            EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(old, "Point")), 1); // kept from run 0
            ASSERT_EQ(sdaiCloseModel(old), 0);
            ASSERT_EQ(sdaiDeleteModel(old), 0);
        }
        SdaiModel created = sdaiCreateModelBN(r, "IfcModel1", "TEST_MODEL");
        ASSERT_NE(created, 0u);
        ASSERT_EQ(sdaiOpenModel(created, sdaiRW), created);
        EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(created, "Point")), 0);
        kept = sdaiCreateInstanceBN(created, "Point");
        // The session's close, in its order.
        ASSERT_EQ(sdaiCloseModel(created), 0);
        ASSERT_EQ(sdaiCloseRepository(r), 0);
        ASSERT_EQ(sdaiCloseSession(session), 0);
        ASSERT_EQ(edmiCloseDatabase("pw"), 0);
    }
    // The database is closed: its instances are gone from the process.
    EXPECT_TRUE(expect(edmiE_BAD_PARAMETER, [&] { sdaiGetInstanceType(kept); }));
    sdaiSetErrorHandler(RecordingHandler);
    ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0); // for the fixture's close
}

TEST_F(DatabaseTest, CurrentModelIsForgottenWhenItCloses) {
    EXPECT_EQ(edmiSetCurrentModel(model), 0);
    EXPECT_EQ(edmiGetCurrentModel(), model);
    ASSERT_EQ(sdaiCloseModel(model), 0);
    EXPECT_EQ(edmiGetCurrentModel(), 0u);
    EXPECT_EQ(edmiSetCurrentModel(model), edmiE_NOT_OPEN);
    ASSERT_EQ(sdaiOpenModel(model, sdaiRW), model);
    ASSERT_EQ(edmiSetCurrentModel(model), 0);
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    EXPECT_EQ(edmiGetCurrentModel(), 0u);
}

TEST_F(DatabaseTest, OpeningReportsPasswordVersionAndStateCodes) {
    EXPECT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), edmiE_DB_ALREADY_OPEN);
    std::string other = (folder / "other").string();
    ASSERT_EQ(edmiCreateDatabase(other.c_str(), "other", "pw"), 0);
    EXPECT_EQ(edmiOpenDatabase(other.c_str(), "other", "pw"), edmiE_OTHER_DB_OPEN);
    EXPECT_EQ(edmiCreateDatabase(path.c_str(), "db", "new"), edmiE_ALREADY_EXISTS); // never overwritten
    EXPECT_EQ(edmiCloseDatabase("wrong"), edmiE_WRONG_PASSWORD);                   // stays open
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);

    EXPECT_EQ(edmiOpenDatabase(path.c_str(), "db", "wrong"), edmiE_WRONG_PASSWORD);
    EXPECT_EQ(edmiOpenDatabase((folder / "none").string().c_str(), "none", "x"), edmiE_WRONG_PASSWORD);
    EXPECT_EQ(sdaiErrorQuery(), edmiE_WRONG_PASSWORD);

    SdaiInteger version = 0;
    ASSERT_EQ(edmiGetDatabaseVersion(path.c_str(), "db", &version, nullptr, nullptr), 0);
    EXPECT_EQ(version, EDMI_DATABASE_VERSION);
    EXPECT_EQ(edmiGetDatabaseVersion((folder / "none").string().c_str(), "none", &version, nullptr, nullptr),
              edmiE_NOT_FOUND);
    edmiSetDatabaseVersion(5000);
    EXPECT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), edmiE_DB_VERSION);
    ASSERT_EQ(edmiCreateDatabase((other + "2").c_str(), "old", "pw"), 0);
    edmiSetDatabaseVersion(EDMI_DATABASE_VERSION);
    EXPECT_EQ(edmiOpenDatabase((other + "2").c_str(), "old", "pw"), edmiE_DB_VERSION);
    ASSERT_EQ(edmiGetDatabaseVersion((other + "2").c_str(), "old", &version, nullptr, nullptr), 0);
    EXPECT_EQ(version, 5000);
    EXPECT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0);
}

TEST_F(DatabaseTest, RepositoriesAndModelsByName) {
    SdaiRepository r = 0;
    EXPECT_EQ(edmiOpenRepositoryBN("Missing", sdaiRW, &r), edmiE_NOT_FOUND);
    EXPECT_EQ(edmiCreateRepository("Rep", &r), edmiE_ALREADY_EXISTS);
    EXPECT_EQ(sdaiOpenModelBN(repo, "Missing", sdaiRW), 0u);
    EXPECT_EQ(LastSeen(), edmiE_BAD_PARAMETER);
    EXPECT_EQ(sdaiCreateModelBN(repo, "M", "TEST_MODEL"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_ALREADY_EXISTS);
    EXPECT_EQ(sdaiCreateModelBN(repo, "N", "NO_SUCH_SCHEMA"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_SCHEMA);

    // Deleting an open model: it is closed without saving and gone after a reopen too.
    New("Point");
    EXPECT_EQ(sdaiDeleteModel(model), 0);
    EXPECT_EQ(sdaiOpenModel(model, sdaiRW), 0u);
    SdaiModel again = sdaiCreateModelBN(repo, "M", "TEST_MODEL");
    ASSERT_NE(again, 0u);
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0);
    ASSERT_EQ(edmiOpenRepositoryBN("Rep", sdaiRW, &repo), 0);
    model = sdaiOpenModelBN(repo, "M", sdaiRW);
    ASSERT_NE(model, 0u);
    EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(model, "Point")), 0);
    EXPECT_EQ(sdaiCloseRepository(repo), 0);
}

TEST_F(DatabaseTest, DamagedFilesAreReportedNotTrusted) {
    SdaiInstance p = New("Point");
    sdaiPutAttrBN(p, "Name", sdaiSTRING, "point");
    ASSERT_EQ(sdaiCloseModel(model), 0);
    fs::path file = ModelFile();
    ASSERT_FALSE(file.empty());
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const std::string& b) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(b.data(), std::streamsize(b.size()));
    };
    // A flipped byte, a truncated file, a file of nothing: each is reported and opens nothing.
    std::string flipped = bytes;
    flipped[flipped.size() - 3] ^= 0x55;
    for (const std::string& bad : {flipped, bytes.substr(0, bytes.size() / 2), std::string()}) {
        write(bad);
        SeenCodes().clear();
        EXPECT_EQ(sdaiOpenModel(model, sdaiRW), 0u);
        EXPECT_EQ(LastSeen(), edmiE_CORRUPT);
    }
    write(bytes);
    EXPECT_EQ(sdaiOpenModel(model, sdaiRW), model);
    ASSERT_EQ(sdaiCloseModel(model), 0);

    // A damaged catalog keeps the database closed.
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    fs::path catalog = fs::path(path) / "catalog.edmk";
    {
        // The byte is changed whatever it held (setting a fixed value left it as it was when it already held it).
        std::fstream f(catalog, std::ios::binary | std::ios::in | std::ios::out);
        f.seekg(40);
        const char held = char(f.get());
        f.seekp(40);
        f.put(char(held ^ 0x55));
    }
    EXPECT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), edmiE_CORRUPT);
    EXPECT_EQ(edmiCloseDatabase("secret"), edmiE_NOT_OPEN);
}

// Damage that keeps the checksum right reaches the decoder itself: it must refuse or accept, never crash
// or read past the end (the sanitizer builds watch this).
TEST_F(DatabaseTest, DecoderSurvivesDamageBehindAValidChecksum) {
    SdaiInstance p1 = New("Point"), p2 = New("Point");
    SdaiAggr c = sdaiCreateAggrBN(p1, "Coordinates");
    sdaiAppend(c, sdaiREAL, 1.0);
    SdaiInstance line = New("Line");
    SdaiAggr ends = sdaiCreateAggrBN(line, "Ends");
    sdaiAppend(ends, sdaiINSTANCE, p1);
    sdaiAppend(ends, sdaiINSTANCE, p2);
    SdaiInstance h = New("Holder");
    sdaiPutAttrBN(h, "Text", sdaiSTRING, "text");
    sdaiPutAttrBN(h, "Colour", sdaiENUMERATION, "RED");
    sdaiPutAttrBN(h, "Target", sdaiINSTANCE, line);
    SdaiId lengthType = TypeId("Length");
    SdaiSelect sel{};
    sel.nTypes = 1;
    sel.typePath = &lengthType;
    sel.type = sdaiREAL;
    sel.value.realVal = 2.0;
    sdaiPutAttrBN(h, "Amount", sdaiADB, &sel);
    const std::string good = edmkit::ModelFile::Encode(edmkit::Model::InstanceById(h)->Owner());
    constexpr size_t kHeader = 32;
    auto reseal = [&](std::string b) {
        uint64_t len = b.size() - kHeader, sum = edmkit::Checksum(b.data() + kHeader, len);
        for (int i = 0; i < 8; ++i) {
            b[16 + size_t(i)] = char((len >> (8 * i)) & 0xFF);
            b[24 + size_t(i)] = char((sum >> (8 * i)) & 0xFF);
        }
        return b;
    };
    auto decode = [&](const std::string& b) {
        edmkit::Model m(0, "probe", nullptr, *schema);
        return edmkit::ModelFile::Decode(b, m);
    };
    ASSERT_EQ(decode(good), 0);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string b = good;
        for (int k = 0, n = 1 + int(next() % 3); k < n; ++k)
            b[kHeader + next() % (b.size() - kHeader)] = char(next() >> 8);
        EdmiError e = decode(reseal(b));
        EXPECT_TRUE(e == 0 || e == edmiE_CORRUPT || e == edmiE_SCHEMA) << e;
        refused += e != 0;
    }
    EXPECT_GT(refused, 0);
    for (size_t cut = kHeader; cut < good.size(); ++cut)
        EXPECT_NE(decode(reseal(good.substr(0, cut))), 0) << cut;
}

// A stored model is checked when it is opened and decoded at its first use: one opened only to be closed and
// deleted (as an export does with the model of the same name that it replaces) is never decoded, and damage
// behind a valid checksum is answered at the first use, without the stored file being touched.
TEST_F(DatabaseTest, AModelOpenedOnlyToBeDeletedIsNotDecoded) {
    SdaiInstance p = New("Point");
    sdaiAppend(sdaiCreateAggrBN(p, "Coordinates"), sdaiREAL, 1.0);
    ASSERT_EQ(sdaiCloseModel(model), 0);
    const fs::path file = ModelFile();
    ASSERT_FALSE(file.empty());
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The schema name in the body is changed and the checksum made right again: only the decoder can tell.
    constexpr size_t kHeader = 32;
    const size_t at = bytes.find("TEST_MODEL", kHeader);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    const uint64_t len = bytes.size() - kHeader, sum = edmkit::Checksum(bytes.data() + kHeader, len);
    for (int i = 0; i < 8; ++i)
        bytes[24 + size_t(i)] = char((sum >> (8 * i)) & 0xFF);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Opened, read: the decoder's answer comes with the first use, and again with the next; closing leaves the
    // stored file as it was.
    SeenCodes().clear();
    ASSERT_EQ(sdaiOpenModelBN(repo, "M", sdaiRW), model);
    EXPECT_TRUE(SeenCodes().empty());
    EXPECT_EQ(sdaiGetEntityExtentBN(model, "Point"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_SCHEMA);
    SeenCodes().clear();
    EXPECT_EQ(sdaiGetEntityExtentBN(model, "Point"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_SCHEMA);
    EXPECT_EQ(sdaiCloseModel(model), 0);
    {
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }

    // Opened, closed and deleted: nothing is decoded, so nothing is refused. The stored file goes when the
    // database closes (no model of the name was stored in its place).
    SeenCodes().clear();
    ASSERT_EQ(sdaiOpenModelBN(repo, "M", sdaiRW), model);
    EXPECT_EQ(sdaiCloseModel(model), 0);
    EXPECT_EQ(sdaiDeleteModel(model), 0);
    EXPECT_TRUE(SeenCodes().empty());
    EXPECT_EQ(sdaiOpenModelBN(repo, "M", sdaiRW), 0u);
    ASSERT_EQ(edmiCloseDatabase("secret"), 0);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(edmiOpenDatabase(path.c_str(), "db", "secret"), 0);
    ASSERT_EQ(edmiOpenRepositoryBN("Rep", sdaiRW, &repo), 0);
    EXPECT_EQ(sdaiOpenModelBN(repo, "M", sdaiRW), 0u);
}

// A model started afresh (the stored one deleted, a new one of the same name created and filled) replaces the
// stored one only once it is stored whole: a process that ends before, or whose store the system refuses (here
// the file-size limit of the process, as a full disk refuses it), leaves the previous model, byte for byte, for
// the next opening; a store that succeeds leaves the new model alone, and the previous file goes.
TEST_F(DatabaseTest, APreviousModelStaysUntilItsSuccessorIsStored) {
    New("Point");
    ASSERT_EQ(sdaiCloseModel(model), 0);
    const fs::path previousFile = ModelFile();
    ASSERT_FALSE(previousFile.empty());
    std::string previousBytes;
    {
        std::ifstream in(previousFile, std::ios::binary);
        previousBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    enum class Ending { ProcessEnds, StoreRefused, Stored };
    const struct {
        const char* what;
        Ending ending;
        int points; // in the model M of the next opening
    } cases[] = {
        {"the process ends before the store", Ending::ProcessEnds, 1},
        {"the store is refused", Ending::StoreRefused, 1},
        {"the new model is stored", Ending::Stored, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SdaiModel old = sdaiOpenModelBN(repo, "M", sdaiRW);
            if (old == 0 || sdaiCloseModel(old) != 0 || sdaiDeleteModel(old) != 0)
                ::_exit(2);
            SdaiModel created = sdaiCreateModelBN(repo, "M", "TEST_MODEL");
            if (created == 0 || sdaiOpenModel(created, sdaiRW) != created)
                ::_exit(3);
            for (int k = 0; k < 3; ++k)
                sdaiCreateInstanceBN(created, "Point");
            if (c.ending == Ending::ProcessEnds)
                ::_exit(0);
            if (c.ending == Ending::StoreRefused) {
                // SIGXFSZ ignored: a write beyond the limit fails with EFBIG instead of ending the process.
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {16, 16};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::_exit(sdaiCloseModel(created) == edmiE_IO && edmiCloseDatabase("secret") == edmiE_IO ? 0 : 4);
            }
            ::_exit(sdaiCloseModel(created) == 0 && edmiCloseDatabase("secret") == 0 ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // This process reads what the other one left on disk.
        Reopen();
        EXPECT_EQ(sdaiGetMemberCount(sdaiGetEntityExtentBN(model, "Point")), c.points);
        ASSERT_EQ(sdaiCloseModel(model), 0);
        std::vector<fs::path> stored;
        for (const auto& e : fs::directory_iterator(path))
            if (e.path().extension() == ".edmm")
                stored.push_back(e.path());
        ASSERT_EQ(stored.size(), 1u);
        if (c.ending == Ending::Stored) {
            EXPECT_NE(stored[0], previousFile);
        } else {
            EXPECT_EQ(stored[0], previousFile);
            std::ifstream in(previousFile, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), previousBytes);
        }
    }
}

// A folder that cannot be made is named in the error's text with the system's reason, after the text every
// caller knows.
TEST_F(DatabaseTest, AWriteThatFailsIsNamedWithItsReason) {
    const fs::path plain = folder / "a-file";
    std::ofstream(plain) << "not a folder";
    const std::string below = (plain / "db").string();
    EXPECT_EQ(edmiCreateDatabase(below.c_str(), "other", "secret"), edmiE_IO);
    char* text = edmiGetErrorText(edmiE_IO);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "A file or folder could not be read or written: " + below + " (Not a directory)");
    edmiFree(text);
}

TEST_F(DatabaseTest, SystemModelListsRepositoriesAndModels) {
    SdaiRepository sys = 0;
    ASSERT_EQ(edmiOpenRepositoryBN("SystemRepository", sdaiRO, &sys), 0);
    SdaiModel sm = sdaiOpenModelBN(sys, "ExpressDataManager", sdaiRO);
    ASSERT_NE(sm, 0u);
    SdaiInstance mgr = 0;
    ASSERT_NE(sdaiGetAggrByIndex(sdaiGetEntityExtentBN(sm, "EXPRESS_DATA_MANAGER"), 0, sdaiINSTANCE, &mgr), nullptr);
    SdaiAggr repos = 0;
    ASSERT_NE(sdaiGetAttrBN(mgr, "REPOSITORIES", sdaiAGGR, &repos), nullptr);
    std::vector<std::string> lines;
    for (SdaiInteger i = 0; i < sdaiGetMemberCount(repos); ++i) {
        SdaiInstance r = 0;
        sdaiGetAggrByIndex(repos, i, sdaiINSTANCE, &r);
        char* rname = nullptr;
        sdaiGetAttrBN(r, "NAME", sdaiSTRING, &rname);
        SdaiAggr models = 0;
        sdaiGetAttrBN(r, "MODELS", sdaiAGGR, &models);
        for (SdaiInteger j = 0; j < sdaiGetMemberCount(models); ++j) {
            SdaiInstance m = 0, s = 0;
            sdaiGetAggrByIndex(models, j, sdaiINSTANCE, &m);
            char *mname = nullptr, *sname = nullptr;
            sdaiGetAttrBN(m, "NAME", sdaiSTRING, &mname);
            sdaiGetAttrBN(m, "SCHEMA", sdaiINSTANCE, &s);
            sdaiGetAttrBN(s, "NAME", sdaiSTRING, &sname);
            lines.push_back(std::string(rname) + "/" + mname + ":" + sname);
            edmiFree(mname);
            edmiFree(sname);
        }
        edmiFree(rname);
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rep/M:TEST_MODEL"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SystemRepository/ExpressDataManager:EXPRESS_DATA_MANAGER"),
              lines.end());
    EXPECT_EQ(sdaiCreateInstanceBN(sm, "EDM_SCHEMA"), 0u);
    EXPECT_EQ(LastSeen(), edmiE_READ_ONLY);
}

} // namespace
