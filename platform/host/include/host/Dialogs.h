// The host's headless dialog kit: dialogs built from text descriptions, their items, modal and modeless
// runs driven by scripted events, the message pump, and the answers file of the command line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Every kind of item a dialog can hold. Edit fields differ by the value they hold.
enum class ItemKind {
    Button,
    Text,        // static text
    EditText,
    EditInt,
    EditReal,
    EditLength,  // a real in metres
    EditAngle,   // a real in radians
    Password,    // never printed, never logged
    CheckBox,
    Radio,       // radio buttons of one group exclude each other
    Popup,
    List,        // single-column list
    ListBox,     // multi-column list box; rows are columns joined by tabs
    TreeView,
    ScrollBar,
    ProgressBar,
    TabControl,
    PushMenu,
    Separator
};

const char* ItemKindName(ItemKind kind);
std::optional<ItemKind> ItemKindByName(const std::string& name);

struct ItemDescription {
    ItemKind kind = ItemKind::Text;
    std::string text;    // title, label or initial text
    int32_t group = 0;   // radio group; the page of a tab control (0: on every page)
    std::vector<std::string> choices;  // pop-up, push-menu and list entries given in the description
    int32_t left = 0, top = 0, width = 0, height = 0;  // `rect=L,T,W,H` in the description
};

// A dialog as its resource text describes it; item ids count from 1 in the order given. Item 1 is the
// default button (OK) and item 2, when a button, the cancel button.
struct DialogDescription {
    int32_t id = 0;
    std::string title;
    std::vector<ItemDescription> items;
    int32_t width = 0, height = 0;   // the dialog's frame (`size=W,H` on the dialog line); 0 when not given
};

// The dialog's frame as the add-on sizes it: its size, the smallest size the user could drag it to, and whether
// the user may resize it at all.
struct DialogFrame {
    int32_t width = 0, height = 0;
    int32_t minWidth = 0, minHeight = 0;
    bool resizable = false;
};

// Parses a description: the first non-comment line is `dialog ID "Title" [size=W,H]`, each further line an item,
// `KIND "text" [group=N] [choices="a|b|c"]`. Lines starting with '#' are comments. Answers nullopt with
// the reason (and line) on a malformed text.
std::optional<DialogDescription> ParseDialogDescription(const std::string& text, std::string& error);

enum class DialogEventKind {
    Init,     // the dialog opened
    Click,    // a button, check box, radio button or push-menu entry was hit
    Change,   // an edit field, pop-up, list or tree selection, scroll or tab changed
    DoubleClick, // an entry of a list, list box or tree was double-clicked (the selection is that entry)
    Idle,     // the pump ran with nothing else to deliver (modeless dialogs)
    Close,    // the dialog is closing; `item` is the item that closed it (0: closed by the host)
    Drag,     // an entry of a tree view hovers over (then drops on) an entry; `item` is the target tree view
    ToolData  // a tool's settings dialog: the tool's element default changed; `item` is the change mask
};
const char* DialogEventName(DialogEventKind kind);

struct DialogEvent {
    DialogEventKind kind = DialogEventKind::Init;
    int32_t item = 0;
};

class Dialog;
// Called for every event. Answer 0 to keep the dialog open, or the id of the item that closes it.
using DialogCallback = std::function<int32_t(Dialog&, const DialogEvent&)>;

// One item's state.
struct DialogItem {
    ItemDescription description;
    std::string text;                     // text of edits, statics and buttons
    double real = 0;                      // value of real edits, scroll and progress bars
    int32_t number = 0;                   // integer edits, check state (0/1), radio state, selection (1-based, 0 none)
    int32_t minimum = 0, maximum = 0;     // scroll and progress bars
    std::vector<std::string> entries;     // pop-up, list, list-box rows, tree nodes, push-menu entries
    std::vector<int32_t> treeParents;     // per tree node, its parent (0: a root), 1-based
    std::vector<int32_t> entryValues;     // per entry, the add-on's value (0 unless set)
    bool enabled = true;
    bool visible = true;
    int32_t left = 0, top = 0, width = 0, height = 0;  // placement in the dialog
};

// The drag in progress while a Drag event is delivered.
struct DragState {
    int32_t phase = 0;        // 5 hovering, 7 dropping
    int32_t sourceItem = 0;   // the tree view dragged from
    int32_t sourceEntry = 0;  // the dragged entry
    int32_t targetEntry = 0;  // the entry under the drop
    bool refused = false;     // set by the add-on while hovering
};

// The cell of a list-box row under the mouse while its click is delivered (column 0: no such click).
struct HitState {
    int32_t row = 0;
    int32_t column = 0;
};

class Dialog {
public:
    explicit Dialog(DialogDescription description);

