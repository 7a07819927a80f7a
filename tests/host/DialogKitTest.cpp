// The headless dialog kit: descriptions, items, scripted modal and modeless runs, the pump, answers files.
#include "host/Dialogs.h"

#include <gtest/gtest.h>

namespace {

using host::Dialog;
using host::DialogAction;
using host::DialogEvent;
using host::DialogEventKind;
using host::DialogKit;
using host::DialogScript;
using host::ItemKind;

// Runs dialogs without a screen. Text descriptions define the dialogs, scripts or parsed answers
// supply the user's actions, and a callback receives the events. A callback that returns 0 keeps
// the dialog open, and another value closes it with that result. After a run, LastDialog still
// gives the closed dialog, so its items and event log can be checked. Items count from 1 in the
// order of their lines: in this description item 3 is the "Export walls" check, found at items[2],
// and item 15 is the "Tolerance" field. Adding a line in the middle would shift the numbers the
// tests use.
const char* const kOptions = R"(# an options-like dialog
dialog 500 "Options"
button "OK"
button "Cancel"
check "Export walls"
radio "Metres" group=1
radio "Millimetres" group=1
popup "Schema" choices="IFC 2x2|IFC 2x3"
int "Precision"
password "Password"
edit "Author"
tree "Spatial"
listbox "Properties"
progress "Phase"
tabs "Pages" choices="General|Units|Geometry"
pushmenu "Actions" choices="Add|Remove"
real "Tolerance"
)";

// Each test gets its own kit, so scripts and closed dialogs do not carry over. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
DialogKit KitWithOptions() {
    DialogKit kit;
    std::string error;
    EXPECT_TRUE(kit.AddDescriptionText(kOptions, error)) << error;
    return kit;
}

TEST(DialogDescription, ReadsEveryItemKindInOrder) {
    std::string error;
    auto d = host::ParseDialogDescription(kOptions, error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->id, 500);
    EXPECT_EQ(d->title, "Options");
    // An ASSERT, since the lines below index into the vector and a shorter one would be read past
    // its end.
    ASSERT_EQ(d->items.size(), 15u);
    EXPECT_EQ(d->items[2].kind, ItemKind::CheckBox);
    EXPECT_EQ(d->items[4].group, 1);
    EXPECT_EQ(d->items[5].choices, (std::vector<std::string>{"IFC 2x2", "IFC 2x3"}));
    EXPECT_EQ(d->items[7].kind, ItemKind::Password);
}

// Each text is paired with the start of its message. The ID 0 is refused, and so is 99999999999,
// which does not fit in 32 bits; a size needs both numbers, neither negative.
TEST(DialogDescription, MalformedTextsAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no 'dialog' line"},
        {"button \"OK\"", "line 1: expected 'dialog ID \"Title\"'"},
        {"dialog 0 \"x\"", "line 1: expected"},
        {"dialog 5 \"x\"\nknob \"k\"", "line 2: unknown item kind 'knob'"},
        {"dialog 5 \"x\"\nbutton \"OK", "line 2: unterminated quote"},
        {"dialog 5 \"x\"\nradio \"a\" group=-1", "line 2: bad group"},
        {"dialog 99999999999 \"x\"", "line 1: expected"},
        {"dialog 5 \"x\" size=800", "line 1: bad dialog size"},
        {"dialog 5 \"x\" size=800,-1", "line 1: bad dialog size"},
        {"dialog 5 \"x\" wide", "line 1: bad dialog size"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::ParseDialogDescription(c.text, error)) << c.text;
        // rfind with position 0 matches only at the very start, so this is a prefix test and the
        // table may leave out the end of a message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    // A frame size given on the dialog line is the dialog's size when it opens.
    std::string error;
    std::optional<host::DialogDescription> sized = host::ParseDialogDescription("dialog 5 \"x\" size=800,384", error);
    ASSERT_TRUE(sized) << error;
    EXPECT_EQ(host::Dialog(*sized).Frame().width, 800);
    EXPECT_EQ(host::Dialog(*sized).Frame().height, 384);
}

