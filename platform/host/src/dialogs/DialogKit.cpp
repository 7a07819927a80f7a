// The kit's runs: modal and modeless dialogs answered by scripts, the pump, and the answers file.
#include "host/Dialogs.h"

#include "DialogText.h"

#include <algorithm>

namespace host {

namespace {

bool IsClickKind(ItemKind k) {
    return k == ItemKind::Button || k == ItemKind::CheckBox || k == ItemKind::Radio || k == ItemKind::PushMenu;
}

} // namespace

void DialogKit::AddDescription(DialogDescription description) {
    int32_t id = description.id;
    descriptions_[id] = std::move(description);
}

bool DialogKit::AddDescriptionText(const std::string& text, std::string& error) {
    std::optional<DialogDescription> d = ParseDialogDescription(text, error);
    if (!d)
        return false;
    AddDescription(std::move(*d));
    return true;
}

const DialogDescription* DialogKit::Description(int32_t id) const {
    auto it = descriptions_.find(id);
    return it == descriptions_.end() ? nullptr : &it->second;
}

void DialogKit::Script(DialogScript script) { scripts_.push_back(std::move(script)); }

size_t DialogKit::PendingScripts() const { return scripts_.size(); }

bool DialogKit::HasPendingActions() const {
    for (const auto& [handle, open] : modeless_)
        if (!open.pending.empty())
            return true;
    return false;
}

bool DialogKit::TakeFailure(int32_t id) {
    auto it = std::find(failingRuns_.begin(), failingRuns_.end(), id);
    if (it == failingRuns_.end())
        return false;
    failingRuns_.erase(it);
    return true;
}

std::optional<DialogScript> DialogKit::TakeScript(int32_t id) {
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it)
        if (it->dialogId == id) {
            DialogScript s = std::move(*it);
            scripts_.erase(it);
            return s;
        }
    return std::nullopt;
}

std::shared_ptr<Dialog> DialogKit::Build(int32_t id) {
    const DialogDescription* d = Description(id);
    if (!d)
        return nullptr;
    auto dialog = std::make_shared<Dialog>(*d);
    history_.push_back(dialog);
    last_ = dialog;
    return dialog;
}