    int32_t Id() const { return description_.id; }
    const std::string& Title() const { return description_.title; }
    void SetTitle(const std::string& title) { description_.title = title; }
    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    bool HasItem(int32_t item) const { return item >= 1 && item <= ItemCount(); }
    // Throws std::out_of_range for an id the dialog does not have.
    DialogItem& Item(int32_t item);
    const DialogItem& Item(int32_t item) const;
    ItemKind KindOf(int32_t item) const { return Item(item).description.kind; }

    // Item access as the add-on's dialog code uses it; each is a no-op (or empty answer) on a bad id.
    void SetText(int32_t item, const std::string& text);
    std::string GetText(int32_t item) const;
    void SetNumber(int32_t item, int32_t value);
    int32_t GetNumber(int32_t item) const;
    void SetReal(int32_t item, double value);
    double GetReal(int32_t item) const;
    // Check boxes; radio buttons clear the others of their group when set.
    void SetChecked(int32_t item, bool on);
    bool IsChecked(int32_t item) const { return GetNumber(item) != 0; }
    void Enable(int32_t item, bool on);
    void Show(int32_t item, bool on);
    // Entries of pop-ups, lists, list boxes and push menus. A list-box row holds its columns joined by tabs.
    void ClearEntries(int32_t item);
    // Answers the new entry's 1-based index, 0 on a bad item.
    int32_t AppendEntry(int32_t item, const std::string& entry);
    // A tree node under `parent` (0: a root); answers the node's 1-based index.
    int32_t AppendTreeNode(int32_t item, int32_t parent, const std::string& text);
    // Removes entry `index` of a pop-up, list or list box (not a tree); the later entries move up and the
    // selection follows its entry (none when it was the one removed). False for a bad item or index.
    bool DeleteEntry(int32_t item, int32_t index);
    // The add-on's value of an entry (a role code, a node type); 0 for a bad item or index.
    void SetEntryValue(int32_t item, int32_t index, int32_t value);
    int32_t EntryValue(int32_t item, int32_t index) const;
    // The parent of a tree node (0: a root, or a bad index).
    int32_t TreeParent(int32_t item, int32_t index) const;
    int32_t EntryCount(int32_t item) const;
    std::string Entry(int32_t item, int32_t index) const;
    // The selected entry (1-based, 0 none); selecting clamps to the entries present.
    void Select(int32_t item, int32_t index);
    int32_t Selected(int32_t item) const { return GetNumber(item); }
    void SetRange(int32_t item, int32_t minimum, int32_t maximum);
    // Items appended at run time (a panel's rows): the new item's id.
    int32_t AppendItem(ItemKind kind, const std::string& text);
    // Removes the item and every later one; false for a bad id or an item of the description.
    bool RemoveItemsFrom(int32_t item);
    // Removes a tree node with the nodes below it; later nodes move up, parents and selection follow.
    bool DeleteTreeNode(int32_t item, int32_t index);
    // Renames an entry; false for a bad item or index.
    bool SetEntry(int32_t item, int32_t index, const std::string& text);
    void Move(int32_t item, int32_t left, int32_t top);
    void Resize(int32_t item, int32_t width, int32_t height);
    DragState& Drag() { return drag_; }
    HitState& Hit() { return hit_; }

    // What a user sees: title and each item with its state; passwords show as asterisks.
    std::string Describe() const;

    // Events delivered so far, in order, as "init", "click 3", "change 5", "idle", "close 1".
    const std::vector<std::string>& EventLog() const { return log_; }

    // Delivers an event to the callback and records it; answers the closing item or 0.
    int32_t Deliver(const DialogEvent& event);
    void SetCallback(DialogCallback callback) { callback_ = std::move(callback); }
    bool HasCallback() const { return static_cast<bool>(callback_); }
    bool IsOpen() const { return open_; }
    int32_t Result() const { return result_; }
    void MarkClosed(int32_t result);
    DialogFrame& Frame() { return frame_; }
    const DialogFrame& Frame() const { return frame_; }

private:
    void RequireKind(int32_t item) const;
    DialogDescription description_;
    DialogFrame frame_;
    std::vector<DialogItem> items_;
    std::vector<std::string> log_;
    DragState drag_;
    HitState hit_;
    size_t describedItems_ = 0;
    DialogCallback callback_;
    bool open_ = true;
    int32_t result_ = 0;
};

// One scripted user action on an open dialog.
struct DialogAction {
    // PickLibPart: in a tool's settings dialog, the user picks library part `number` for the tool's default.
    enum class Kind { Click, SetText, SetNumber, SetReal, Check, Select, Cancel, DoubleClick, Drag, Hit, PickLibPart } kind = Kind::Click;
    int32_t item = 0;
    std::string text;
    int32_t number = 0;   // Drag: the dragged entry of `item`; Hit: the row clicked
    double real = 0;
    int32_t target = 0;   // Drag: the entry it is dropped on (same tree view); Hit: the column clicked (1-based)
};

