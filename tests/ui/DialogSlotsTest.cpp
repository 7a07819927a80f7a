// The dialog slots of the host's function table as the add-on reaches them: dialogs from the add-on's dialog
// resources, item operations by handle, modeless dialogs and the pump, an empty slot.
#include "UiFixture.h"

#include "hostlayer/HostDialogs.h"
#include "ui/DialogRunner.h"
#include "ui/UiConstants.h"

#include <functional>

namespace {

// A handler made of a lambda, recording the events it saw.
class LambdaHandler : public ui::DialogHandler {
public:
    explicit LambdaHandler(std::function<int32_t(ui::DialogRef, int32_t, int32_t)> f) : f_(std::move(f)) {}
    int32_t HandleEvent(ui::DialogRef d, int32_t event, int32_t item) override {
        // Packs event and item into one number, so event 2 on item 5 would be 2005; items must
        // stay below 1000 to be told apart. The entry is made before the lambda runs, so an event
        // whose lambda throws is recorded too.
        events.push_back(event * 1000 + item);
        return f_(d, event, item);
    }
    std::vector<int32_t> events;

private:
    std::function<int32_t(ui::DialogRef, int32_t, int32_t)> f_;
};

class DialogSlotsTest : public UiTest {};

TEST_F(DialogSlotsTest, AModalDialogComesFromTheAddOnsResourceAndItsItemsAreReachedByHandle) {
    // The actions are queued before the run, because the modal call returns when the dialog is
    // closed. Double(5, 2) is a double-click on entry 2 of item 5.
    Script(ui::kExteriorLayersDialog, {Double(5, 2), Click(1)});
    std::string seen;
    LambdaHandler handler([&](ui::DialogRef d, int32_t event, int32_t item) -> int32_t {
        if (event == ui::kEventOpen) {
            d.SetTitle("Chosen layers");
            d.AppendEntry(5, "Walls");
            d.AppendEntry(5, "Slabs");
            d.AppendEntry(5, "Roofs");
            EXPECT_EQ(d.EntryCount(5), 3);
            // Entries count from 1. Deleting the third removes Roofs and leaves Walls and Slabs,
            // so the scripted double-click on entry 2 reads Slabs. Entry 7 does not exist and the
            // call answers false.
            EXPECT_TRUE(d.DeleteEntry(5, 3));
            EXPECT_FALSE(d.DeleteEntry(5, 7));
            d.SetText(4, "Exterior:");
            EXPECT_EQ(d.GetText(4), "Exterior:");
            // The last argument limits the length: Exterior: cut to 3 characters is Ext.
            EXPECT_EQ(d.GetText(4, 3), "Ext");
            d.Disable(8);
            EXPECT_FALSE(d.IsEnabled(8));
            EXPECT_EQ(d.ItemCount(), 9);
        }
        if (event == ui::kEventDoubleClick && item == 5)
            seen = d.Entry(5, d.Selected(5));
        // A result other than 0 ends the dialog and becomes the result of the run, here 1 for the
        // click on item 1. With 0 the dialog goes on.
        return event == ui::kEventClick && item == 1 ? 1 : 0;
    });
    EXPECT_EQ(ui::RunModalDialog(ui::kExteriorLayersDialog, handler), 1);
    EXPECT_EQ(seen, "Slabs");
    const host::Dialog* shown = kit().LastDialog();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Title(), "Chosen layers");
    EXPECT_EQ(shown->EventLog(), (std::vector<std::string>{"init", "double 5", "click 1", "close 1"}));
    EXPECT_EQ(handler.events.back(), ui::kEventClose * 1000 + 1);
}

TEST_F(DialogSlotsTest, AnUnknownDialogOrAnEmptySlotShowsNothing) {
    LambdaHandler handler([](ui::DialogRef, int32_t, int32_t) { return 0; });
    // Two ways to get no dialog: a number without a resource, then a known dialog whose host
    // function is missing. Both answer 0 without calling the handler.
    EXPECT_EQ(ui::RunModalDialog(4711, handler), 0);
    addOn.EmptySlot(hostkit::kSlotDialogRunModal);
    EXPECT_EQ(ui::RunModalDialog(ui::kSelectionDialog, handler), 0);
    EXPECT_TRUE(handler.events.empty());
    EXPECT_TRUE(kit().History().empty());
    // A handle that names no open dialog answers neutrally.
    hostdlg::DialogRef stale(12345);
    EXPECT_EQ(stale.GetText(1), "");
    EXPECT_EQ(stale.EntryCount(4), 0);
}

TEST_F(DialogSlotsTest, AHandlerThatThrowsClosesItsDialogWithCancel) {
    // The exception must not travel through the host's dialog loop. The run catches it, marks the
    // handler as failed and closes with the cancel item.
    LambdaHandler handler([](ui::DialogRef, int32_t event, int32_t) -> int32_t {
        if (event == ui::kEventOpen)
            throw std::runtime_error("boom");
        return 0;
    });
    EXPECT_EQ(ui::RunModalDialog(ui::kSelectionDialog, handler), 0);
    EXPECT_TRUE(handler.failed);
    EXPECT_EQ(kit().LastDialog()->Result(), ui::kCancelItem);
}

TEST_F(DialogSlotsTest, TheModelessPumpDeliversOneWaitingActionAndNothingWithoutOne) {
    Script(ui::kProgressDialog, {Click(5)});
    int clicks = 0;
    LambdaHandler handler([&](ui::DialogRef, int32_t event, int32_t item) -> int32_t {
        if (event == ui::kEventClick && item == 5)
            ++clicks;
        return 0;
    });
    // The dialog calls the handler after this call has returned, so the handler has to outlive the
    // dialog.
    int32_t handle = ui::OpenModelessDialog(ui::kProgressDialog, handler);
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(hostdlg::PumpOne());
    EXPECT_EQ(clicks, 1);
    // The queue held one click. The second pump finds nothing, returns false and leaves the count
    // at 1.
    EXPECT_FALSE(hostdlg::PumpOne());
    EXPECT_EQ(kit().LastDialog()->EventLog(), (std::vector<std::string>{"init", "click 5"}));
    EXPECT_TRUE(hostdlg::CloseModeless(handle));
    // The first close ends the life of the handle, so a second one is refused.
    EXPECT_FALSE(hostdlg::CloseModeless(handle));
    // A close from outside carries item 0, while a modal dialog closed by item 1 reports
    // kEventClose * 1000 + 1.
    EXPECT_EQ(handler.events.back(), ui::kEventClose * 1000);
}

TEST_F(DialogSlotsTest, TheAnswersFileScriptsFilesAndDoubleClicks) {
    std::string error;
    std::optional<host::Answers> answers =
        host::ParseAnswers("file /tmp/a.ifc\nfile cancel\ndialog 32601\n  double 5 2\n", error);
    ASSERT_TRUE(answers) << error;
    ASSERT_EQ(answers->files.size(), 2u);
    EXPECT_EQ(answers->files[0], std::optional<std::string>("/tmp/a.ifc"));
    // The word cancel becomes an empty optional, the same form the choosers get for a cancelled
    // answer.
    EXPECT_FALSE(answers->files[1]);
    ASSERT_EQ(answers->dialogs.size(), 1u);
    EXPECT_EQ(answers->dialogs[0].actions[0].kind, host::DialogAction::Kind::DoubleClick);
    EXPECT_EQ(answers->dialogs[0].actions[0].number, 2);
    // A double-click needs numbers, so the letter x makes the whole parse fail.
    EXPECT_FALSE(host::ParseAnswers("dialog 1\n  double x\n", error));
}

} // namespace