// Applies one action as a user would and delivers its event; answers the item that closes the dialog, or 0.
// Actions on missing, hidden or disabled items are ignored, as a user cannot reach them.
int32_t DialogKit::Apply(Dialog& dialog, const DialogAction& action) {
    if (action.kind == DialogAction::Kind::Cancel) {
        int32_t cancel = dialog.HasItem(2) && dialog.KindOf(2) == ItemKind::Button ? 2 : 1;
        return Apply(dialog, DialogAction{DialogAction::Kind::Click, cancel, {}, 0, 0});
    }
    if (action.kind == DialogAction::Kind::PickLibPart)
        return toolDefault ? toolDefault(dialog, action) : 0;
    if (!dialog.HasItem(action.item))
        return 0;
    const DialogItem& item = dialog.Item(action.item);
    if (!item.enabled || !item.visible)
        return 0;
    ItemKind kind = item.description.kind;
    switch (action.kind) {
    case DialogAction::Kind::Click:
        if (kind == ItemKind::CheckBox)
            dialog.SetChecked(action.item, !dialog.IsChecked(action.item));
        else if (kind == ItemKind::Radio)
            dialog.SetChecked(action.item, true);
        else if (!IsClickKind(kind))
            return 0;
        break;
    case DialogAction::Kind::Check:
        if (kind != ItemKind::CheckBox && kind != ItemKind::Radio)
            return 0;
        dialog.SetChecked(action.item, action.number != 0);
        break;
    case DialogAction::Kind::SetText:
        dialog.SetText(action.item, action.text);
        if (kind == ItemKind::EditInt) {
            int32_t v = 0;
            if (dialogtext::Number(action.text, v))
                dialog.Item(action.item).number = v;
        } else if (kind == ItemKind::EditReal || kind == ItemKind::EditLength || kind == ItemKind::EditAngle) {
            double v = 0;
            if (dialogtext::Real(action.text, v))
                dialog.Item(action.item).real = v;
        }
        break;
    case DialogAction::Kind::SetNumber:
        dialog.SetNumber(action.item, action.number);
        break;
    case DialogAction::Kind::SetReal:
        dialog.SetReal(action.item, action.real);
        break;
    case DialogAction::Kind::Select:
        dialog.Select(action.item, action.number);
        if (kind == ItemKind::PushMenu) {
            int32_t closing = dialog.Deliver(DialogEvent{DialogEventKind::Click, action.item});
            return closing;
        }
        break;
    case DialogAction::Kind::DoubleClick:
        if (kind != ItemKind::List && kind != ItemKind::ListBox && kind != ItemKind::TreeView)
            return 0;
        if (action.number > 0)
            dialog.Select(action.item, action.number);
        return dialog.Deliver(DialogEvent{DialogEventKind::DoubleClick, action.item});
    case DialogAction::Kind::Drag: {
        if (kind != ItemKind::TreeView || action.number < 1 || action.number > dialog.EntryCount(action.item) ||
            action.target < 1 || action.target > dialog.EntryCount(action.item))
            return 0;
        // The dragged entry is the selected one, as when a user starts a drag.
        dialog.Select(action.item, action.number);
        DragState& drag = dialog.Drag();
        drag = DragState{5, action.item, action.number, action.target, false};
        int32_t closing = dialog.Deliver(DialogEvent{DialogEventKind::Drag, action.item});
        if (closing != 0 || drag.refused) {
            drag = DragState{};
            return closing;
        }
        drag.phase = 7;
        closing = dialog.Deliver(DialogEvent{DialogEventKind::Drag, action.item});
        drag = DragState{};
        return closing;
    }
    case DialogAction::Kind::Hit: {
        // A click on a cell of a list-box row: the row becomes the selection (a change, when it was not), then
        // the click is delivered with the cell readable.
        if (kind != ItemKind::ListBox || action.number < 1 || action.number > dialog.EntryCount(action.item) ||
            action.target < 1)
            return 0;
        if (dialog.Selected(action.item) != action.number) {
            dialog.Select(action.item, action.number);
            int32_t closing = dialog.Deliver(DialogEvent{DialogEventKind::Change, action.item});
            if (closing != 0)
                return closing;
        }
        dialog.Hit() = HitState{action.number, action.target};
        int32_t closing = dialog.Deliver(DialogEvent{DialogEventKind::Click, action.item});
        dialog.Hit() = HitState{};
        return closing;
    }
    case DialogAction::Kind::Cancel:
    case DialogAction::Kind::PickLibPart:
        break;
    }
    bool click = action.kind == DialogAction::Kind::Click || (action.kind == DialogAction::Kind::Check);
    int32_t closing = dialog.Deliver(DialogEvent{click ? DialogEventKind::Click : DialogEventKind::Change, action.item});
    // A button without a callback closes the dialog, as a plain alert-like dialog does.
    if (closing == 0 && kind == ItemKind::Button && action.kind == DialogAction::Kind::Click && !dialog.HasCallback())
        closing = action.item;
    return closing;
}

int32_t DialogKit::RunModal(int32_t id, const DialogCallback& callback, const std::function<void(Dialog&)>& setup) {
    std::shared_ptr<Dialog> dialog = Build(id);
    if (!dialog)
        return 0;
    dialog->SetCallback(callback);
    if (setup)
        setup(*dialog);
    int32_t closing = dialog->Deliver(DialogEvent{DialogEventKind::Init, 0});
    if (echo)
        echo(*dialog);
    std::optional<DialogScript> script = TakeScript(id);
    if (script)
        for (const DialogAction& a : script->actions) {
            if (closing != 0)
                break;
            closing = Apply(*dialog, a);
        }
    // Out of script: the user accepts the defaults. A callback that refuses OK (an invalid field) would
    // keep a real dialog open; here the run ends with the cancel button so it cannot hang.
    if (closing == 0)
        closing = Apply(*dialog, DialogAction{DialogAction::Kind::Click, 1, {}, 0, 0});
    if (closing == 0)
        closing = Apply(*dialog, DialogAction{DialogAction::Kind::Cancel, 0, {}, 0, 0});
    if (closing == 0)
        closing = 2;
    dialog->Deliver(DialogEvent{DialogEventKind::Close, closing});
    Closed(*dialog, closing);
    return closing;
}