TEST(DialogKit, ScriptedModalRunSetsItemsAndLogsEvents) {
    DialogKit kit = KitWithOptions();
    // An action holds its kind, item, text, number and real value, in that order. Select uses the
    // number (2 is the second choice), while SetText passes even numeric fields as text, so "4" is
    // read back as the number 4.
    kit.Script(DialogScript{500,
                            {{DialogAction::Kind::Click, 3, {}, 0, 0},
                             {DialogAction::Kind::Click, 5, {}, 0, 0},
                             {DialogAction::Kind::Select, 6, {}, 2, 0},
                             {DialogAction::Kind::SetText, 7, "4", 0, 0},
                             {DialogAction::Kind::SetText, 15, "0.001", 0, 0},
                             {DialogAction::Kind::Click, 1, {}, 0, 0}}});
    std::vector<std::string> seen;
    int32_t result = kit.RunModal(500, [&](Dialog& d, const DialogEvent& e) -> int32_t {
        seen.push_back(host::DialogEventName(e.kind));
        // Checks "Metres" before the script plays, so the click on item 5 has a radio button to
        // switch off. Otherwise item 4 would be unchecked from the start and the group rule would
        // not be tested.
        if (e.kind == DialogEventKind::Init)
            d.SetChecked(4, true);
        // Only the two buttons end the run, each with its own item number as the result. The other
        // events return 0 and the script goes on.
        return e.kind == DialogEventKind::Click && (e.item == 1 || e.item == 2) ? e.item : 0;
    });
    EXPECT_EQ(result, 1);
    const Dialog* d = kit.LastDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->IsOpen());
    EXPECT_TRUE(d->IsChecked(3));
    EXPECT_FALSE(d->IsChecked(4)) << "radio buttons of one group exclude each other";
    EXPECT_TRUE(d->IsChecked(5));
    EXPECT_EQ(d->GetText(6), "IFC 2x3");
    EXPECT_EQ(d->GetNumber(7), 4);
    EXPECT_DOUBLE_EQ(d->GetReal(15), 0.001);
    // SetChecked in the callback leaves no entry: the log holds the scripted actions and the
    // opening and closing. Clicks on the check and radio items are logged as clicks, the others as
    // changes.
    EXPECT_EQ(d->EventLog(), (std::vector<std::string>{"init", "click 3", "click 5", "change 6", "change 7",
                                                        "change 15", "click 1", "close 1"}));
}

TEST(DialogKit, WithoutScriptTheDefaultsAreAccepted) {
    DialogKit kit = KitWithOptions();
    // With no script left the kit clicks item 1 by itself, and an empty callback accepts the
    // click, hence the result 1.
    EXPECT_EQ(kit.RunModal(500, {}), 1);
    EXPECT_EQ(kit.LastDialog()->EventLog(), (std::vector<std::string>{"init", "click 1", "close 1"}));
    EXPECT_EQ(kit.RunModal(777, {}), 0) << "an unknown dialog does not run";
}

TEST(DialogKit, ARefusedOkCannotHangTheRun) {
    // No script is queued, so the kit tries OK first. The callback answers that with 0, and the
    // kit moves on to Cancel, item 2, instead of repeating OK forever.
    DialogKit kit = KitWithOptions();
    // The callback refuses OK (as for an invalid field) and accepts Cancel.
    int32_t result = kit.RunModal(500, [](Dialog&, const DialogEvent& e) { return e.kind == DialogEventKind::Click && e.item == 2 ? 2 : 0; });
    EXPECT_EQ(result, 2);
}

TEST(DialogKit, UnreachableItemsIgnoreActions) {
    DialogKit kit = KitWithOptions();
    // Three ways to be out of reach: item 3 is disabled by the setup below, item 99 does not
    // exist, and item 9 is an edit field, which takes no click. None leaves a log entry, and once
    // the script is used up the default OK closes the dialog.
    kit.Script(DialogScript{500,
                            {{DialogAction::Kind::Click, 3, {}, 0, 0},
                             {DialogAction::Kind::Click, 99, {}, 0, 0},
                             {DialogAction::Kind::Click, 9, {}, 0, 0}}});
    // The third argument prepares the dialog before the scripted actions play, so item 3 is
    // already disabled when its click arrives.
    kit.RunModal(500, {}, [](Dialog& d) { d.Enable(3, false); });
    EXPECT_FALSE(kit.LastDialog()->IsChecked(3));
    EXPECT_EQ(kit.LastDialog()->EventLog(), (std::vector<std::string>{"init", "click 1", "close 1"}));
}