// A dialog's script: the actions for one run of the dialog with the given id.
struct DialogScript {
    int32_t dialogId = 0;
    std::vector<DialogAction> actions;
};

// The kit: knows the dialog descriptions, runs dialogs and answers them from scripts.
class DialogKit {
public:
    // Adds (or replaces) a description under its id.
    void AddDescription(DialogDescription description);
    // Parses and adds; false with the reason on a malformed text.
    bool AddDescriptionText(const std::string& text, std::string& error);
    const DialogDescription* Description(int32_t id) const;

    // Queues a script for the next run of its dialog; several runs of one dialog take scripts in order.
    void Script(DialogScript script);
    // Scripts still waiting.
    size_t PendingScripts() const;
    // Test control: the next run of dialog `id` fails in the host, as a host that cannot show it (its modal
    // service throws before the dialog is built). Off unless a test or the answers file asks.
    void FailNextRun(int32_t id) { failingRuns_.push_back(id); }
    // Whether a failure was asked for this run of dialog `id`; the request is used up.
    bool TakeFailure(int32_t id);
    // Whether an open modeless dialog has a scripted action waiting for the pump.
    bool HasPendingActions() const;

    // Runs a modal dialog: delivers Init, then the script's actions; an action that changes an item
    // delivers Change (edits, pop-ups, lists, scrolls, tabs) or Click (buttons, check boxes, radios, push
    // menus). A click on a button closes the dialog when the callback answers that button's id, or when
    // there is no callback. Without a script (or when it runs out) the dialog is answered with its default
    // button, item 1; Cancel clicks item 2. Answers the item that closed it, 0 for an unknown dialog.
    // `setup` runs after the dialog is built and before Init, to fill items as the add-on does.
    int32_t RunModal(int32_t id, const DialogCallback& callback, const std::function<void(Dialog&)>& setup = {});

    // Opens a modeless dialog and delivers Init; answers a handle (>0), 0 for an unknown dialog. Its
    // script is delivered one action per pump; the dialog stays open until closed by a click, by its
    // callback or by Close.
    int32_t OpenModeless(int32_t id, const DialogCallback& callback, const std::function<void(Dialog&)>& setup = {});
    Dialog* Modeless(int32_t handle);
    // Closes a modeless dialog from the add-on's side; delivers Close with item 0.
    bool Close(int32_t handle);
    // The message pump: delivers the next scripted action of every open modeless dialog, or Idle when
    // none is left. Answers how many dialogs are open.
    int32_t Pump();

    // The last dialog that ran or opened, kept after it closed so tests can read its items and log.
    const Dialog* LastDialog() const { return last_.get(); }
    // Every dialog run in this kit, in order of opening.
    const std::vector<std::shared_ptr<Dialog>>& History() const { return history_; }

    // Set while a tool's settings dialog runs: applies a PickLibPart action to the tool's element default and
    // tells the dialog (its ToolData event); answers the closing item or 0. Without it the action is ignored.
    std::function<int32_t(Dialog&, const DialogAction&)> toolDefault;

    // Where each opened dialog is shown as text (the command line prints it); none in tests.
    std::function<void(const Dialog&)> echo;
    // Told of each dialog as it closes, with its result set (the command line's one line per answered dialog).
    std::function<void(const Dialog&)> echoClosed;

private:
    std::shared_ptr<Dialog> Build(int32_t id);
    int32_t Apply(Dialog& dialog, const DialogAction& action);
    std::optional<DialogScript> TakeScript(int32_t id);
    void Closed(Dialog& dialog, int32_t result);

    std::map<int32_t, DialogDescription> descriptions_;
    std::deque<DialogScript> scripts_;
    std::vector<int32_t> failingRuns_;
    struct Open {
        std::shared_ptr<Dialog> dialog;
        std::deque<DialogAction> pending;
    };
    std::map<int32_t, Open> modeless_;
    int32_t nextHandle_ = 1;
    std::shared_ptr<Dialog> last_;
    std::vector<std::shared_ptr<Dialog>> history_;
};

// The answers file of the command line (documented in docs/dialog-answers.md): scripts for dialogs,
// alert answers and folder choices.
struct Answers {
    std::vector<DialogScript> dialogs;
    std::vector<int32_t> alerts;
    std::vector<std::optional<std::string>> folders;
    std::vector<std::optional<std::string>> files;
    std::vector<int32_t> failingDialogs; // "fail ID": the next run of dialog ID fails in the host
};
// Parses an answers text; nullopt with "line N: reason" on a malformed text.
std::optional<Answers> ParseAnswers(const std::string& text, std::string& error);

} // namespace host
