// The import trace: the records it writes of the instances of the model being imported (their STEP number,
// entity and GlobalId, then what each became) and the extended trace.
#include "binding/IfcValueFixture.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcWallStandardCase.h"
#include "foundation/CXMessageLog.h"
#include "import/ImportTrace.h"
#include "shell/Diagnostics.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Every rooted instance carries this one id, so two walls in a trace can only be told apart by
// their STEP numbers.
constexpr const char* kGlobalId = "2O2Fr$t4X7Zf8NOew3FLOH";

class ImportTraceTest : public binding_test::IfcModelTest {
protected:
    // The base fixture runs first because addOn_ and folder_ are used right after it. The host
    // root is set before the trace folder is asked for, and a failed assertion here ends the setup
    // before a directory is created from an empty path, and the test body is then skipped.
    void SetUp() override {
        IfcModelTest::SetUp();
        addOn_.Host().Files().SetRoot(folder_ / "host");
        trace_ = shell::TraceFolder();
        ASSERT_FALSE(trace_.empty());
        std::filesystem::create_directories(trace_);
        gMessageLog.EndLine();
        // Starts the report empty, so a test that expects no report lines sees only what it caused
        // itself.
        addOn_.Host().ClearReport();
    }
    // A wall or door of the model with the one GlobalId of these tests.
    template <class Handle>
    Handle Rooted(const char* entity) {
        Handle handle(New(entity));
        handle.SetGlobalId(kGlobalId);
        return handle;
    }
    static std::string Step(const IfcAnyHandle& handle) { return std::to_string(handle.GetStepId()); }
    // A file that can't be opened also yields an empty string, so a test that must know whether a
    // file exists checks that separately.
    std::string Contents(const char* name) {
        std::ifstream in(trace_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path trace_;
};

TEST_F(ImportTraceTest, RecordsHeadsAndResultsAndADoorOnce) {
    IfcWallStandardCase_Hnd wall = Rooted<IfcWallStandardCase_Hnd>("IfcWallStandardCase");
    IfcDoor_Hnd door = Rooted<IfcDoor_Hnd>("IfcDoor");
    IfcWallStandardCase_Hnd passed = Rooted<IfcWallStandardCase_Hnd>("IfcWallStandardCase");
    IfcWallStandardCase_Hnd second = Rooted<IfcWallStandardCase_Hnd>("IfcWallStandardCase");
    IfcCartesianPoint_Hnd point(New("IfcCartesianPoint"));
    import::ImportTrace trace;
    GUID g{};
    // Only the first GUID field is set, which gives the expected text ABCDEF01 followed by groups
    // of zeros.
    g.data1 = 0xABCDEF01;
    trace.QueueInstances(wall.GetInstanceId(), 0);
    trace.LogElementResult(true, 1, g);
    // The door is queued once as the first argument and once as the second, yet it gets one
    // record. Its failed result adds only "F;", although the same GUID is passed along.
    trace.QueueInstances(door.GetInstanceId(), 0);
    trace.QueueInstances(0, door.GetInstanceId());
    trace.LogElementResult(false, 0, g);
    trace.FlushPending(); // the door again: not written twice
    // Of the two walls given in one call only the second stays pending. The STEP number of the
    // first is absent from the expected text.
    trace.QueueInstances(passed.GetInstanceId(), second.GetInstanceId());
    EXPECT_EQ(trace.PendingCount(), 1);
    trace.FlushPending();
    trace.WriteRecord(point.GetInstanceId()); // no rooted entity: an empty GlobalId keeps the fields in place
    trace.Clear();                            // closes the file
    // A record starts with a line break rather than ending with one, so a result can still be
    // appended to its head. The second wall was flushed without a result and stops after its
    // GlobalId.
    EXPECT_EQ(Contents(import::ImportTrace::kTraceFile),
              "\n" + Step(wall) + ";IfcWallStandardCase;" + kGlobalId + ";1;ABCDEF01-0000-0000-0000000000000000;" +
                  "\n" + Step(door) + ";IfcDoor;" + kGlobalId + ";F;" +
                  "\n" + Step(second) + ";IfcWallStandardCase;" + kGlobalId + ";" +
                  "\n" + Step(point) + ";IfcCartesianPoint;;");
}

TEST_F(ImportTraceTest, ExtendedTraceIsOnDiskAfterEveryRecord) {
    // The temporary stream closes at the end of this statement, leaving an empty file in place
    // before the trace writes its first record. The test above has no such file and finds its
    // records under kTraceFile.
    std::ofstream(trace_ / import::ImportTrace::kExtendedTraceFile) << "";
    IfcWallStandardCase_Hnd wall = Rooted<IfcWallStandardCase_Hnd>("IfcWallStandardCase");
    import::ImportTrace trace;
    trace.WriteRecord(wall.GetInstanceId());
    EXPECT_TRUE(trace.IsExtended());
    const std::string head = "\n" + Step(wall) + ";IfcWallStandardCase;" + kGlobalId + ";";
    // Read while the trace is still open, so a record held back in a buffer would make this
    // comparison fail.
    EXPECT_EQ(Contents(import::ImportTrace::kExtendedTraceFile), head);
    trace.LogElementResult(false, 0, GUID{});
    EXPECT_EQ(Contents(import::ImportTrace::kExtendedTraceFile), head + "F;");
    EXPECT_FALSE(std::filesystem::exists(trace_ / import::ImportTrace::kTraceFile));
}

TEST_F(ImportTraceTest, MissingFolderMakesTracingANoOp) {
    std::filesystem::remove_all(trace_);
    IfcWallStandardCase_Hnd wall = Rooted<IfcWallStandardCase_Hnd>("IfcWallStandardCase");
    import::ImportTrace trace;
    trace.WriteRecord(wall.GetInstanceId());
    trace.LogElementResult(true, 1, GUID{});
    // True even though there is no folder to hold a file, so this flag does not tell that a trace
    // file exists.
    EXPECT_TRUE(trace.IsOpened());
    EXPECT_TRUE(addOn_.Host().ReportLines().empty());
    // Neither call may bring back the folder removed above.
    EXPECT_FALSE(std::filesystem::exists(trace_));
}

} // namespace