void DialogKit::Closed(Dialog& dialog, int32_t result) {
    dialog.MarkClosed(result);
    if (echoClosed)
        echoClosed(dialog);
}

int32_t DialogKit::OpenModeless(int32_t id, const DialogCallback& callback, const std::function<void(Dialog&)>& setup) {
    std::shared_ptr<Dialog> dialog = Build(id);
    if (!dialog)
        return 0;
    dialog->SetCallback(callback);
    if (setup)
        setup(*dialog);
    int32_t handle = nextHandle_++;
    Open open{dialog, {}};
    if (std::optional<DialogScript> script = TakeScript(id))
        open.pending.assign(script->actions.begin(), script->actions.end());
    modeless_[handle] = std::move(open);
    int32_t closing = dialog->Deliver(DialogEvent{DialogEventKind::Init, 0});
    if (echo)
        echo(*dialog);
    if (closing != 0) {
        dialog->Deliver(DialogEvent{DialogEventKind::Close, closing});
        Closed(*dialog, closing);
        modeless_.erase(handle);
    }
    return handle;
}

Dialog* DialogKit::Modeless(int32_t handle) {
    auto it = modeless_.find(handle);
    return it == modeless_.end() ? nullptr : it->second.dialog.get();
}

bool DialogKit::Close(int32_t handle) {
    auto it = modeless_.find(handle);
    if (it == modeless_.end())
        return false;
    std::shared_ptr<Dialog> dialog = it->second.dialog;
    modeless_.erase(it);
    dialog->Deliver(DialogEvent{DialogEventKind::Close, 0});
    Closed(*dialog, 0);
    return true;
}

int32_t DialogKit::Pump() {
    std::vector<int32_t> handles;
    for (const auto& [handle, open] : modeless_)
        handles.push_back(handle);
    for (int32_t handle : handles) {
        auto it = modeless_.find(handle);
        if (it == modeless_.end())
            continue;  // closed by a callback of an earlier dialog
        std::shared_ptr<Dialog> dialog = it->second.dialog;
        int32_t closing = 0;
        if (it->second.pending.empty()) {
            closing = dialog->Deliver(DialogEvent{DialogEventKind::Idle, 0});
        } else {
            DialogAction action = it->second.pending.front();
            it->second.pending.pop_front();
            closing = Apply(*dialog, action);
        }
        if (closing != 0 && modeless_.count(handle)) {
            modeless_.erase(handle);
            dialog->Deliver(DialogEvent{DialogEventKind::Close, closing});
            Closed(*dialog, closing);
        }
    }
    return static_cast<int32_t>(modeless_.size());
}