TEST(DialogKit, ItemsHoldEntriesTreesAndRanges) {
    DialogKit kit = KitWithOptions();
    kit.RunModal(500, {}, [](Dialog& d) {
        // AppendTreeNode returns the new node's number, counted from 1, which serves as the parent
        // of the next one. Parent 0 makes a root, so the three nodes get the parents 0, 1 and 2.
        int32_t site = d.AppendTreeNode(10, 0, "Site");
        int32_t building = d.AppendTreeNode(10, site, "Building");
        d.AppendTreeNode(10, building, "Storey 1");
        // Node 9 does not exist, so nothing is added and 0 is returned. The count of 3 below
        // confirms it.
        EXPECT_EQ(d.AppendTreeNode(10, 9, "orphan"), 0);
        d.AppendEntry(11, "Pset_WallCommon\tIsExternal\tTRUE");
        d.SetRange(12, 0, 10);
        // 40 lies outside the range 0 to 10 and is stored as 10. In the same way, selecting entry
        // 9 of a popup with two choices selects entry 2.
        d.SetNumber(12, 40);
        d.Select(6, 9);
        EXPECT_EQ(d.AppendEntry(3, "not a list"), 0);
    });
    const Dialog* d = kit.LastDialog();
    EXPECT_EQ(d->EntryCount(10), 3);
    EXPECT_EQ(d->Item(10).treeParents, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(d->Entry(11, 1), "Pset_WallCommon\tIsExternal\tTRUE");
    EXPECT_EQ(d->GetNumber(12), 10) << "a bar's value stays within its range";
    EXPECT_EQ(d->Selected(6), 2) << "selection clamps to the entries present";
    EXPECT_EQ(d->Selected(13), 1) << "a tab control opens on its first page";
    // Item numbers start at 1, and 0 is an error here rather than an empty item.
    EXPECT_THROW(d->Item(0), std::out_of_range);
}

TEST(DialogKit, DescribeShowsItemsButNeverAPassword) {
    DialogKit kit = KitWithOptions();
    std::string shown;
    // The echo hook receives the dialog during the run, after the setup has filled it in, so the
    // captured text includes the values set there.
    kit.echo = [&](const Dialog& d) { shown = d.Describe(); };
    kit.RunModal(500, {}, [](Dialog& d) {
        d.SetText(8, "s3cret-pass");
        d.SetText(9, "A. Builder");
        d.SetChecked(3, true);
    });
    EXPECT_NE(shown.find("dialog 500 \"Options\"\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3 check [x] Export walls"), std::string::npos) << shown;
    EXPECT_NE(shown.find("9 edit: A. Builder"), std::string::npos) << shown;
    EXPECT_NE(shown.find("> 1. IFC 2x2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("8 password: ********"), std::string::npos) << shown;
    // Looks for only the first part of the password, so that a partly masked value would fail too.
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
}

// Texts that came from a file (names of imported elements, property values) never drive the terminal the
// description is echoed on, and never start a line of their own.
TEST(DialogKit, DescribeShowsControlCharactersOfTextsEscaped) {
    DialogKit kit = KitWithOptions();
    std::string shown;
    kit.echo = [&](const Dialog& d) { shown = d.Describe(); };
    kit.RunModal(500, {}, [](Dialog& d) {
        // A hex escape takes in every hex digit that follows it. Here each is followed by a
        // bracket or a backslash, which ends it; a letter such as B or C straight after would
        // become part of the character.
        d.SetText(9, "A\x1b[2JB\x07\nC\rD");
        d.AppendEntry(11, "Storey\x1b]0;title\x07\nfake 1. line\tcolumn");
        d.AppendTreeNode(10, 0, "Site\x1b[31m");
    });
    EXPECT_NE(shown.find("9 edit: A\\x1B[2JB\\x07\\nC\\rD\n"), std::string::npos) << shown;
    // The line feed turns into a backslash and an n, so "fake 1. line" stays on its own entry's
    // line. The tab passes unchanged, as it separates the columns of a row.
    EXPECT_NE(shown.find(". Storey\\x1B]0;title\\x07\\nfake 1. line\tcolumn\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(". Site\\x1B[31m\n"), std::string::npos) << shown;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
    // comparison, though they are not control characters.
    for (char c : shown)
        EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST(DialogKit, ModelessDialogTakesOneActionPerPumpThenIdles) {
    DialogKit kit = KitWithOptions();
    // Two actions for two pumps: the first checks item 3, the second clicks Cancel. No pump is
    // left without an action, so this dialog never receives an idle event.
    kit.Script(DialogScript{500, {{DialogAction::Kind::Click, 3, {}, 0, 0}, {DialogAction::Kind::Click, 2, {}, 0, 0}}});
    int idles = 0;
    int32_t handle = kit.OpenModeless(500, [&](Dialog&, const DialogEvent& e) -> int32_t {
        if (e.kind == DialogEventKind::Idle)
            ++idles;
        return e.kind == DialogEventKind::Click && e.item == 2 ? 2 : 0;
    });
    ASSERT_GT(handle, 0);
    Dialog* d = kit.Modeless(handle);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(kit.Pump(), 1);
    EXPECT_TRUE(d->IsChecked(3));
    EXPECT_EQ(kit.Pump(), 0) << "the cancel click closes it";
    // A closed dialog can no longer be reached by its handle, so the result is read through
    // LastDialog and not through d.
    EXPECT_EQ(kit.Modeless(handle), nullptr);
    EXPECT_EQ(kit.LastDialog()->Result(), 2);

    int32_t second = kit.OpenModeless(500, [&](Dialog&, const DialogEvent& e) -> int32_t {
        if (e.kind == DialogEventKind::Idle)
            ++idles;
        return 0;
    });
    kit.Pump();
    kit.Pump();
    // Both callbacks add to the same counter, but the first dialog had an action for each of its
    // pumps. The 2 therefore comes from the second dialog, which has no script.
    EXPECT_EQ(idles, 2);
    EXPECT_TRUE(kit.Close(second));
    // Closing works once per handle. The first call logs "close 0", as no callback gave a result,
    // and the second finds nothing to close.
    EXPECT_FALSE(kit.Close(second));
    EXPECT_EQ(kit.LastDialog()->EventLog(), (std::vector<std::string>{"init", "idle", "idle", "close 0"}));
}

TEST(DialogKit, ScriptsGoToTheirDialogInOrder) {
    DialogKit kit = KitWithOptions();
    std::string error;
    ASSERT_TRUE(kit.AddDescriptionText("dialog 600 \"Other\"\nbutton \"OK\"\nbutton \"Cancel\"", error));
    // The script for 500 is queued first, yet running 600 skips over it and takes its own, leaving
    // one pending. The first run of 500 then uses that one and returns 2, and the next has none
    // and falls back to OK, which returns 1.
    kit.Script(DialogScript{500, {{DialogAction::Kind::Cancel, 0, {}, 0, 0}}});
    kit.Script(DialogScript{600, {{DialogAction::Kind::Cancel, 0, {}, 0, 0}}});
    EXPECT_EQ(kit.RunModal(600, {}), 2);
    EXPECT_EQ(kit.PendingScripts(), 1u);
    EXPECT_EQ(kit.RunModal(500, {}), 2);
    EXPECT_EQ(kit.RunModal(500, {}), 1);
}

TEST(Answers, ReadsDialogBlocksAlertsAndFolders) {
    std::string error;
    // Indented lines belong to the dialog line above them. The alert and folder lines stand
    // outside the blocks and go to lists of their own, in the order read.
    auto a = host::ParseAnswers(R"(# answers for one export
dialog 500
  check 3 off
  text 9 "A. Builder"
  select 6 2
  number 7 3
  real 15 0.5
  click 4
  ok
alert 2
folder /tmp/out
folder cancel
dialog 600
  libpart 12
  cancel
)",
                                error);
    ASSERT_TRUE(a) << error;
    ASSERT_EQ(a->dialogs.size(), 2u);
    EXPECT_EQ(a->dialogs[0].dialogId, 500);
    // Seven actions from seven lines, since "ok" counts as one: it is read as a click on item 1.
    // "cancel" instead has a kind of its own.
    ASSERT_EQ(a->dialogs[0].actions.size(), 7u);
    EXPECT_EQ(a->dialogs[0].actions[0].kind, DialogAction::Kind::Check);
    // "off" is kept as the number 0.
    EXPECT_EQ(a->dialogs[0].actions[0].number, 0);
    EXPECT_EQ(a->dialogs[0].actions[1].text, "A. Builder");
    EXPECT_DOUBLE_EQ(a->dialogs[0].actions[4].real, 0.5);
    EXPECT_EQ(a->dialogs[0].actions[6].item, 1);
    EXPECT_EQ(a->alerts, (std::vector<int32_t>{2}));
    ASSERT_EQ(a->folders.size(), 2u);
    EXPECT_EQ(a->folders[0], "/tmp/out");
    // "folder cancel" gives an empty optional, which keeps a cancelled choice apart from a folder
    // path.
    EXPECT_FALSE(a->folders[1]);
    EXPECT_EQ(a->dialogs[1].actions[0].kind, DialogAction::Kind::PickLibPart);
    EXPECT_EQ(a->dialogs[1].actions[0].number, 12);
    EXPECT_EQ(a->dialogs[1].actions[1].kind, DialogAction::Kind::Cancel);

    // Driving the kit with the parsed script.
    DialogKit kit = KitWithOptions();
    kit.Script(a->dialogs[0]);
    // Item 3 is checked beforehand so that "check 3 off" has something to change.
    kit.RunModal(500, {}, [](Dialog& d) { d.SetChecked(3, true); });
    const Dialog* d = kit.LastDialog();
    EXPECT_FALSE(d->IsChecked(3));
    EXPECT_EQ(d->GetText(9), "A. Builder");
    EXPECT_EQ(d->GetNumber(7), 3);
    EXPECT_TRUE(d->IsChecked(4));
}

TEST(Answers, MalformedLinesAreRefusedWithTheLine) {
    // Beyond unknown or missing words, these cases set the limits: items, entries, rows, columns
    // and library parts count from 1, a real must not be nan, and left-over words on a line are
    // refused. An alert line also ends the dialog block before it, so the "ok" after it stands
    // outside.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"click 1", "line 1: 'click' outside a 'dialog' block"},
        {"dialog x", "line 1: expected 'dialog ID'"},
        {"dialog 5\n  click 0", "line 2: cannot read"},
        {"dialog 5\n  check 3 maybe", "line 2: cannot read"},
        {"dialog 5\n  real 3 nan", "line 2: cannot read"},
        {"dialog 5\n  text 3 \"open", "line 2: unterminated quote"},
        {"alert 4", "line 1: expected 'alert 1'"},
        {"dialog 5\nalert 1\nok", "line 3: 'ok' outside"},
        {"dialog 5\n  drag 4 0 3", "line 2: cannot read"},
        {"dialog 5\n  drag 4 2", "line 2: cannot read"},
        {"dialog 5\n  hit 4 1 0", "line 2: cannot read"},
        {"dialog 5\n  libpart 0", "line 2: cannot read"},
        {"dialog 5\n  libpart 3 4", "line 2: cannot read"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::ParseAnswers(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

} // namespace

namespace {

// Entries removed from a list keep the selection on its entry and drop their values; a double click selects
// its entry and is delivered as its own event.
TEST(DialogKitEntries, DeletedEntriesMoveTheSelectionAndTheirValuesAlong) {
    host::DialogKit kit;
    std::string error;
    ASSERT_TRUE(kit.AddDescriptionText("dialog 7 \"Lists\"\nbutton \"OK\"\nlist \"\" choices=\"a|b|c\"\ntree \"\"\n", error))
        << error;
    std::vector<std::string> seen;
    // Entry 3 exists when the script is written but not when it plays, as the init event deletes
    // one of the three first.
    kit.Script(host::DialogScript{7, {{host::DialogAction::Kind::DoubleClick, 2, {}, 3, 0}}});
    kit.RunModal(7, [&](host::Dialog& d, const host::DialogEvent& e) -> int32_t {
        if (e.kind == host::DialogEventKind::Init) {
            d.SetEntryValue(2, 2, 20);
            d.SetEntryValue(2, 3, 30);
            d.Select(2, 3);
            // Deleting "a" moves "b" and "c" up to entries 1 and 2. The selection goes from 3 to 2
            // to stay on "c", and the values 20 and 30 move with their entries. Entry 3 is then
            // gone, so deleting it fails.
            EXPECT_TRUE(d.DeleteEntry(2, 1));
            EXPECT_EQ(d.Selected(2), 2);
            EXPECT_EQ(d.EntryValue(2, 1), 20);
            EXPECT_EQ(d.EntryValue(2, 2), 30);
            EXPECT_FALSE(d.DeleteEntry(2, 3));
            EXPECT_FALSE(d.DeleteEntry(3, 1));  // not for trees
            d.AppendTreeNode(3, 0, "root");
            d.AppendTreeNode(3, 1, "child");
            EXPECT_EQ(d.TreeParent(3, 2), 1);
            // A node that does not exist also gives 0, the same answer as for a root, so 0 alone
            // does not prove that the node is there.
            EXPECT_EQ(d.TreeParent(3, 9), 0);
        }
        // The entry is already selected when the event arrives, so the callback can read it
        // through Selected.
        if (e.kind == host::DialogEventKind::DoubleClick)
            seen.push_back(d.Entry(2, d.Selected(2)));
        return 0;
    });
    // The double click on entry 3 of a two-entry list selects the last one.
    EXPECT_EQ(seen, std::vector<std::string>{"c"});
    // The double click comes right after "init" in the log: the selection and deletion made in the
    // callback are not logged.
    EXPECT_EQ(kit.LastDialog()->EventLog()[1], "double 2");
}

} // namespace

namespace {

// A drag over a tree view: the dialog sees the hover and, unless it refuses, the drop, with the dragged and target
// entries; a description places its items with rect=.
TEST(DialogKitDrag, TheHoverMayRefuseTheDrop) {
    host::DialogKit kit;
    std::string error;
    ASSERT_TRUE(kit.AddDescriptionText("dialog 9 \"Tree\"\nbutton \"OK\"\ntree \"\" rect=10,20,300,200\n", error))
        << error;
    // The rect values include the width as the third number, and the top as the second, which the
    // callback checks. items[1] is item 2, the tree.
    ASSERT_EQ(kit.Description(9)->items[1].width, 300);
    // A drag line names the item, then the dragged entry, then the target. The first moves entry 1
    // onto 2, the second entry 2 onto 1.
    std::string answers = "dialog 9\n  drag 2 1 2\n  drag 2 2 1\n  ok\n";
    std::optional<host::Answers> parsed = host::ParseAnswers(answers, error);
    ASSERT_TRUE(parsed) << error;
    kit.Script(parsed->dialogs[0]);
    std::vector<std::string> seen;
    kit.RunModal(9, [&](Dialog& d, const DialogEvent& e) -> int32_t {
        if (e.kind == DialogEventKind::Init) {
            d.AppendTreeNode(2, 0, "a");
            d.AppendTreeNode(2, 0, "b");
            EXPECT_EQ(d.Item(2).top, 20);
        }
        if (e.kind == DialogEventKind::Drag) {
            // Must be a reference: the refusal is written into the dialog's own drag state, and
            // setting it on a copy would have no effect.
            host::DragState& drag = d.Drag();
            seen.push_back(std::to_string(drag.phase) + ":" + std::to_string(drag.sourceEntry) + ">" +
                           std::to_string(drag.targetEntry));
            // Phase 5 is the hover and phase 7 the drop. Only the drag of entry 2 is refused, so
            // the first drag records both phases and the second stops after "5:2>1".
            if (drag.phase == 5 && drag.sourceEntry == 2)
                drag.refused = true;
        }
        return 0;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"5:1>2", "7:1>2", "5:2>1"}));
}

} // namespace

namespace {

// A click on a cell of a list-box row selects the row (a change only when it was not selected) and is delivered
// with the cell readable; outside the click no cell is known, and rows that do not exist are not hit.
TEST(DialogKitHit, TheClickedCellIsKnownWhileItsClickIsDelivered) {
    host::DialogKit kit;
    std::string error;
    ASSERT_TRUE(kit.AddDescriptionText("dialog 11 \"Rows\"\nbutton \"OK\"\nlistbox \"\"\n", error)) << error;
    // A hit line names the item, the row and the column. The second hit stays on the selected row,
    // and the third aims at row 9 of a list with two rows.
    std::optional<host::Answers> parsed =
        host::ParseAnswers("dialog 11\n  hit 2 2 5\n  hit 2 2 1\n  hit 2 9 1\n  ok\n", error);
    ASSERT_TRUE(parsed) << error;
    kit.Script(parsed->dialogs[0]);
    std::vector<std::string> seen;
    kit.RunModal(11, [&](Dialog& d, const DialogEvent& e) -> int32_t {
        if (e.kind == DialogEventKind::Init) {
            d.AppendEntry(2, "a\t1");
            d.AppendEntry(2, "b\t2");
        }
        // Close is left out because the log shows it with the run's result in place of an item,
        // and a result of 2 could pass for the list.
        if (e.item == 2 && e.kind != DialogEventKind::Close)
            seen.push_back(std::string(host::DialogEventName(e.kind)) + " " + std::to_string(d.Selected(2)) + ":" +
                           std::to_string(d.Hit().row) + "/" + std::to_string(d.Hit().column));
        return 0;
    });
    // The first hit selects row 2, so a change comes before the click, and no cell is known yet at
    // that point (0/0). The second hit gives only a click, and row 9 gives nothing. Column 5 is
    // reported as given, although the row's text has just two columns.
    EXPECT_EQ(seen, (std::vector<std::string>{"change 2:0/0", "click 2:2/5", "click 2:2/1"}));
}

} // namespace