std::optional<Answers> ParseAnswers(const std::string& text, std::string& error) {
    Answers answers;
    DialogScript* current = nullptr;
    int lineNo = 0;
    for (const std::string& line : dialogtext::Lines(text)) {
        ++lineNo;
        auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(lineNo) + ": " + reason;
            return std::nullopt;
        };
        std::vector<std::string> w;
        std::string why;
        if (!dialogtext::Words(line, w, why))
            return fail(why);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string& verb = w[0];
        auto item = [&](int32_t& out) { return w.size() >= 2 && dialogtext::Number(w[1], out) && out > 0; };
        if (verb == "dialog") {
            int32_t id = 0;
            if (w.size() != 2 || !dialogtext::Number(w[1], id) || id <= 0)
                return fail("expected 'dialog ID'");
            answers.dialogs.push_back(DialogScript{id, {}});
            current = &answers.dialogs.back();
            continue;
        }
        if (verb == "end") {
            current = nullptr;
            continue;
        }
        if (verb == "alert") {
            int32_t button = 0;
            if (w.size() != 2 || !dialogtext::Number(w[1], button) || button < 1 || button > 3)
                return fail("expected 'alert 1', 'alert 2' or 'alert 3'");
            answers.alerts.push_back(button);
            current = nullptr;
            continue;
        }
        if (verb == "file") {
            if (w.size() != 2)
                return fail("expected 'file PATH' or 'file cancel'");
            answers.files.push_back(w[1] == "cancel" ? std::nullopt : std::optional<std::string>(w[1]));
            current = nullptr;
            continue;
        }
        if (verb == "fail") {
            int32_t id = 0;
            if (w.size() != 2 || !dialogtext::Number(w[1], id) || id <= 0)
                return fail("expected 'fail ID'");
            answers.failingDialogs.push_back(id);
            current = nullptr;
            continue;
        }
        if (verb == "folder") {
            if (w.size() != 2)
                return fail("expected 'folder PATH' or 'folder cancel'");
            answers.folders.push_back(w[1] == "cancel" ? std::nullopt : std::optional<std::string>(w[1]));
            current = nullptr;
            continue;
        }
        if (!current)
            return fail("'" + verb + "' outside a 'dialog' block");
        DialogAction a;
        if (verb == "ok" && w.size() == 1) {
            a.kind = DialogAction::Kind::Click;
            a.item = 1;
        } else if (verb == "cancel" && w.size() == 1) {
            a.kind = DialogAction::Kind::Cancel;
        } else if (verb == "click" && w.size() == 2 && item(a.item)) {
            a.kind = DialogAction::Kind::Click;
        } else if (verb == "text" && w.size() == 3 && item(a.item)) {
            a.kind = DialogAction::Kind::SetText;
            a.text = w[2];
        } else if (verb == "number" && w.size() == 3 && item(a.item) && dialogtext::Number(w[2], a.number)) {
            a.kind = DialogAction::Kind::SetNumber;
        } else if (verb == "real" && w.size() == 3 && item(a.item) && dialogtext::Real(w[2], a.real)) {
            a.kind = DialogAction::Kind::SetReal;
        } else if (verb == "check" && w.size() == 3 && item(a.item) && (w[2] == "on" || w[2] == "off")) {
            a.kind = DialogAction::Kind::Check;
            a.number = w[2] == "on" ? 1 : 0;
        } else if (verb == "double" && w.size() == 3 && item(a.item) && dialogtext::Number(w[2], a.number) &&
                   a.number >= 0) {
            a.kind = DialogAction::Kind::DoubleClick;
        } else if (verb == "drag" && w.size() == 4 && item(a.item) && dialogtext::Number(w[2], a.number) &&
                   dialogtext::Number(w[3], a.target) && a.number > 0 && a.target > 0) {
            a.kind = DialogAction::Kind::Drag;
        } else if (verb == "hit" && w.size() == 4 && item(a.item) && dialogtext::Number(w[2], a.number) &&
                   dialogtext::Number(w[3], a.target) && a.number > 0 && a.target > 0) {
            a.kind = DialogAction::Kind::Hit;
        } else if (verb == "libpart" && w.size() == 2 && dialogtext::Number(w[1], a.number) && a.number > 0) {
            a.kind = DialogAction::Kind::PickLibPart;
        } else if (verb == "select" && w.size() == 3 && item(a.item) && dialogtext::Number(w[2], a.number) &&
                   a.number >= 0) {
            a.kind = DialogAction::Kind::Select;
        } else {
            return fail("cannot read '" + line + "'");
        }
        current->actions.push_back(std::move(a));
    }
    return answers;
}

} // namespace host
